// Drives the built playground page in the system's headless chromium: opened
// from disk, with no request leaving the page, it must render as you type,
// mark an error's line and column, load an example from the menu, come back
// whole from its own URL, and work from a static server too.
//
//   node tests/web/browser.js build/wasm/playground [/usr/bin/chromium]
"use strict";

const assert = require("assert/strict");
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const puppeteer = require("puppeteer-core");

const pageDir = path.resolve(process.argv[2] || "build/wasm/playground");
const browserPath = process.argv[3] || "/usr/bin/chromium";
const pageUrl = "file://" + path.join(pageDir, "index.html");

async function openPage(browser, url) {
  const page = await browser.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("console", (m) => m.type() === "error" && problems.push(`console: ${m.text().slice(0, 300)}`));
  await page.setRequestInterception(true);
  page.on("request", (request) => {
    const local = /^(file|data|blob):/.test(request.url()) || request.url().startsWith(url.split("#")[0].replace(/index\.html$/, ""));
    if (!local) problems.push(`request: ${request.url()}`);
    local ? request.continue() : request.abort();
  });
  await page.goto(url);
  await page.waitForFunction(() => document.getElementById("engine-state").textContent === "");
  page.problems = problems;
  return page;
}

async function replaceText(page, selector, text) {
  await page.click(selector);
  await page.keyboard.down("Control");
  await page.keyboard.press("KeyA");
  await page.keyboard.up("Control");
  await page.keyboard.press("Backspace");
  await page.type(selector, text);
}

const outputText = (page) => page.$eval("#output", (e) => e.textContent);
const messageText = (page) => page.$eval("#message", (e) => (e.hidden ? "" : e.textContent));

async function typesAndRenders(page) {
  await replaceText(page, "#vars", '{"name": "web", "ports": [80, 443]}');
  await replaceText(page, "#template", "name: {{ .name }}\n{{- range .ports }}\nport: {{ . }}{{ end }}\n");
  assert.equal(await outputText(page), "name: web\nport: 80\nport: 443\n");
  assert.equal(await messageText(page), "");
}

async function marksTheError(page) {
  await replaceText(page, "#template", "name: {{ .name }}\nitems: {{ len .items }}\n");
  assert.equal(await messageText(page),
    'template execute error: template: yml:2:10: executing "yml" at <len .items>: ' +
    "error calling len: len of untyped nil");
  assert.equal(await outputText(page), "");
  assert.equal(await page.$eval("#template-gutter .error-line", (e) => e.textContent), "2");
  assert.equal(await page.$eval("#template-backdrop .error-line", (e) => e.dataset.line), "2");
  // Column 10 of "items: {{ len .items }}" is the "l" of len.
  assert.equal(await page.$eval("#template-backdrop .error-char", (e) => e.textContent), "l");
  // Mending the template clears the mark.
  await replaceText(page, "#template", "fine\n");
  assert.equal(await outputText(page), "fine\n");
  assert.equal(await page.$("#template-gutter .error-line"), null);
}

async function loadsAnExample(page) {
  const chosen = await page.evaluate(() => {
    const index = YAMLGEN_EXAMPLES.findIndex((e) => e.group.includes("Loops") && e.expected !== undefined && !e.expected.startsWith("template "));
    return { index, example: YAMLGEN_EXAMPLES[index] };
  });
  assert.ok(chosen.index >= 0, "an example of range in the menu");
  await page.select("#examples", String(chosen.index));
  assert.equal(await page.$eval("#template", (e) => e.value), chosen.example.template);
  assert.equal(await page.$eval("#vars", (e) => e.value), chosen.example.vars);
  assert.equal(await outputText(page), chosen.example.expected);
  const bundled = await page.evaluate(() => YAMLGEN_EXAMPLES.findIndex((e) => e.name === "spring"));
  await page.select("#examples", String(bundled));
  assert.match(await outputText(page), /name: api/);
}

async function comesBackFromItsUrl(browser, page) {
  await replaceText(page, "#vars", '{"who": "a & b <c>", "n": 1e6}');
  await replaceText(page, "#template", "{{ .who }} #{{ .n }} 100%\n");
  const expected = "a & b <c> #1e+06 100%\n";
  assert.equal(await outputText(page), expected);
  const shared = page.url();
  assert.ok(shared.includes("#"), "the state is in the fragment");
  const again = await openPage(browser, shared);
  assert.equal(await again.$eval("#template", (e) => e.value), "{{ .who }} #{{ .n }} 100%\n");
  assert.equal(await again.$eval("#vars", (e) => e.value), '{"who": "a & b <c>", "n": 1e6}');
  assert.equal(await outputText(again), expected);
  assert.deepEqual(again.problems, []);
  await again.close();
}

// The same folder served over HTTP, as any static server would.
async function worksFromAServer(browser) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };
  const server = http.createServer((request, response) => {
    const file = path.join(pageDir, path.normalize(decodeURIComponent(request.url.split(/[?#]/)[0])));
    if (!file.startsWith(pageDir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  try {
    const page = await openPage(browser, `http://127.0.0.1:${server.address().port}/index.html`);
    await typesAndRenders(page);
    assert.deepEqual(page.problems, []);
    await page.close();
  } finally {
    server.close();
  }
}

async function main() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "yamlgen-chromium-"));
  const browser = await puppeteer.launch({
    executablePath: browserPath,
    headless: true,
    userDataDir: profile,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  const steps = [
    ["types a template and variables", (page) => typesAndRenders(page)],
    ["marks an error's line and column", (page) => marksTheError(page)],
    ["loads an example from the menu", (page) => loadsAnExample(page)],
    ["comes back whole from its URL", (page) => comesBackFromItsUrl(browser, page)],
  ];
  let failed = 0;
  try {
    const page = await openPage(browser, pageUrl);
    for (const [name, step] of steps) {
      try {
        await step(page);
        console.log(`ok   ${name}`);
      } catch (error) {
        ++failed;
        console.log(`FAIL ${name}\n${error.stack}`);
      }
    }
    try {
      assert.deepEqual(page.problems, []);
      await worksFromAServer(browser);
      console.log("ok   works offline and from a static server");
    } catch (error) {
      ++failed;
      console.log(`FAIL works offline and from a static server\n${error.stack}`);
    }
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  process.exitCode = failed === 0 ? 0 : 1;
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
