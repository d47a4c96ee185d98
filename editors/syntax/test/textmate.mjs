// The generated grammar loaded into vscode-textmate with vscode-oniguruma,
// YAML's grammar beside it, as VS Code runs them.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";

import { GRAMMAR_FILE } from "../build-grammar.mjs";
import { LANGUAGE } from "../tokens.mjs";

const require = createRequire(import.meta.url);
const textmate = require("vscode-textmate");
const oniguruma = require("vscode-oniguruma");

const wasm = readFileSync(require.resolve("vscode-oniguruma/release/onig.wasm"));
await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
const GRAMMARS = {
  [LANGUAGE.scopeName]: GRAMMAR_FILE,
  "source.yaml": require.resolve("tm-grammars/grammars/yaml.json"),
};
const registry = new textmate.Registry({
  onigLib: Promise.resolve({
    createOnigScanner: (sources) => new oniguruma.OnigScanner(sources),
    createOnigString: (text) => new oniguruma.OnigString(text),
  }),
  loadGrammar: async (scopeName) =>
    GRAMMARS[scopeName] ? textmate.parseRawGrammar(readFileSync(GRAMMARS[scopeName], "utf8"), GRAMMARS[scopeName]) : null,
});
export const grammar = await registry.loadGrammar(LANGUAGE.scopeName);

// [{ line, from, to, text, scopes }] for every token of every line.
export function tokenize(text) {
  const tokens = [];
  let stack = textmate.INITIAL;
  text.split("\n").forEach((line, index) => {
    const result = grammar.tokenizeLine(line, stack);
    for (const token of result.tokens) {
      const to = Math.min(token.endIndex, line.length);
      if (token.startIndex < to) {
        tokens.push({ line: index, from: token.startIndex, to, text: line.slice(token.startIndex, to), scopes: token.scopes });
      }
    }
    stack = result.ruleStack;
  });
  return tokens;
}

