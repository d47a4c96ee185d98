// Scanner throughput: plain text must go at memory-search speed, and text
// broken by frequent actions must stay well above what templates need.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "template/scanner.hpp"

namespace {

constexpr std::size_t kTemplateBytes = 50 * 1024 * 1024;

// Lines of YAML-like text without any action.
std::string plainText() {
  const std::string_view line =
      "  - name: some-service-name\n    image: registry/some/image:1.2.3\n";
  std::string text;
  text.reserve(kTemplateBytes + line.size());
  while (text.size() < kTemplateBytes)
    text += line;
  return text;
}

// An action about every 200 bytes, with white space, a field, a pipe, a
// function and a string, some with trim markers.
std::string textWithActions() {
  const std::string_view filler =
      "metadata:\n  labels:\n    app: frontend\n    tier: web\n  annotations:\n"
      "    owner: platform-team\n    note: generated file, edit the template instead\n"
      "spec:\n  replicas: ";
  const std::string_view actions[] = {
      "{{ .Values.replicas }}",
      "{{- .name | printf \"%s-x\" -}}",
      "{{ if .enabled }}",
      "{{ end }}",
  };
  std::string text;
  text.reserve(kTemplateBytes + 256);
  for (std::size_t i = 0; text.size() < kTemplateBytes; ++i) {
    const std::string_view action = actions[i % std::size(actions)];
    text.append(filler.substr(0, 200 - action.size()));
    text.append(action);
  }
  return text;
}

void scanAll(benchmark::State& state, const std::string& text) {
  std::size_t tokens = 0;
  for (auto _ : state) {
    yamlgen::tmpl::Scanner scanner(text);
    for (;;) {
      const yamlgen::tmpl::Token token = scanner.next();
      ++tokens;
      if (token.kind == yamlgen::tmpl::TokenKind::EndOfText) break;
    }
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["tokens"] =
      benchmark::Counter(static_cast<double>(tokens) / static_cast<double>(state.iterations()));
}

void BM_PlainText(benchmark::State& state) {
  static const std::string text = plainText();
  scanAll(state, text);
}
BENCHMARK(BM_PlainText)->Unit(benchmark::kMillisecond);

void BM_ActionEvery200Bytes(benchmark::State& state) {
  static const std::string text = textWithActions();
  scanAll(state, text);
}
BENCHMARK(BM_ActionEvery200Bytes)->Unit(benchmark::kMillisecond);

}  // namespace
