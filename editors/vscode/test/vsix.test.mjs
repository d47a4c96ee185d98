// The packed extension: everything its manifest names is in the .vsix, the
// grammar is the committed one, the snippets are templates the engine parses,
// and the language server runs from the unpacked .vsix with what it carries.
// YAMLGEN_VSIX names the .vsix the build made.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, test } from "node:test";
import { pathToFileURL } from "node:url";
import { inflateRawSync } from "node:zlib";

import { Client } from "../../server/test/client.mjs";

const vsix = process.env.YAMLGEN_VSIX;
if (!vsix) throw new Error("set YAMLGEN_VSIX to the .vsix the build made");

// name -> bytes, from the zip's central directory.
function unzip(bytes) {
  const files = new Map();
  const end = bytes.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  const count = bytes.readUInt16LE(end + 10);
  let at = bytes.readUInt32LE(end + 16);
  for (let i = 0; i < count; ++i) {
    const method = bytes.readUInt16LE(at + 10);
    const size = bytes.readUInt32LE(at + 20);
    const nameLength = bytes.readUInt16LE(at + 28);
    const extraLength = bytes.readUInt16LE(at + 30);
    const commentLength = bytes.readUInt16LE(at + 32);
    const local = bytes.readUInt32LE(at + 42);
    const name = bytes.subarray(at + 46, at + 46 + nameLength).toString();
    const dataAt = local + 30 + bytes.readUInt16LE(local + 26) + bytes.readUInt16LE(local + 28);
    const data = bytes.subarray(dataAt, dataAt + size);
    files.set(name, method === 8 ? inflateRawSync(data) : Buffer.from(data));
    at += 46 + nameLength + extraLength + commentLength;
  }
  return files;
}

const files = unzip(readFileSync(vsix));
const text = (name) => {
  assert.ok(files.has(`extension/${name}`), `${name} is in the .vsix`);
  return files.get(`extension/${name}`).toString("utf8");
};
const manifest = JSON.parse(text("package.json"));

test("what the manifest names is packed, and the grammar is the committed one", () => {
  text(manifest.main.replace(/^\.\//, ""));
  for (const language of manifest.contributes.languages) JSON.parse(text(language.configuration.replace(/^\.\//, "")));
  for (const snippets of manifest.contributes.snippets) JSON.parse(text(snippets.path.replace(/^\.\//, "")));
  const [grammar] = manifest.contributes.grammars;
  const committed = readFileSync(new URL("../../syntax/yamlgen.tmLanguage.json", import.meta.url), "utf8");
  assert.equal(text(grammar.path.replace(/^\.\//, "")), committed);
  assert.equal(JSON.parse(committed).scopeName, grammar.scopeName);
  text("node_modules/yamlgen/yamlgen-engine.wasm");
  text("server/server.mjs");
});

test("every snippet, its placeholders at their defaults, is a template the engine parses", async () => {
  const { load } = await import("yamlgen");
  const engine = await load();
  const snippets = JSON.parse(text("snippets.json"));
  assert.ok(["if", "range", "with", "define"].every((name) => name in snippets));
  for (const [name, snippet] of Object.entries(snippets)) {
    const body = snippet.body.join("\n").replace(/\$\{\d+:((?:\\\$|[^}])*)\}/g, "$1").replace(/\$\d+/g, "")
      .replace(/\\\$/g, "$");
    const wrapped = name === "template" ? `{{ define "name" }}{{ end }}${body}` : body;
    assert.deepEqual(engine.check(wrapped).errors, [], `${name}: ${JSON.stringify(wrapped)}`);
  }
});

const unpacked = mkdtempSync(path.join(tmpdir(), "yamlgen-vsix-"));
after(() => rmSync(unpacked, { recursive: true, force: true }));

test("the packed language server runs with what the .vsix carries", async () => {
  for (const [name, bytes] of files) {
    if (!name.startsWith("extension/") || name.endsWith("/")) continue;
    const target = path.join(unpacked, name);
    mkdirSync(path.dirname(target), { recursive: true });
    writeFileSync(target, bytes);
  }
  const client = new Client(path.join(unpacked, "extension", "server", "server.mjs"));
  await client.request("initialize", { processId: process.pid, rootUri: null, capabilities: {} });
  client.notify("initialized", {});
  const uri = pathToFileURL(path.join(unpacked, "t.yaml.tmpl")).href;
  const published = client.diagnostics(uri);
  client.notify("textDocument/didOpen", { textDocument: { uri, languageId: "yamlgen", version: 1, text: "a\n{{ end }}\n" } });
  const { diagnostics } = await published;
  assert.deepEqual(diagnostics.map((d) => [d.message, d.range.start.line]), [
    ["template parse error: template: yml:2: unexpected {{end}}", 1],
  ]);
  await client.stop();
});
