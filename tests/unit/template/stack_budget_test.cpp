// Engine-stack bytes per nesting level, held to a budget: deep templates
// reach their limits (100,000 nested calls, 10,000 nested parentheses) on a
// stack of a few dozen MiB only while each level stays this small. The
// engine runs on a freshly mapped stack, whose untouched pages read as zero,
// so the lowest page written is as deep as it went; nesting n and n + k
// levels apart gives the bytes of one level, whatever the fixed costs.

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "support/thread_stack.hpp"
#include "template/execute.hpp"
#include "template/parser.hpp"
#include "template/stack_guard.hpp"
#include "value/value.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define YAMLGEN_STACK_FRAMES_INSTRUMENTED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define YAMLGEN_STACK_FRAMES_INSTRUMENTED 1
#endif
#endif

namespace yamlgen::tmpl {
namespace {

using value::Value;

constexpr std::size_t kPage = 4096;
constexpr std::size_t kShallow = 200;
constexpr std::size_t kDeep = 1200;

// How far below the caller's frame the engine wrote while running `source`,
// in bytes, to page precision.
[[maybe_unused]] std::size_t engineStackDepth(const std::string& source, const Value& data) {
  const ParseResult parsed = [&] {
    ParseResult result;
    EXPECT_EQ(runWithLargeStack([&] { result = parse("yml", source); }), std::nullopt);
    return result;
  }();
  EXPECT_NE(parsed.set, nullptr) << parsed.error.value_or("");
  if (parsed.set == nullptr) return 0;
  std::size_t depth = 0;
  const auto refusal = runWithLargeStack([&] {
    std::string out;
    EXPECT_EQ(execute(*parsed.set, "yml", data, out), std::nullopt);
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    const auto lowest = reinterpret_cast<std::uintptr_t>(support::stackLowestAddress());
    std::uintptr_t page = here / kPage * kPage - kPage;
    const auto touched = [](std::uintptr_t at) {
      const auto* words = reinterpret_cast<const volatile std::uint64_t*>(at);
      for (std::size_t i = 0; i < kPage / sizeof(std::uint64_t); ++i) {
        if (words[i] != 0) return true;
      }
      return false;
    };
    while (page >= lowest + kPage && touched(page))
      page -= kPage;
    depth = here - (page + kPage);
  });
  EXPECT_EQ(refusal, std::nullopt);
  return depth;
}

std::string repeated(std::string_view text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i)
    out += text;
  return out;
}

// Each kind of level, nested `levels` deep.
[[maybe_unused]] std::string templateCalls(std::size_t levels) {
  std::string source = "{{template \"t0\" .}}";
  for (std::size_t i = 0; i < levels; ++i) {
    source += "{{define \"t" + std::to_string(i) + "\"}}";
    if (i + 1 < levels) source += "{{template \"t" + std::to_string(i + 1) + "\" .}}";
    source += "{{end}}";
  }
  return source;
}
[[maybe_unused]] std::string ifs(std::size_t levels) {
  return repeated("{{if .x}}", levels) + "x" + repeated("{{end}}", levels);
}
[[maybe_unused]] std::string ranges(std::size_t levels) {
  return repeated("{{range $.l}}", levels) + "x" + repeated("{{end}}", levels);
}
[[maybe_unused]] std::string parentheses(std::size_t levels) {
  return "{{print " + repeated("(", levels) + "1" + repeated(")", levels) + "}}";
}

TEST(EngineStack, BytesPerNestingLevelStayWithinBudget) {
#ifdef YAMLGEN_STACK_FRAMES_INSTRUMENTED
  GTEST_SKIP() << "the sanitizers' frames are several times an optimised build's";
#elif !defined(YAMLGEN_RELWITHDEBINFO)
  GTEST_SKIP() << "the budgets hold for the build they were measured in, RelWithDebInfo (the "
                  "release preset); other optimisation levels lay frames out otherwise";
#else
  const Value data = Value::map({{Value::string("x"), Value::boolean(true)},
                                 {Value::string("l"), Value::list({Value::integer(1)})}});
  const struct {
    const char* kind;
    std::string (*nested)(std::size_t);
    std::size_t budget;  // bytes per level
  } kinds[] = {
      // Measured with GCC 12 on x86-64: 159, 159, 450 and 98; a change that
      // makes any of them half as large again must say why here.
      {"template call", templateCalls, 240},
      {"if", ifs, 240},
      {"range", ranges, 680},
      {"parenthesis", parentheses, 150},
  };
  for (const auto& kind : kinds) {
    const std::size_t shallow = engineStackDepth(kind.nested(kShallow), data);
    const std::size_t deep = engineStackDepth(kind.nested(kDeep), data);
    ASSERT_GT(deep, shallow) << kind.kind;
    const std::size_t perLevel = (deep - shallow) / (kDeep - kShallow);
    EXPECT_LE(perLevel, kind.budget) << kind.kind;
    std::cout << "[ measured ] " << kind.kind << ": " << perLevel << " bytes per level\n";
  }
#endif
}

}  // namespace
}  // namespace yamlgen::tmpl
