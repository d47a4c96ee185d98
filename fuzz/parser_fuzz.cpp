// Arbitrary bytes as a template text: parsing must end in a tree or in one
// message, never in a crash, and every tree must print its canonical text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "template/ast.hpp"
#include "template/parser.hpp"

namespace {

void parseOnce(std::string_view source) {
  using namespace yamlgen::tmpl;
  ParseResult result = parse("yml", source);
  if (!result.set) {
    if (!result.error || result.error->rfind("template: yml:", 0) != 0) std::abort();
    return;
  }
  if (result.error || result.set->find("yml") == nullptr) std::abort();
  std::string text;
  for (const auto& [name, definition] : result.set->definitions) {
    for (const Item& item : definition.list) {
      appendCanonical(text, item, result.set->source);
      text += location(*result.set, item.position(result.set->source));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  // The program parses on the engine's large stack. Here the ordinary stack
  // is used on purpose: deeply nested inputs then reach the stack guard,
  // which must turn them into a message.
  parseOnce(source);
  return 0;
}
