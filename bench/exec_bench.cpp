// Executing parsed templates: the action rate of a large range over maps,
// the cost of the deepest allowed chain of template calls, and of many
// variables.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "template/execute.hpp"
#include "template/parser.hpp"
#include "template/stack_guard.hpp"
#include "value/value.hpp"

namespace {

using yamlgen::value::MapEntry;
using yamlgen::value::Value;

constexpr std::size_t kElements = 1'000'000;

// Maps that share their key texts, as the JSON reader builds them.
Value serviceList(std::size_t count) {
  std::vector<Value> items;
  items.reserve(count);
  const Value name = Value::string("name"), port = Value::string("port"),
              zone = Value::string("zone");
  for (std::size_t i = 0; i < count; ++i) {
    std::vector<MapEntry> entries;
    entries.push_back({name, Value::string("service-" + std::to_string(i))});
    entries.push_back({port, Value::real(8000.0 + static_cast<double>(i % 1000))});
    entries.push_back({zone, Value::string("eu-west")});
    items.push_back(Value::map(std::move(entries)));
  }
  return Value::map({{Value::string("services"), Value::list(std::move(items))}});
}

// Deep templates run on the engine's large stack; the others on the
// benchmark's own thread, so that its CPU time is the engine's.
enum class Stack { Caller, Large };

// Parses once, then executes the template over and over into one reused
// buffer. `actionsPerRun` is 0 for a template that is meant to fail.
void executeRepeatedly(benchmark::State& state, std::string_view source, const Value& data,
                       std::int64_t actionsPerRun, Stack stack = Stack::Caller) {
  const auto parsed = yamlgen::tmpl::parse("yml", source);
  if (parsed.set == nullptr) {
    state.SkipWithError(parsed.error.value_or("parse failed").c_str());
    return;
  }
  const auto once = [&](yamlgen::support::ByteBuffer& out) {
    return yamlgen::tmpl::execute(*parsed.set, "yml", data, out);
  };
  yamlgen::support::ByteBuffer out;
  for (auto _ : state) {
    out.clear();
    std::optional<std::string> failure;
    if (stack == Stack::Large) {
      yamlgen::tmpl::runWithLargeStack([&] { failure = once(out); });
    } else {
      failure = once(out);
    }
    benchmark::DoNotOptimize(out.view().data());
    if (failure.has_value() != (actionsPerRun == 0)) {
      state.SkipWithError(failure.value_or("the template was meant to fail").c_str());
      return;
    }
  }
  state.counters["actions"] = benchmark::Counter(static_cast<double>(actionsPerRun),
                                                 benchmark::Counter::kIsIterationInvariantRate);
  state.counters["output_bytes"] = static_cast<double>(out.view().size());
}

// Two map fields of each element with text around them: a String and a Float.
void BM_RangeOverMaps(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const Value data = serviceList(count);
  executeRepeatedly(state, "{{range .services}}- name: {{.name}}\n  port: {{.port}}\n{{end}}", data,
                    2 * static_cast<std::int64_t>(count));
}
BENCHMARK(BM_RangeOverMaps)->Arg(10'000)->Arg(kElements)->Unit(benchmark::kMillisecond);

// The same through variables and a pipeline into a function.
void BM_RangeWithVariables(benchmark::State& state) {
  const Value data = serviceList(kElements);
  executeRepeatedly(state,
                    "{{range $i, $s := .services}}{{$i}}: {{$s.name | printf \"%q\"}}\n{{end}}",
                    data, 2 * static_cast<std::int64_t>(kElements));
}
BENCHMARK(BM_RangeWithVariables)->Unit(benchmark::kMillisecond);

// printf actions whose operands are a variable and a variable's field: the
// shape of a report line.
void BM_RangeOfPrintf(benchmark::State& state) {
  const Value data = serviceList(kElements);
  executeRepeatedly(state,
                    "{{range $i, $s := .services}}{{printf \"%5d\" $i}} "
                    "{{printf \"%.2f\" $s.port}}\n{{end}}",
                    data, 2 * static_cast<std::int64_t>(kElements));
}
BENCHMARK(BM_RangeOfPrintf)->Unit(benchmark::kMillisecond);

// A template that calls itself until the depth limit stops it: 100,000
// nested calls, then the error.
void BM_DepthLimit(benchmark::State& state) {
  executeRepeatedly(state, R"({{define "r"}}{{template "r" .}}{{end}}{{template "r" .}})",
                    Value::map({}), 0, Stack::Large);
}
BENCHMARK(BM_DepthLimit)->Unit(benchmark::kMillisecond)->UseRealTime();

// 99,999 calls deep that succeed: each level calls itself on the rest of a list.
void BM_DeepRecursionOverList(benchmark::State& state) {
  constexpr std::size_t kLevels = 99'999;
  const Value data = Value::map(
      {{Value::string("l"), Value::list(std::vector<Value>(kLevels, Value::integer(1)))}});
  executeRepeatedly(state,
                    R"({{define "r"}}{{if .}}{{template "r" slice . 1}}{{else}}done{{end}}{{end}})"
                    R"({{template "r" .l}})",
                    data, kLevels, Stack::Large);
}
BENCHMARK(BM_DeepRecursionOverList)->Unit(benchmark::kMillisecond)->UseRealTime();

// N variables declared, then each used once: parsing and running must both
// stay linear in N, which the fitted complexity shows.
void BM_ManyVariables(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::string source;
  for (std::size_t i = 0; i < count; ++i)
    source += "{{$v" + std::to_string(i) + " := " + std::to_string(i % 10) + "}}";
  for (std::size_t i = 0; i < count; ++i)
    source += "{{$v" + std::to_string(i) + "}}";
  std::string out;
  for (auto _ : state) {
    const auto parsed = yamlgen::tmpl::parse("yml", source);
    out.clear();
    if (parsed.set == nullptr ||
        yamlgen::tmpl::execute(*parsed.set, "yml", Value::map({}), out).has_value()) {
      state.SkipWithError("the template was meant to run");
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ManyVariables)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
