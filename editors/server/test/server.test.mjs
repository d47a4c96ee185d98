// The language server over stdio, driven by a small JSON-RPC client: the
// engine's diagnostics at their line and column, going when fixed; execution
// errors with a variables file; completion and hover.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { pathToFileURL } from "node:url";

import { Client } from "./client.mjs";

let dir;
let client;
const uriOf = (name) => pathToFileURL(path.join(dir, name)).href;

before(async () => {
  dir = mkdtempSync(path.join(tmpdir(), "yamlgen-server-"));
  client = new Client();
  await client.request("initialize", {
    processId: process.pid,
    rootUri: pathToFileURL(dir).href,
    capabilities: {},
    initializationOptions: { debounceMs: 50 },
  });
  client.notify("initialized", {});
});

after(async () => {
  await client.stop();
  rmSync(dir, { recursive: true, force: true });
});

function open(name, text) {
  const uri = uriOf(name);
  const published = client.diagnostics(uri);
  client.notify("textDocument/didOpen", { textDocument: { uri, languageId: "yamlgen", version: 1, text } });
  return published;
}

function change(name, version, text) {
  client.notify("textDocument/didChange", {
    textDocument: { uri: uriOf(name), version },
    contentChanges: [{ text }],
  });
}

test("a parse error is marked on its line with the program's message, and goes when fixed", async () => {
  const first = await open("parse.yaml.tmpl", "name: {{ .name }}\n  port: {{ $port }}\n");
  assert.deepEqual(first.diagnostics.map((d) => [d.message, d.range, d.severity]), [
    ['template parse error: template: yml:2: undefined variable "$port"',
     { start: { line: 1, character: 2 }, end: { line: 1, character: 19 } }, 1],
  ]);
  const fixed = client.diagnostics(uriOf("parse.yaml.tmpl"));
  change("parse.yaml.tmpl", 2, "name: {{ .name }}\n  port: {{ .port }}\n");
  assert.deepEqual(await fixed, { uri: uriOf("parse.yaml.tmpl"), version: 2, diagnostics: [] });
});

test("changes typed in a burst are checked once, at the last version", async () => {
  await open("burst.tmpl", "ok\n");
  const published = client.diagnostics(uriOf("burst.tmpl"));
  for (let version = 2; version <= 6; ++version) change("burst.tmpl", version, "{{ if .x }}\n".repeat(version));
  const got = await published;
  assert.equal(got.version, 6);
  assert.equal(got.diagnostics[0].message, "template parse error: template: yml:7: unexpected EOF");
});

test("with a variables file beside it, execution errors are marked at their column", async () => {
  writeFileSync(path.join(dir, "exec.yaml.json"), '{"name": "api", "db": {"url": "x", "user": "u"}}');
  const got = await open("exec.yaml.tmpl", "name: {{ .name }}\nitems: {{ len .items }}\n");
  assert.deepEqual(got.diagnostics.map((d) => [d.message, d.range]), [
    ['template execute error: template: yml:2:10: executing "yml" at <len .items>: error calling len: len of untyped nil',
     { start: { line: 1, character: 10 }, end: { line: 1, character: 13 } }],
  ]);
  // Without one, only parse errors count.
  assert.deepEqual((await open("alone.yaml.tmpl", "items: {{ len .items }}\n")).diagnostics, []);
});

test("completion offers keywords and functions, and the variables' field names", async () => {
  await open("complete.yaml.tmpl", "a: {{  }}\nb: {{ .db. }}\nc: {{ . }}\n");
  writeFileSync(path.join(dir, "complete.yaml.json"), '{"name": "api", "db": {"url": "x", "user": "u"}}');
  const labels = async (line, character) =>
    (await client.request("textDocument/completion", {
      textDocument: { uri: uriOf("complete.yaml.tmpl") },
      position: { line, character },
    })).map((item) => item.label).sort();
  const words = await labels(0, 6);
  for (const word of ["if", "range", "define", "nil", "printf", "urlquery", "call", "len"]) {
    assert.ok(words.includes(word), word);
  }
  assert.equal(words.length, 10 + 3 + 19);
  assert.deepEqual(await labels(1, 10), ["url", "user"]);
  assert.deepEqual(await labels(2, 7), ["db", "name"]);
  assert.deepEqual(await labels(0, 1), [], "outside an action");
});

test("hover over a built-in function gives the guide's text", async () => {
  await open("hover.tmpl", '{{ printf "%d" (len .items) }} len\n');
  const hover = (character) =>
    client.request("textDocument/hover", { textDocument: { uri: uriOf("hover.tmpl") }, position: { line: 0, character } });
  const printf = await hover(5);
  assert.equal(printf.contents.value,
    "`printf FORMAT X...`\n\nthe arguments laid out by the format (see [printf formats](#printf-formats))");
  assert.deepEqual(printf.range, { start: { line: 0, character: 3 }, end: { line: 0, character: 9 } });
  assert.match((await hover(17)).contents.value, /^`len X`/);
  assert.equal(await hover(22), null, "a field");
  assert.equal(await hover(33), null, "text outside actions");
});

test("the preview's request renders the document as the command line would", async () => {
  writeFileSync(path.join(dir, "preview.json"), '{"port": 8080}');
  await open("preview.yaml.tmpl", "port: {{ .port }}\n");
  assert.deepEqual(await client.request("yamlgen/render", { uri: uriOf("preview.yaml.tmpl") }), {
    status: 0, output: "port: 8080\n", message: "", variablesFile: path.join(dir, "preview.json"),
  });
  await open("preview2.tmpl", "{{len 1 2}}");
  assert.deepEqual(await client.request("yamlgen/render", { uri: uriOf("preview2.tmpl") }), {
    status: 1,
    output: "",
    message: 'template execute error: template: yml:1:2: executing "yml" at <len>: wrong number of args for len: want 1 got 2\n',
    variablesFile: null,
  });
});
