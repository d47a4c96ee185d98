// printf's fast paths against its general paths. A format read once into a
// plan must write what the general formatter writes, for operands given as
// values, by address and into a page buffer. In a template, operands read in
// place must give what the same operands in parentheses give (which are
// evaluated and copied as any argument), in an action, after a pipe, into a
// variable and inside a range over records; and a field written by an action
// or tested by an if must do the same as the field in parentheses.
//
// Input: byte 0 is how many operands (of the table below) follow, one byte
// each choosing one; the rest is the format.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/formatter.hpp"
#include "format/quote.hpp"
#include "support/byte_buffer.hpp"
#include "template/execute.hpp"
#include "template/parser.hpp"
#include "value/value.hpp"

namespace {

using yamlgen::value::MapEntry;
using yamlgen::value::MapKey;
using yamlgen::value::Value;

constexpr yamlgen::tmpl::ExecBudget kBudget{10000, std::size_t{1} << 20};
// Formats whose widths and precisions add up past this are skipped: a run
// measures the paths, not memory bandwidth.
constexpr std::uint64_t kMaxRequestedPadding = 100'000;
constexpr std::size_t kMaxOperands = 10;  // past the in-place limit of 8

void check(bool condition) {
  if (!condition) __builtin_trap();
}

// An upper bound on the padding a format can request; "*" takes an operand,
// at most 1000 here.
std::uint64_t requestedPadding(std::string_view format) {
  std::uint64_t total = 0;
  std::uint64_t number = 0;
  for (const char c : format) {
    if (c >= '0' && c <= '9') {
      number = std::min<std::uint64_t>(number * 10 + static_cast<std::uint64_t>(c - '0'),
                                       kMaxRequestedPadding + 1);
      continue;
    }
    total += number + (c == '*' ? 1000 : 0);
    number = 0;
  }
  return total + number;
}

std::vector<Value> plainOperands() {
  return {Value::integer(5),
          Value::integer(-1000),
          Value::byte(97),
          Value::real(1.5),
          Value::real(-0.0),
          Value::real(1e21),
          Value::real(0.1),
          Value::complex(1, -2),
          Value::string("h\xc3\xa9llo"),
          Value::string(""),
          Value::boolean(true),
          Value::nil(),
          Value::missing(),
          Value::list({Value::integer(1), Value::string("a")}),
          Value::absentMap()};
}

// Records whose maps share their keys, as a JSON document's do, and one
// whose keys are keys of their own, in a different order.
Value makeVars() {
  const MapKey i(Value::string("i")), s(Value::string("s")), n(Value::string("n"));
  const MapKey m(Value::string("m")), k(Value::string("k")), a(Value::string("a"));
  const Value inner = Value::map({{k, Value::string("v")}, {a, Value::nil()}});
  std::vector<Value> records;
  for (int r = 0; r < 3; ++r) {
    records.push_back(Value::map({{i, Value::integer(r * 1000 - 7)},
                                  {s, Value::string(r == 1 ? "" : "x<y>")},
                                  {n, Value::real(r + 0.25)},
                                  {m, inner}}));
  }
  records.push_back(Value::map({{Value::string("s"), Value::integer(3)},
                                {Value::string("m"), Value::list({Value::nil()})},
                                {Value::string("a"), Value::real(2.5)}}));
  records.push_back(Value::nil());
  return Value::map({{i, Value::integer(42)},
                     {Value::string("u"), Value::byte(200)},
                     {n, Value::real(3.5)},
                     {s, Value::string("text")},
                     {Value::string("e"), Value::string("")},
                     {a, Value::nil()},
                     {Value::string("b"), Value::boolean(false)},
                     {Value::string("c"), Value::complex(0, 1)},
                     {Value::string("l"), Value::list({Value::real(1), Value::nil()})},
                     {m, inner},
                     {Value::string("r"), Value::list(std::move(records))}});
}

// Operands as a template writes them; each one also reads as the same value
// inside parentheses (nil cannot, so it is left bare in both forms).
constexpr std::string_view kOperands[] = {
    ".i",  ".u",       ".n",         ".s",   ".e",   ".a",
    ".b",  ".c",       ".l",         ".m",   ".m.k", ".m.a",
    ".r",  ".missing", ".missing.x", ".s.x", ".",    "$",
    "$.i", "$.m.k",    "$x",         "$x.k", "3",    "-1",
    "1.5", "\"lit\"",  "true",       "'a'",  "0x10", "99999999999999999999",
    "1e3", "nil",
};

std::string operand(std::string_view text, bool parenthesized) {
  if (!parenthesized || text == "nil") return std::string(text);
  // Appended, not `"(" + std::string(...)`: GCC 12 at -O3 warns wrongly of
  // overlapping copies in the latter.
  std::string wrapped = "(";
  wrapped += text;
  wrapped += ')';
  return wrapped;
}

struct Run {
  bool ok = false;
  std::string out;
};

Run render(const std::string& source, const Value& vars) {
  const yamlgen::tmpl::ParseResult parsed = yamlgen::tmpl::parse("yml", source);
  if (parsed.set == nullptr) return {};
  Run run;
  run.ok = !yamlgen::tmpl::execute(*parsed.set, "yml", vars, run.out, kBudget).has_value();
  return run;
}

// Each form of a printf call, with its operands bare or in parentheses.
std::string printfTemplate(const std::string& format, std::span<const std::string_view> chosen,
                           bool parenthesized) {
  std::string ops;
  for (const std::string_view text : chosen) {
    ops += ' ';
    ops += operand(text, parenthesized);
  }
  const std::string call = "printf " + format + ops;
  return "{{$x := .m}}{{" + call + "}}|{{.i | " + call + "}}|{{$v := " + call + "}}{{$v}}|" +
         "{{range .r}}{{" + call + "}};{{.i | " + call + "}};{{end}}";
}

// Each chosen operand written by an action and tested by an if.
std::string fieldTemplate(std::span<const std::string_view> chosen, bool parenthesized) {
  std::string source = "{{$x := .m}}";
  for (const std::string_view text : chosen) {
    const std::string op = operand(text, parenthesized);
    const std::string use = "{{" + op + "}}{{if " + op + "}}T{{else}}F{{end}}|";
    source += use + "{{range .r}}" + use + "{{end}}";
  }
  return source;
}

void checkSameRuns(const Run& bare, const Run& parenthesized) {
  check(bare.ok == parenthesized.ok);
  if (bare.ok) check(bare.out == parenthesized.out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<Value> plain = plainOperands();
  static const Value vars = makeVars();
  if (size == 0) return 0;
  const std::size_t count = std::min<std::size_t>(data[0] % (kMaxOperands + 1), size - 1);
  const std::string_view format(reinterpret_cast<const char*>(data) + 1 + count, size - 1 - count);
  if (requestedPadding(format) > kMaxRequestedPadding) return 0;

  // The formatter: a plan against the format read as it comes.
  std::vector<Value> values;
  std::vector<const Value*> addresses;
  std::vector<std::string_view> chosen;
  for (std::size_t i = 0; i < count; ++i) {
    values.push_back(plain[data[1 + i] % plain.size()]);
    chosen.push_back(kOperands[data[1 + i] % std::size(kOperands)]);
  }
  for (const Value& v : values)
    addresses.push_back(&v);
  std::string general;
  yamlgen::format::formatPrintf(general, format, values);
  const yamlgen::format::PrintfPlan plan(format);
  std::string planned;
  plan.apply(planned, values);
  check(planned == general);
  if (!plan.dynamic()) {
    std::string byAddress;
    plan.apply(byAddress, addresses);
    check(byAddress == general);
    yamlgen::support::ByteBuffer page;
    std::string scratch;
    plan.apply(page, scratch, addresses);
    check(page.view() == general);
  }

  // The evaluator: operands read in place against the same in parentheses.
  const std::string quoted = yamlgen::format::quoted(format);
  checkSameRuns(render(printfTemplate(quoted, chosen, false), vars),
                render(printfTemplate(quoted, chosen, true), vars));
  checkSameRuns(render(fieldTemplate(chosen, false), vars),
                render(fieldTemplate(chosen, true), vars));
  return 0;
}
