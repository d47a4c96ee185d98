// Arbitrary printf formats against a fixed set of operands of every kind; the
// formatter must never crash, and text without directives must come out
// unchanged. The same bytes also go through quoting and escaping.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/escape.hpp"
#include "format/formatter.hpp"
#include "format/quote.hpp"
#include "value/value.hpp"

namespace {

using yamlgen::value::MapEntry;
using yamlgen::value::Value;

// Widths and precisions may legitimately ask for ten million characters each;
// formats whose numbers add up past this are skipped so that a run measures
// robustness rather than memory bandwidth.
constexpr std::uint64_t kMaxRequestedPadding = 20'000'000;
// What one "*" can ask for: the largest operand below.
constexpr std::uint64_t kStarPadding = 1'000'000;

std::vector<Value> makeOperands() {
  std::vector<Value> nested{Value::integer(1), Value::nil(), Value::string("a"),
                            Value::list({Value::boolean(true)}),
                            Value::map({{Value::string("k"), Value::real(2.5)}})};
  std::vector<MapEntry> entries{{Value::string("b"), Value::list({Value::integer(1)})},
                                {Value::string("a"), Value::nil()},
                                {Value::string("\xc3\xa9"), Value::string("x")}};
  return {Value::integer(5),
          Value::integer(-1),
          Value::integer(std::numeric_limits<std::int64_t>::min()),
          Value::integer(1'000'000),
          Value::byte(97),
          Value::real(1.5),
          Value::real(-0.0),
          Value::real(1e300),
          Value::real(5e-324),
          Value::real(std::numeric_limits<double>::infinity()),
          Value::real(std::nan("")),
          Value::complex(1, -2),
          Value::string("h\xc3\xa9llo\xff\t`\xe2\x80\x8b"),
          Value::string(""),
          Value::boolean(true),
          Value::nil(),
          Value::missing(),
          Value::list(std::move(nested)),
          Value::map(std::move(entries)),
          Value::absentMap()};
}

// An upper bound on the padding a format can request.
std::uint64_t requestedPadding(std::string_view format) {
  std::uint64_t total = 0;
  std::uint64_t number = 0;
  for (const char c : format) {
    if (c >= '0' && c <= '9') {
      number = std::min<std::uint64_t>(number * 10 + static_cast<std::uint64_t>(c - '0'),
                                       kMaxRequestedPadding);
      continue;
    }
    total += number + (c == '*' ? kStarPadding : 0);
    number = 0;
  }
  return total + number;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<Value> operands = makeOperands();
  if (size == 0) return 0;
  const std::string_view format(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (requestedPadding(format) > kMaxRequestedPadding) return 0;
  const std::size_t count = data[0] % (operands.size() + 1);
  const std::span<const Value> chosen(operands.data(), count);

  std::string out;
  yamlgen::format::formatPrintf(out, format, chosen);
  out.clear();
  yamlgen::format::formatPrintf(out, format, {});
  if (format.find('%') == std::string_view::npos && out != format) __builtin_trap();

  out.clear();
  yamlgen::format::formatPrint(out, chosen);
  yamlgen::format::formatPrintln(out, chosen);
  yamlgen::format::appendQuoted(out, format, (data[0] & 1) != 0);
  yamlgen::format::canBackquote(format);
  const Value text = Value::string(format);
  yamlgen::format::appendHtmlEscaped(out, std::span<const Value>(&text, 1));
  yamlgen::format::appendJsEscaped(out, std::span<const Value>(&text, 1));
  yamlgen::format::appendUrlQueryEscaped(out, std::span<const Value>(&text, 1));
  return 0;
}
