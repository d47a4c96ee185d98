// The package in headless Chromium, on a page and in a module Worker, served
// from this machine's loopback: it renders, checks, and loads the WebAssembly
// by URL and from the embedded bytes, asking for nothing but its own files.
// YAMLGEN_PACKAGE names the assembled package; CHROMIUM the browser
// (default /usr/bin/chromium).
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

const folder = process.env.YAMLGEN_PACKAGE;
if (!folder) throw new Error("set YAMLGEN_PACKAGE to the assembled package's folder");
const chromium = process.env.CHROMIUM || "/usr/bin/chromium";
const tests = fileURLToPath(new URL("./browser/", import.meta.url));
const TYPES = { ".mjs": "text/javascript", ".html": "text/html", ".wasm": "application/wasm" };

test("in a page and a Worker", async () => {
  const requested = [];
  let resolveResult;
  const result = new Promise((resolve) => (resolveResult = resolve));
  const server = createServer((request, response) => {
    requested.push(request.url);
    if (request.method === "POST" && request.url === "/result") {
      let body = "";
      request.on("data", (chunk) => (body += chunk));
      request.on("end", () => {
        response.end();
        resolveResult(JSON.parse(body));
      });
      return;
    }
    const [, root, name] = /^\/(package|test)\/([\w.-]+)$/.exec(request.url) ?? [];
    try {
      const body = readFileSync(path.join(root === "package" ? folder : tests, name));
      response.writeHead(200, { "content-type": TYPES[path.extname(name)] ?? "application/octet-stream" });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const profile = mkdtempSync(path.join(tmpdir(), "yamlgen-chromium-"));
  const browser = spawn(chromium, [
    "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run", `--user-data-dir=${profile}`,
    `http://127.0.0.1:${server.address().port}/test/page.html`,
  ], { stdio: "ignore" });
  try {
    let timer;
    const timeout = new Promise((_, reject) => (timer = setTimeout(() => reject(new Error("no result in 60 s")), 60000)));
    const got = await Promise.race([result, timeout]).finally(() => clearTimeout(timer));
    assert.deepEqual(got, {
      page: { status: 0, output: "port: 8080\n" },
      worker: {
        message:
          'template execute error: template: yml:1:2: executing "yml" at <len>: wrong number of args for len: want 1 got 2\n',
        position: { kind: "execute", line: 1, byteColumn: 2, column: 2 },
        check: [{ message: "template parse error: template: yml:2: unexpected EOF", line: 2 }],
        inline: "é",
      },
    });
    const asked = requested.filter((url) => url !== "/favicon.ico").sort();
    assert.deepEqual([...new Set(asked)], [
      "/package/engine.mjs", "/package/index.mjs", "/package/inline.mjs", "/package/yamlgen-engine.mjs",
      "/package/yamlgen-engine.wasm", "/result", "/test/page.html", "/test/worker.mjs",
    ]);
  } finally {
    browser.kill();
    await new Promise((resolve) => browser.once("exit", resolve));
    server.close();
    // The browser's helper processes may still be writing as the main one ends.
    rmSync(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
});
