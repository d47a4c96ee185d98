// Throughput of the value formatter on the directives templates use most.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "format/formatter.hpp"
#include "value/value.hpp"

namespace {

using yamlgen::format::formatPrintf;
using yamlgen::value::Value;

// Operands are built by the caller before the loop, so their construction is never timed.
void runPrintf(benchmark::State& state, std::string_view format,
               const std::vector<Value>& operands) {
  std::string out;
  // Longer than any result here, so the buffer need not grow while timed; clear() keeps the
  // capacity.
  out.reserve(256);
  for (auto _ : state) {
    out.clear();
    formatPrintf(out, format, operands);
    benchmark::DoNotOptimize(out.data());
  }
  // One item is one whole formatPrintf call, however many directives the format holds.
  state.SetItemsProcessed(state.iterations());
}

void BM_KeyEqualsValue(benchmark::State& state) {
  runPrintf(state, "%s=%v\n", {Value::string("ratio"), Value::real(0.7316)});
}
BENCHMARK(BM_KeyEqualsValue);

void BM_TableRow(benchmark::State& state) {
  // Gives " 8080|replicas|3.14": the number gets one space of padding, while the text already
  // fills its eight columns.
  runPrintf(state, "%5d|%-8s|%.2f",
            {Value::integer(8080), Value::string("replicas"), Value::real(3.14159)});
}
BENCHMARK(BM_TableRow);

void BM_FixedTwoDigits(benchmark::State& state) {
  runPrintf(state, "%.2f", {Value::real(1234.5678)});
}
BENCHMARK(BM_FixedTwoDigits);

void BM_ZeroPaddedScientific(benchmark::State& state) {
  runPrintf(state, "%08.3e", {Value::real(-0.000123456)});
}
BENCHMARK(BM_ZeroPaddedScientific);

void BM_ListOfFloats(benchmark::State& state) {
  constexpr std::size_t kElements = 10000;
  // The fixed seed repeats the same values from run to run, keeping timings comparable.
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> spread(-1e6, 1e6);
  std::vector<Value> items;
  items.reserve(kElements);
  for (std::size_t i = 0; i < kElements; ++i)
    items.push_back(Value::real(spread(rng)));
  // The whole list is a single operand, so one %v walks all its elements.
  const std::vector<Value> operands{Value::list(std::move(items))};
  std::string out;
  std::size_t bytes = 0;
  for (auto _ : state) {
    out.clear();
    formatPrintf(out, "%v", operands);
    // Counts formatted output, so the reported rate is bytes written, not elements.
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ListOfFloats);

}  // namespace
