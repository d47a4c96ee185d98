// Arbitrary bytes as a template, parsed and executed over variables of every
// kind: parsing and execution must end in output or in one message, never in
// a crash. The work per input is bounded so that loops and recursion a
// template can ask for end in time.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "template/execute.hpp"
#include "template/parser.hpp"
#include "value/value.hpp"

namespace {

using yamlgen::value::MapEntry;
using yamlgen::value::Value;

// Elements walked plus range iterations, and bytes written, per input.
constexpr yamlgen::tmpl::ExecBudget kBudget{100000, std::size_t{1} << 20};
// A template can double a text in a variable once per action; one
// allocation past this ends the input as the program's own out-of-memory
// path would.
constexpr std::size_t kMaxAllocationBytes = std::size_t{64} << 20;

Value entries(std::initializer_list<std::pair<std::string_view, Value>> pairs) {
  std::vector<MapEntry> built;
  for (const auto& [key, v] : pairs)
    built.push_back({Value::string(key), v});
  return Value::map(std::move(built));
}

// Every kind a template can meet in its data, nested, under short keys a
// fuzzer can find; a key no map holds gives the missing value.
Value makeVars() {
  const Value list = Value::list({Value::real(1), Value::string("b"), Value::nil()});
  const Value inner = entries({{"k", Value::string("v")}, {"l", list}});
  return entries({
      {"a", Value::nil()},
      {"b", Value::boolean(true)},
      {"f", Value::boolean(false)},
      {"i", Value::integer(-7)},
      {"u", Value::byte(200)},
      {"n", Value::real(3.5)},
      {"c", Value::complex(1, -2)},
      {"s", Value::string("x<y>&\"z\"\xE2\x82\xAC")},
      {"e", Value::string("")},
      {"l", list},
      {"z", Value::list({})},
      {"m", inner},
      {"o", entries({})},
      {"d", entries({{"m", inner}, {"l", Value::list({inner, list})}})},
  });
}

}  // namespace

#if defined(__GNUC__) && !defined(__clang__)
// GCC sees the replaced allocation functions inlined into one another and
// takes malloc paired with operator delete for a mismatch; they pair here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// Every plain form of new and delete is replaced, so that all of them pair
// malloc with free: the fuzzing engine itself allocates with the nothrow and
// array forms, and a sanitizer takes a mix of its own and ours for a mismatch.
void* operator new(std::size_t bytes) {
  if (bytes > kMaxAllocationBytes) throw std::bad_alloc();
  if (void* block = std::malloc(bytes == 0 ? 1 : bytes)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t bytes) {
  return operator new(bytes);
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  if (bytes > kMaxAllocationBytes) return nullptr;
  return std::malloc(bytes == 0 ? 1 : bytes);
}
void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept {
  return operator new(bytes, tag);
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace yamlgen::tmpl;
  static const Value vars = makeVars();
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  // On the ordinary stack, as in the parser's target: deep nesting must
  // reach the stack guard and end in a message.
  try {
    const ParseResult parsed = parse("yml", source);
    if (parsed.set == nullptr) return 0;
    std::string out;
    const auto failure = execute(*parsed.set, "yml", vars, out, kBudget);
    if (failure && failure->rfind("template: ", 0) != 0) std::abort();
  } catch (const std::bad_alloc&) {
    // Memory asked for beyond the cap: the program reports this as out of memory.
  }
  return 0;
}
