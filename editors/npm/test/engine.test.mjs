// The package against messages and outputs the command line gives (taken
// from the end-to-end cases). YAMLGEN_PACKAGE names the assembled package's
// folder (the build's npm/package); the sources alone lack the module.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";
import { pathToFileURL } from "node:url";

const folder = process.env.YAMLGEN_PACKAGE;
if (!folder) throw new Error("set YAMLGEN_PACKAGE to the assembled package's folder");
const entry = (file) => import(pathToFileURL(path.join(folder, file)).href);
const yamlgen = await entry("node.mjs");
const engine = await yamlgen.load();

const bytes = (text) => new Uint8Array(Buffer.from(text, "latin1"));
const text = (output) => Buffer.from(output).toString("latin1");

test("render gives the command line's output and messages", () => {
  const cases = [
    // [template, vars, status, stdout or stderr]
    ["name: {{ .name }}\n", { name: "api" }, 0, "name: api\n"],
    ["name: {{ .name }}\n", '{"name": "api"}', 0, "name: api\n"],
    ["{{ .name }}", undefined, 0, "<no value>"],
    ["{{ .name }}", null, 0, "<no value>"],
    ["{{len 1 2}}\n", {}, 1,
     'template execute error: template: yml:1:2: executing "yml" at <len>: wrong number of args for len: want 1 got 2\n'],
    ["{{if .}}\nx\n", {}, 1, "template parse error: template: yml:3: unexpected EOF\n"],
    ["{{ . }}", "[1, 2]", 1, "invalid JSON: type mismatch: array found for Payload.vars, expected map[string]interface {}\n"],
  ];
  for (const [template, vars, status, expected] of cases) {
    const got = engine.render(template, vars);
    const shown = JSON.stringify([template, vars]);
    assert.equal(got.status, status, shown);
    if (status === 0) {
      assert.equal(text(got.output), expected, shown);
      assert.equal(got.message, "", shown);
    } else {
      assert.equal(got.output.length, 0, shown);
      assert.equal(got.message, expected, shown);
      assert.equal(text(got.messageBytes), expected, shown);
    }
  }
});

test("bytes in and out are kept exactly, invalid UTF-8 and CR LF included", () => {
  const got = engine.render(bytes("a\xc3\r\n{{ .x }}\r\n"), bytes('{"x": "\xc3\xa9"}'));
  assert.equal(got.status, 0);
  assert.deepEqual(got.output, bytes("a\xc3\r\n\xc3\xa9\r\n"));
});

test("an execution error's column is a byte offset, and in UTF-16 units too", () => {
  const got = engine.render("x: 1\n€é{{len 1 2}}\n", {});
  assert.equal(got.status, 1);
  assert.match(got.message, /^template execute error: template: yml:2:7: /);
  assert.deepEqual(got.position, { kind: "execute", line: 2, byteColumn: 7, column: 4 });
});

test("check reports the parse error render would, and nothing for a good template", () => {
  const broken = [
    ["{{if .}}\nx\n", 3, "template parse error: template: yml:3: unexpected EOF"],
    ['{{define "a"}}x{{else\n}}y\n{{end}}', 2,
     "template parse error: template: yml:2: unexpected {{else}} in define clause"],
    ["a\n{{ $x }}", 2, 'template parse error: template: yml:2: undefined variable "$x"'],
  ];
  for (const [template, line, message] of broken) {
    const got = engine.check(template);
    assert.equal(got.status, 1);
    assert.equal(got.message, message + "\n");
    assert.deepEqual(got.errors, [{ message, line }]);
    assert.equal(engine.render(template, {}).message, got.message);
  }
  // Parsing only: an execution error is not a parse error.
  for (const template of ["", "{{len 1 2}}", "{{range .items}}{{.}}{{end}}"]) {
    assert.deepEqual(engine.check(template), { status: 0, message: "", errors: [] });
  }
});

test("a module that stops midway throws, and the shared engine is replaced", async () => {
  const stopping = await yamlgen.load();
  // Output far past what the module's memory can hold.
  const huge = '{{range 40000}}{{range 40000}}{{printf "%9000s" ""}}{{end}}{{end}}';
  assert.throws(() => stopping.render(huge, {}), yamlgen.EngineStopped);
  assert.equal(stopping.stopped, true);
  assert.throws(() => stopping.check(""), yamlgen.EngineStopped);
  assert.equal((await yamlgen.render("ok", {})).status, 0);
});

test("the browser entry loads from bytes, and the inline bytes are the .wasm", async () => {
  const browser = await entry("index.mjs");
  const { wasmBytes } = await entry("inline.mjs");
  const file = new Uint8Array(await readFile(path.join(folder, "yamlgen-engine.wasm")));
  assert.deepEqual(wasmBytes(), file);
  const fromBytes = await browser.load(wasmBytes());
  assert.equal(text(fromBytes.render("{{ 1 }}", {}).output), "1");
  const compiled = await WebAssembly.compile(file);
  assert.equal((await browser.load(compiled)).check("{{").status, 1);
});

test("the browser path imports nothing of node's", async () => {
  for (const file of ["index.mjs", "engine.mjs", "inline.mjs", "yamlgen-engine.mjs"]) {
    const source = await readFile(path.join(folder, file), "utf8");
    assert.doesNotMatch(source, /\brequire\s*\(|from\s+["']node:|import\(\s*["'](fs|path|node:)/, file);
  }
});
