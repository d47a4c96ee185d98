// The language server over stdio, driven by a small JSON-RPC client: the
// engine's diagnostics at their line and column, going when fixed; execution
// errors with a variables file; completion and hover.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath, pathToFileURL } from "node:url";

const SERVER = fileURLToPath(new URL("../server.mjs", import.meta.url));

// Content-Length framed JSON-RPC over the server's standard streams.
class Client {
  #nextId = 1;
  #pending = new Map();
  #buffer = Buffer.alloc(0);
  #waiters = [];
  notifications = [];

  constructor() {
    this.process = spawn(process.execPath, [SERVER, "--stdio"], { stdio: ["pipe", "pipe", "inherit"] });
    this.process.stdout.on("data", (chunk) => this.#receive(chunk));
  }

  #receive(chunk) {
    this.#buffer = Buffer.concat([this.#buffer, chunk]);
    for (;;) {
      const headerEnd = this.#buffer.indexOf("\r\n\r\n");
      if (headerEnd < 0) return;
      const length = Number(/Content-Length: (\d+)/i.exec(this.#buffer.subarray(0, headerEnd).toString())[1]);
      if (this.#buffer.length < headerEnd + 4 + length) return;
      const message = JSON.parse(this.#buffer.subarray(headerEnd + 4, headerEnd + 4 + length).toString());
      this.#buffer = this.#buffer.subarray(headerEnd + 4 + length);
      this.#dispatch(message);
    }
  }

  #dispatch(message) {
    if (message.id !== undefined && this.#pending.has(message.id)) {
      const { resolve, reject } = this.#pending.get(message.id);
      this.#pending.delete(message.id);
      if (message.error) reject(new Error(message.error.message));
      else resolve(message.result);
    } else if (message.id !== undefined) {
      // A request from the server (configuration, registration): answer it.
      this.#send({ jsonrpc: "2.0", id: message.id, result: null });
    } else {
      this.notifications.push(message);
      this.#waiters = this.#waiters.filter((waiter) => !waiter(message));
    }
  }

  #send(message) {
    const body = Buffer.from(JSON.stringify(message));
    this.process.stdin.write(`Content-Length: ${body.length}\r\n\r\n`);
    this.process.stdin.write(body);
  }

  request(method, params) {
    const id = this.#nextId++;
    this.#send({ jsonrpc: "2.0", id, method, params });
    return new Promise((resolve, reject) => this.#pending.set(id, { resolve, reject }));
  }

  notify(method, params) {
    this.#send({ jsonrpc: "2.0", method, params });
  }

  // The next notification (from now on) that `accept` takes.
  next(accept, timeoutMs = 20000) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error("no such notification in time")), timeoutMs);
      this.#waiters.push((message) => {
        if (!accept(message)) return false;
        clearTimeout(timer);
        resolve(message);
        return true;
      });
    });
  }

  diagnostics(uri) {
    return this.next((m) => m.method === "textDocument/publishDiagnostics" && m.params.uri === uri).then(
      (m) => m.params,
    );
  }

  async stop() {
    await this.request("shutdown", null);
    this.notify("exit", null);
    await new Promise((resolve) => this.process.once("exit", resolve));
  }
}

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
