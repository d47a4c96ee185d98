// Piped-mode intake: reading a large document of nested records into Vars,
// the well-formedness test alone, the deepest nesting the reader allows and
// one huge string. The documents are generated here (tools/gen_json_bench.py
// writes the same records document to a file, for measuring the program).
//
// The targets for the records document: at least 400 MB/s into Vars, with a
// peak resident size under three times the document (the document included).
//
//   json_bench --benchmark_filter=Records     # rate, and peak RSS per document byte

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "frontend/json_payload.hpp"
#include "frontend/json_reader.hpp"

namespace {

constexpr std::size_t kDocumentBytes = 100 * 1000 * 1000;

constexpr std::string_view kTiers[] = {"backend", "frontend", "batch"};
constexpr std::string_view kZones[] = {"eu-west-1a", "eu-west-1b", "us-east-2c", "ap-south-1a"};

void appendRecord(std::string& out, std::size_t i) {
  const std::string n = std::to_string(i);
  const std::string team = "team-" + std::to_string(i % 50);
  const std::string_view tier = kTiers[i % 3];
  const std::string_view zone = kZones[i % 4];
  out += R"({"id":)" + n;
  out += R"(,"name":"service-)" + n;
  out += R"(","enabled":)";
  out += i % 3 != 0 ? "true" : "false";
  out += R"(,"weight":0.)" + std::to_string(i % 100 + 1);
  out += R"(,"owner":{"team":")" + team + R"(","email":")" + team + R"(@example.com"})";
  out += R"(,"ports":[)" + std::to_string(8000 + i % 1000) + "," + std::to_string(9000 + i % 1000) +
         "]";
  out += R"(,"labels":{"tier":")";
  out += tier;
  out += R"(","zone":")";
  out += zone;
  out += R"("},"description":"Service )" + n + " serves requests for the ";
  out += tier;
  out += " tier in ";
  out += zone;
  out += ".\"";
  // Every tenth record carries escapes and non-ASCII text.
  if (i % 10 == 0) out += R"(,"note":"caf\u00e9 \"line\"\nsecond line \u2014 \u00fcber")";
  out += '}';
}

// {"template":...,"vars":{"environment":...,"services":[record, ...]}}, about `bytes` long.
std::string recordsDocument(std::size_t bytes) {
  std::string doc = R"({"template":"services","output":"out/services.yaml",)"
                    R"("vars":{"environment":"production","services":[)";
  doc.reserve(bytes + 1024);
  for (std::size_t i = 0; doc.size() < bytes; ++i) {
    if (i > 0) doc += ',';
    appendRecord(doc, i);
  }
  doc += "]}}";
  return doc;
}

// Shared, as the program hands its document over: decoding never copies it.
const std::shared_ptr<const std::string>& records() {
  static const auto doc = std::make_shared<const std::string>(recordsDocument(kDocumentBytes));
  return doc;
}

double peakRssBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024.0;  // ru_maxrss is in KiB
}

void decodeRepeatedly(benchmark::State& state, const std::shared_ptr<const std::string>& doc) {
  for (auto _ : state) {
    yamlgen::frontend::PayloadResult result =
        yamlgen::frontend::payloadFromJson(yamlgen::support::SharedBytes{*doc, doc});
    if (result.error) {
      state.SkipWithError(result.error->c_str());
      return;
    }
    benchmark::DoNotOptimize(result.payload.Vars.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc->size()));
}

void BM_RecordsIntoVars(benchmark::State& state) {
  decodeRepeatedly(state, records());
  state.counters["doc_MB"] = static_cast<double>(records()->size()) / 1e6;
  state.counters["peak_rss_per_doc_byte"] = peakRssBytes() / static_cast<double>(records()->size());
}
BENCHMARK(BM_RecordsIntoVars)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecordsWellFormednessOnly(benchmark::State& state) {
  const std::string& doc = *records();
  for (auto _ : state) {
    const std::string error = yamlgen::frontend::jsonSyntaxError(doc);
    benchmark::DoNotOptimize(error.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_RecordsWellFormednessOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The deepest Vars the reader lets through: the document object and "vars"
// take two of the levels, arrays the rest.
void BM_DeepestNesting(benchmark::State& state) {
  const std::size_t arrays = yamlgen::frontend::kMaxJsonDepth - 2;
  const auto doc = std::make_shared<const std::string>(
      R"({"vars":{"a":)" + std::string(arrays, '[') + std::string(arrays, ']') + "}}");
  decodeRepeatedly(state, doc);
}
BENCHMARK(BM_DeepestNesting)->Unit(benchmark::kMicrosecond);

// A top-level array nested to the limit: read whole, then refused as a Payload.
void BM_DeepestTopLevelArray(benchmark::State& state) {
  const std::size_t arrays = yamlgen::frontend::kMaxJsonDepth;
  const std::string doc = std::string(arrays, '[') + std::string(arrays, ']');
  for (auto _ : state) {
    yamlgen::frontend::PayloadResult result = yamlgen::frontend::payloadFromJson(doc);
    benchmark::DoNotOptimize(result.error);
  }
}
BENCHMARK(BM_DeepestTopLevelArray)->Unit(benchmark::kMicrosecond);

void BM_HugeString(benchmark::State& state) {
  std::string doc = R"({"vars":{"s":")";
  doc.append(kDocumentBytes, 'x');
  doc += "\"}}";
  decodeRepeatedly(state, std::make_shared<const std::string>(std::move(doc)));
}
BENCHMARK(BM_HugeString)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
