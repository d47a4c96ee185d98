// Parsing speed over a large template made of the actions a real deployment
// template uses: fields, pipelines, range with variables, if/else, with,
// template calls and trim markers. The target is at least 50 MB/s.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "template/parser.hpp"

namespace {

constexpr std::size_t kTemplateBytes = std::size_t{10} << 20;

constexpr const char* kDefinitions = R"({{define "probe"}}
    livenessProbe:
      httpGet:
        path: {{ or .path "/healthz" }}
        port: {{ .port }}
{{end}}
)";

constexpr const char* kSection = R"(---
apiVersion: apps/v1
kind: Deployment
metadata:
  name: {{ .name | printf "%s-svc" }}
  namespace: {{ or .namespace "default" }}
  labels:
{{- range $key, $value := .labels }}
    {{ $key }}: {{ $value | printf "%q" }}
{{- end }}
spec:
  replicas: {{ if .replicas }}{{ .replicas }}{{ else }}1{{ end }}
  template:
    spec:
      containers:
        - name: {{ .name }}
{{- with .image }}
          image: "{{ .repo }}:{{ .tag }}"
{{- end }}
          ports:
{{- range .ports }}
            - containerPort: {{ . }}
{{- end }}
{{- if and .probe (ne .env "dev") }}
{{ template "probe" .probe }}
{{- end }}
          env: {{/* rendered as a flow map */}}
            - { name: LEVEL, value: {{ index .levels 0 | printf "%v" }} }
)";

std::string makeTemplate() {
  std::string text = kDefinitions;
  while (text.size() < kTemplateBytes)
    text += kSection;
  return text;
}

// Parsing alone: the tree is dropped outside the timed part.
void BM_Parse(benchmark::State& state) {
  const std::string source = makeTemplate();
  for (auto _ : state) {
    yamlgen::tmpl::ParseResult result = yamlgen::tmpl::parse("yml", source);
    state.PauseTiming();
    if (!result.set) state.SkipWithError(result.error->c_str());
    result.set.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

// What a run pays: parsing and dropping the tree again.
void BM_ParseAndDrop(benchmark::State& state) {
  const std::string source = makeTemplate();
  for (auto _ : state) {
    yamlgen::tmpl::ParseResult result = yamlgen::tmpl::parse("yml", source);
    benchmark::DoNotOptimize(result.set.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_ParseAndDrop)->Unit(benchmark::kMillisecond);

}  // namespace
