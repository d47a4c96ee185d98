// The generated TextMate grammar under the engine VS Code uses: snippets get
// their scopes, every example of the guide is tokenized with no action text
// left as YAML, and the JavaScript tokenizer of tokens.mjs cuts the same
// tokens with the same types.
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import { test } from "node:test";

import { GRAMMAR_FILE, grammarText } from "../build-grammar.mjs";
import { ACTION_RULES, SCOPES, startState, tokenizeLine } from "../tokens.mjs";
import { tokenize } from "./textmate.mjs";

// The JavaScript tokenizer's type that a TextMate scope stack stands for.
const TYPE_OF_SCOPE = new Map([
  ...ACTION_RULES.filter((rule) => rule.scope !== null).map((rule) => [rule.scope, rule.type]),
  [SCOPES.open, "open"],
  [SCOPES.close, "close"],
  [SCOPES.trim, "trim"],
  [SCOPES.comment, "comment"],
  [SCOPES.commentDelimiter, "comment"],
]);

function typeOf(scopes) {
  for (let i = scopes.length - 1; i >= 0; --i) {
    if (TYPE_OF_SCOPE.has(scopes[i])) return TYPE_OF_SCOPE.get(scopes[i]);
    if (scopes[i] === SCOPES.action) return "space";
  }
  return "text";
}

// Whether a token is the template language's (the root scope is the file's).
const isOurs = (scopes) => scopes.slice(1).some((s) => s.endsWith(".yamlgen"));

test("the committed grammar is what build-grammar.mjs writes", () => {
  assert.equal(readFileSync(GRAMMAR_FILE, "utf8"), grammarText());
});

test("snippets get their scopes", () => {
  const cases = [
    // [template, token text, scope the token must have (its innermost one)]
    ["a: {{ .x }}", "{{", SCOPES.open],
    ["a: {{ .x }}", "}}", SCOPES.close],
    ["a: {{- .x -}}", "-", SCOPES.trim],
    ["{{-3}}", "-3", "constant.numeric.yamlgen"],
    ["{{/* note */}}", " note ", SCOPES.comment],
    ["{{- /* note */ -}}", "{{- /*", SCOPES.commentDelimiter],
    ["{{ if .a }}x{{ else }}y{{ end }}", "if", "keyword.control.yamlgen"],
    ["{{ if .a }}x{{ else }}y{{ end }}", "else", "keyword.control.yamlgen"],
    ["{{ range $i, $e := .list }}{{ break }}{{ continue }}{{ end }}", "range", "keyword.control.yamlgen"],
    ["{{ range $i, $e := .list }}{{ break }}{{ continue }}{{ end }}", "break", "keyword.control.yamlgen"],
    ["{{ range $i, $e := .list }}{{ break }}{{ continue }}{{ end }}", "$e", "variable.other.yamlgen"],
    ["{{ range $i, $e := .list }}{{ break }}{{ continue }}{{ end }}", ":=", "keyword.operator.declaration.yamlgen"],
    ["{{ range $i, $e := .list }}{{ break }}{{ continue }}{{ end }}", ",", "punctuation.separator.comma.yamlgen"],
    ['{{ define "x" }}{{ template "x" . }}{{ block "y" . }}{{ end }}', "define", "keyword.control.yamlgen"],
    ['{{ define "x" }}{{ template "x" . }}{{ block "y" . }}{{ end }}', "template", "keyword.control.yamlgen"],
    ['{{ define "x" }}{{ template "x" . }}{{ block "y" . }}{{ end }}', "block", "keyword.control.yamlgen"],
    ['{{ define "x" }}{{ template "x" . }}{{ block "y" . }}{{ end }}', '"x"', "string.quoted.double.yamlgen"],
    ['{{ define "x" }}{{ template "x" . }}{{ block "y" . }}{{ end }}', ".", "variable.language.dot.yamlgen"],
    ["{{ with .a }}{{ end }}", "with", "keyword.control.yamlgen"],
    ["{{ eq .a nil }}", "nil", "constant.language.yamlgen"],
    ["{{ and true false }}", "false", "constant.language.yamlgen"],
    ["{{ .a.b.c }}", ".b", "variable.other.member.yamlgen"],
    ["{{ $x.name }}", ".name", "variable.other.member.yamlgen"],
    ["{{ $ }}", "$", "variable.other.yamlgen"],
    ["{{ $x = 2 }}", "=", "keyword.operator.assignment.yamlgen"],
    ['{{ .a | printf "%q" }}', "|", "keyword.operator.pipe.yamlgen"],
    ['{{ .a | printf "%q" }}', "printf", "support.function.builtin.yamlgen"],
    ["{{ urlquery .a }}", "urlquery", "support.function.builtin.yamlgen"],
    ["{{ lower .a }}", "lower", "variable.function.yamlgen"],
    ["{{ printfx .a }}", "printfx", "variable.function.yamlgen"],
    ['{{ "a \\" }} b" }}', '"a \\" }} b"', "string.quoted.double.yamlgen"],
    ["{{ `raw }} text` }}", "raw }} text", "string.quoted.raw.yamlgen"],
    ["{{ 'x' }}", "'x'", "constant.character.yamlgen"],
    ["{{ '\\n' }}", "'\\n'", "constant.character.yamlgen"],
    ["{{ 0x1F }}", "0x1F", "constant.numeric.yamlgen"],
    ["{{ 1_000.5e-3 }}", "1_000.5e-3", "constant.numeric.yamlgen"],
    ["{{ 1+2i }}", "1+2i", "constant.numeric.yamlgen"],
    ["{{ .5 }}", ".5", "constant.numeric.yamlgen"],
    ["{{ len (index .a 1) }}", "(", "punctuation.section.parens.yamlgen"],
    ["{{ len (index .a 1) }}", ")", "punctuation.section.parens.yamlgen"],
    ["{{ .x.ñame }}", ".ñame", "variable.other.member.yamlgen"],
    ["{{ .a ! }}", "!", "invalid.illegal.character.yamlgen"],
    // Actions inside YAML's own constructs stay actions.
    ['name: "{{ .name }}-svc"', ".name", "variable.other.member.yamlgen"],
    ["# {{ .note }}", ".note", "variable.other.member.yamlgen"],
    ["key: |\n  {{ .body }}", ".body", "variable.other.member.yamlgen"],
    ["{{ .key }}: value", ".key", "variable.other.member.yamlgen"],
    ["- [{{ .a }}, b]", ".a", "variable.other.member.yamlgen"],
  ];
  for (const [template, text, scope] of cases) {
    const tokens = tokenize(template);
    const token = tokens.find((t) => t.text === text);
    assert.ok(token, `${JSON.stringify(template)}: no token ${JSON.stringify(text)} in ` +
      JSON.stringify(tokens.map((t) => t.text)));
    assert.equal(token.scopes.at(-1), scope, `${JSON.stringify(template)}: ${JSON.stringify(text)}`);
  }
  // Text outside actions is YAML.
  const [key] = tokenize("port: {{ .port }}");
  assert.ok(key.scopes.includes("entity.name.tag.yaml") && !isOurs(key.scopes), key.scopes.join(" "));
});

test("a multi-line action, raw string and comment keep their scopes across lines", () => {
  const tokens = tokenize("{{ if\n  .a }}\n{{ `one\ntwo` }}\n{{/* a\nb */}}\nc: d");
  const at = (text) => tokens.find((t) => t.text === text).scopes;
  assert.equal(at(".a").at(-1), "variable.other.member.yamlgen");
  assert.equal(at("two").at(-1), "string.quoted.raw.yamlgen");
  assert.equal(at("b ").at(-1), SCOPES.comment);
  assert.ok(!isOurs(at("c")));
});

// ---- The guide's examples -------------------------------------------------

const GUIDE_CASES = new URL("../../../tests/cases/guide/", import.meta.url);

function guideTemplates() {
  const templates = [];
  for (const name of readdirSync(GUIDE_CASES).sort()) {
    const lines = readFileSync(new URL(name, GUIDE_CASES), "utf8").split("\n");
    let title = "";
    for (let i = 0; i < lines.length; ++i) {
      if (lines[i].startsWith("=== ")) title = lines[i].slice(4);
      const block = /^file \S+ <<(\w+)$/.exec(lines[i]);
      if (!block) continue;
      const body = [];
      for (++i; lines[i] !== block[1]; ++i) body.push(lines[i]);
      templates.push({ title: `${name}: ${title}`, text: body.join("\n") });
    }
  }
  return templates;
}

// Which characters of each line are in an action or a comment, found without
// the token rules: from "{{" to its "}}", skipping quoted and raw strings.
function actionMask(text) {
  const inside = new Uint8Array(text.length);
  for (let at = text.indexOf("{{"); at >= 0; at = text.indexOf("{{", at)) {
    let end;
    if (/^\{\{(-[ \t\r\n])?\/\*/.test(text.slice(at))) {
      end = /\*\/([ \t\r\n]-)?\}\}/.exec(text.slice(at));
      end = at + end.index + end[0].length;
    } else {
      let i = at + 2;
      while (!text.startsWith("}}", i)) {
        const quote = text[i];
        if (quote === '"' || quote === "'" || quote === "`") {
          for (++i; text[i] !== quote; ++i) if (text[i] === "\\" && quote !== "`") ++i;
        }
        ++i;
      }
      end = i + 2;
    }
    inside.fill(1, at, end);
    at = end;
  }
  return inside;
}

test("every example of the guide: all action text is the template language's, no YAML", () => {
  const templates = guideTemplates();
  assert.ok(templates.length >= 50, `only ${templates.length} examples found`);
  for (const { title, text } of templates) {
    const mask = actionMask(text);
    const lineStarts = [0];
    for (let i = 0; i < text.length; ++i) if (text[i] === "\n") lineStarts.push(i + 1);
    for (const token of tokenize(text)) {
      const ours = token.scopes.some((s) => s === SCOPES.action || s === SCOPES.comment);
      for (let i = token.from; i < token.to; ++i) {
        const inAction = mask[lineStarts[token.line] + i] === 1;
        assert.equal(ours, inAction, `${title}: line ${token.line + 1}, column ${i + 1} ` +
          `(${JSON.stringify(token.text)}: ${token.scopes.join(" ")})`);
      }
      if (ours) {
        assert.ok(!token.scopes.includes("invalid.illegal.character.yamlgen"),
          `${title}: ${JSON.stringify(token.text)} is marked invalid`);
      }
    }
  }
});

test("the JavaScript tokenizer cuts the guide's examples as the grammar does", () => {
  for (const { title, text } of guideTemplates()) {
    const grammarTypes = [];
    for (const token of tokenize(text)) {
      for (let i = token.from; i < token.to; ++i) grammarTypes.push(`${token.line}:${i}:${typeOf(token.scopes)}`);
    }
    const ownTypes = [];
    const state = startState();
    text.split("\n").forEach((line, index) => {
      for (const token of tokenizeLine(line, state)) {
        for (let i = token.from; i < token.to; ++i) ownTypes.push(`${index}:${i}:${token.type}`);
      }
    });
    assert.deepEqual(ownTypes, grammarTypes, title);
  }
});
