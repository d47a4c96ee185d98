// The Vim syntax file in `vim -es`: the groups that a few lines' tokens get,
// with the file type detected from the name.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

const RUNTIME = fileURLToPath(new URL("..", import.meta.url));

const LINES = [
  'name: "{{ .name }}-svc"',
  "{{- if .a.b -}}",
  "# {{ $x := len `raw` }}",
  '  port: {{ printf "%d" 8080 | lower }}',
  "{{/* a note */}}",
  "{{ range $i, $e := .items }}{{ eq $e nil }}{{ end }}",
  "{{ with .db }}{{ .url }}{{ end }}{{ 'c' }}{{ (len .x) }}",
];

// [line, token, group of its first character]
const EXPECTED = [
  [1, "name", "yamlBlockMappingKey"],
  [1, "{{", "yamlgenDelimiter"],
  [1, ".name", "yamlgenField"],
  [1, "-svc", "yamlFlowString"],
  [2, "{{-", "yamlgenDelimiter"],
  [2, "if", "yamlgenKeyword"],
  [2, ".b", "yamlgenField"],
  [2, "-}}", "yamlgenDelimiter"],
  [3, "# ", "yamlComment"],
  [3, "$x", "yamlgenVariable"],
  [3, ":=", "yamlgenOperator"],
  [3, "len", "yamlgenFunction"],
  [3, "`raw`", "yamlgenRawString"],
  [4, "printf", "yamlgenFunction"],
  [4, '"%d"', "yamlgenString"],
  [4, "8080", "yamlgenNumber"],
  [4, "|", "yamlgenOperator"],
  [4, "lower", "yamlgenIdentifier"],
  [5, "{{/*", "yamlgenComment"],
  [5, "note", "yamlgenComment"],
  [5, "*/}}", "yamlgenComment"],
  [6, "range", "yamlgenKeyword"],
  [6, ",", "yamlgenComma"],
  [6, "eq", "yamlgenFunction"],
  [6, "nil", "yamlgenConstant"],
  [6, "end", "yamlgenKeyword"],
  [7, "with", "yamlgenKeyword"],
  [7, ".url", "yamlgenField"],
  [7, "'c'", "yamlgenChar"],
  [7, "(", "yamlgenParen"],
];

test("vim -es gives each token its group", () => {
  const dir = mkdtempSync(path.join(tmpdir(), "yamlgen-vim-"));
  try {
    const template = path.join(dir, "deploy.yaml.tmpl");
    const out = path.join(dir, "groups.txt");
    writeFileSync(template, LINES.join("\n") + "\n");
    writeFileSync(path.join(dir, "probe.vim"), [
      "let out = [&filetype]",
      "for l in range(1, line('$'))",
      "  let groups = []",
      "  for c in range(1, col([l, '$']) - 1)",
      "    call add(groups, synIDattr(synID(l, c, 1), 'name'))",
      "  endfor",
      "  call add(out, join(groups, ' '))",
      "endfor",
      `call writefile(out, '${out}')`,
      "qa!",
    ].join("\n"));
    execFileSync("vim", ["-es", "-N", "-u", "NONE", "-i", "NONE", "--cmd", `set rtp^=${RUNTIME}`,
      "-c", "filetype plugin on", "-c", "syntax on", "-c", `edit ${template}`, "-S", path.join(dir, "probe.vim")],
      { stdio: ["ignore", "inherit", "inherit"], timeout: 30000 });
    const [filetype, ...groups] = readFileSync(out, "utf8").split("\n");
    assert.equal(filetype, "yamlgen");
    for (const [line, token, group] of EXPECTED) {
      const column = LINES[line - 1].indexOf(token);
      assert.ok(column >= 0, token);
      assert.equal(groups[line - 1].split(" ")[column], group, `line ${line}: ${token}`);
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
