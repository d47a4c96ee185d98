// Drives the built playground page in the system's headless chromium, as a
// user would: opened from disk, with no request leaving the page, and from a
// static server. Each step names what it checks.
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
const axeSource = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");

async function openPage(browser, url, { beforeLoad, waitForEngine = true } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  const problems = [];
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("console", (m) => m.type() === "error" && problems.push(`console: ${m.text().slice(0, 300)}`));
  page.on("dialog", (dialog) => (page.onDialog ? page.onDialog(dialog) : dialog.dismiss()));
  await page.setRequestInterception(true);
  const base = url.split("#")[0].replace(/index\.html$/, "");
  page.on("request", (request) => {
    const local = /^(file|data|blob):/.test(request.url()) || request.url().startsWith(base);
    if (!local) problems.push(`request: ${request.url()}`);
    local ? request.continue() : request.abort();
  });
  if (beforeLoad) await beforeLoad(page);
  await page.goto(url);
  if (waitForEngine) await settled(page);
  page.problems = problems;
  return page;
}

// Waits until no render is due or running, and returns the output's text.
async function settled(page, timeout = 60000) {
  await page.waitForFunction(() => {
    const p = window.yamlgenPlayground;
    return p && p.idle();
  }, { timeout, polling: 50 });
  return outputText(page);
}

const outputText = (page) => page.evaluate(() => yamlgenPlayground.outputView.state.doc.toString());
const messageText = (page) => page.$eval("#message", (e) => (e.hidden ? "" : e.textContent));
const paneText = (page, pane) => page.evaluate((p) => yamlgenPlayground.paneText(yamlgenPlayground[p]), pane);

async function setPanes(page, template, vars) {
  await page.evaluate((t, v) => {
    const p = window.yamlgenPlayground;
    p.setText(p.varsView, v);
    p.setText(p.templateView, t);
  }, template, vars);
  return settled(page);
}

async function replaceByTyping(page, pane, text) {
  await page.click(`#${pane} .cm-content`);
  await page.keyboard.down("Control");
  await page.keyboard.press("KeyA");
  await page.keyboard.up("Control");
  await page.keyboard.press("Backspace");
  await page.keyboard.type(text);
}

// ---- Rendering as one types ---------------------------------------------------

async function typesAndRenders(page) {
  await replaceByTyping(page, "vars", '{"name": "web", "ports": [80, 443]}');
  await replaceByTyping(page, "template", "name: {{ .name }}\n{{- range .ports }}\nport: {{ . }}{{ end }}\n");
  // The editor closes no brackets of its own: what was typed is the text.
  assert.equal(await paneText(page, "templateView"), "name: {{ .name }}\n{{- range .ports }}\nport: {{ . }}{{ end }}\n");
  assert.equal(await settled(page), "name: web\nport: 80\nport: 443\n");
  assert.equal(await messageText(page), "");
  // The editor's own styles apply (the page's policy lets them in).
  assert.equal(await page.$eval("#template .cm-editor", (e) => getComputedStyle(e).display), "flex");
  // Highlighted by the shared token rules.
  const classes = await page.$$eval("#template [class^=tok-]", (spans) => spans.map((s) => `${s.className}:${s.textContent}`));
  for (const token of ["tok-action:{{", "tok-field:.name", "tok-action:-", "tok-keyword:range", "tok-field:.ports"]) {
    assert.ok(classes.includes(token), `${token} in ${classes}`);
  }
  // Tab indents instead of leaving the pane.
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement.closest("#template") !== null), true);
  assert.equal(await settled(page), "name: web\nport: 80\nport: 443\n  ");
}

async function marksTheError(page) {
  await setPanes(page, "name: {{ .name }}\n" + "x\n".repeat(200) + "items: {{ len .items }}\n", "{}");
  const expected = 'template execute error: template: yml:202:10: executing "yml" at <len .items>: ' +
    "error calling len: len of untyped nil";
  assert.equal(await messageText(page), expected);
  assert.equal(await page.$eval("#template .cm-error-char", (e) => [e.textContent, e.title].join("|")),
               "l|" + expected);
  // Scrolled into view: the mark is inside the pane's visible box.
  const inView = await page.evaluate(() => {
    const mark = document.querySelector("#template .cm-error-char").getBoundingClientRect();
    const pane = document.querySelector("#template .cm-scroller").getBoundingClientRect();
    return mark.top >= pane.top && mark.bottom <= pane.bottom;
  });
  assert.equal(inView, true, "the mark is scrolled into view");
  assert.equal(await page.$eval("#template .cm-error-gutter", (e) => e.textContent), "202");
  // The last good output stays, dimmed, under the message.
  assert.equal(await page.$eval("#output-pane", (e) => e.classList.contains("stale")), true);
  // After multibyte text the column still points at the right character.
  await setPanes(page, "é日: {{ .a.b }}\n", '{"a": 1}');
  assert.equal(await page.$eval("#template .cm-error-char", (e) => e.textContent), ".");
  await setPanes(page, "fine\n", "{}");
  assert.equal(await outputText(page), "fine\n");
  assert.equal(await page.$("#template .cm-error-char"), null);
}

// ---- The command line's bytes ------------------------------------------------------

async function commandLineBytes(page) {
  // An empty Variables pane is no variables.
  assert.equal(await setPanes(page, "a{{ .x }}b\n", ""), "a<no value>b\n");
  assert.equal(await messageText(page), "");
  // The pane is the "vars" member of the piped document.
  await setPanes(page, "x\n", '{"a": 1} "b"');
  assert.equal(await messageText(page), "invalid JSON: invalid character '\"' after object key:value pair");
  await setPanes(page, "x\n", "[1]");
  assert.equal(await messageText(page),
    "invalid JSON: type mismatch: array found for Payload.vars, expected map[string]interface {}");
  // Output that is not UTF-8 is shown byte by byte, with a note.
  assert.equal(await setPanes(page, '{{ slice "é" 0 1 }}!\n', ""), "\\xC3!\n");
  assert.equal(await page.$eval("#output .cm-raw-byte", (e) => e.textContent), "\\xC3");
  assert.match(await messageText(page), /not valid UTF-8/);
  // CR LF line ends: the template and the output carry them.
  await page.select("#line-end", "crlf");
  assert.equal(await setPanes(page, "a: {{ .x }}\nb: 2\n", '{"x":\n 1}'), "a: 1\r\nb: 2\r\n");
  assert.equal(await paneText(page, "templateView"), "a: {{ .x }}\r\nb: 2\r\n");
  await page.select("#line-end", "lf");
  assert.equal(await settled(page), "a: 1\nb: 2\n");
}

// ---- Off the main thread -------------------------------------------------------------

// The median, not the worst, is held to 100 ms: on a machine shared by many
// jobs any one frame may wait for the processor, engine or not.
function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function describe(latencies) {
  return `median ${median(latencies).toFixed(0)} ms, worst ${Math.max(...latencies).toFixed(0)} ms ` +
         `over ${latencies.length} keys`;
}

// The delays between each key pressed and the frame that shows it.
async function keyLatencies(page, pane, count) {
  await page.click(`#${pane} .cm-content`);
  await page.evaluate(() => {
    window.latencies = [];
    if (window.timingKeys) return;
    window.timingKeys = true;
    document.addEventListener("keydown", (event) => {
      const pressed = event.timeStamp;
      requestAnimationFrame(() => setTimeout(() => window.latencies.push(performance.now() - pressed)));
    }, { capture: true });
  });
  for (let i = 0; i < count; ++i) {
    await page.keyboard.press("KeyX");
    await new Promise((resolve) => setTimeout(resolve, 40));
  }
  await page.waitForFunction((n) => window.latencies.length >= n, {}, count);
  return page.evaluate(() => window.latencies);
}

async function staysResponsive(page) {
  const templateLine = "- key: {{ .name }} {{ len .items }}\n";
  const template = templateLine.repeat(Math.ceil((1 << 20) / templateLine.length));
  const item = '{"k": "value value value value", "n": 12345.5, "b": true},';
  const vars = '{"name": "big", "items": [' + item.repeat(Math.ceil((10 << 20) / item.length)) + "1]}";
  const started = Date.now();
  const out = await setPanes(page, template, vars);
  assert.ok(out.startsWith("- key: big "), out.slice(0, 40));
  const renderMs = Date.now() - started;
  for (const pane of ["template", "vars"]) {
    const latencies = await keyLatencies(page, pane, 12);
    console.log(`     ${pane}: key to frame ${describe(latencies)} ` +
                `(1 MB template, 10 MB variables; the first render took ${renderMs} ms)`);
    assert.ok(median(latencies) < 100, `keys took ${latencies} ms to show`);
    await settled(page);
  }
  // Fixed-height panes: the page does not grow with its text.
  const height = await page.evaluate(() => document.documentElement.scrollHeight);
  assert.ok(height < 1600, `the page is ${height} px tall`);
  await setPanes(page, "small\n", "{}");
}

const LONG_LOOP = "{{ range .a }}{{ range $.a }}{{ range $.a }}{{ end }}{{ end }}{{ end }}done\n";
const LONG_VARS = JSON.stringify({ a: Array.from({ length: 2000 }, (_, i) => i) });

async function stops(page) {
  await page.evaluate((t, v) => {
    const p = window.yamlgenPlayground;
    p.setText(p.varsView, v);
    p.setText(p.templateView, t);
  }, LONG_LOOP, LONG_VARS);
  await page.waitForSelector("#stop:not([hidden])", { timeout: 10000 });
  // The page answers while the engine is busy.
  const latencies = await keyLatencies(page, "vars", 5);
  console.log(`     while the engine runs: key to frame ${describe(latencies)}`);
  assert.ok(median(latencies) < 100, `keys took ${latencies} ms while the engine ran`);
  await settled(page);
  const savedHash = await page.evaluate(() => location.hash);
  await page.evaluate((v) => yamlgenPlayground.setText(yamlgenPlayground.varsView, v), LONG_VARS);
  await page.waitForSelector("#stop:not([hidden])", { timeout: 10000 });
  await page.click("#stop");
  await settled(page);
  assert.match(await messageText(page), /^Stopped\. /);
  // The input that was stopped is not saved, and not run again.
  assert.equal(await page.evaluate(() => location.hash), savedHash);
  await new Promise((resolve) => setTimeout(resolve, 2500));
  assert.equal(await page.$eval("#stop", (e) => e.hidden), true);
  assert.equal(await page.evaluate(() => yamlgenPlayground.running()), false);
  // The time limit stops a run by itself.
  await page.$eval("#time-limit", (e) => {
    e.value = "1";
    e.dispatchEvent(new Event("change"));
  });
  await page.evaluate((t) => yamlgenPlayground.setText(yamlgenPlayground.templateView, t), LONG_LOOP + " ");
  await page.waitForFunction(() => /time limit of 1 s/.test(document.getElementById("message").textContent),
                             { timeout: 15000 });
  await page.$eval("#time-limit", (e) => {
    e.value = "30";
    e.dispatchEvent(new Event("change"));
  });
  // A fresh engine renders the next edit.
  assert.equal(await setPanes(page, "after\n", "{}"), "after\n");
}

async function runsOutOfMemory(page) {
  const big = "x".repeat(1 << 20);
  await setPanes(page, "{{ range .a }}{{ range $.a }}{{ $.s }}{{ end }}{{ end }}\n",
                 JSON.stringify({ s: big, a: Array.from({ length: 1000 }, (_, i) => i) }));
  const text = await messageText(page);
  assert.match(text, /^The output needs more memory than this page has/);
  assert.doesNotMatch(text, /ASSERTIONS|compile|-s/);
  assert.equal(await page.evaluate(() => yamlgenPlayground.running()), false);
  assert.equal(await setPanes(page, "fine again\n", ""), "fine again\n");
  // Nesting past the browser's call stack stops the module in the same way.
  await setPanes(page, "{{ " + "(".repeat(5000) + "1" + ")".repeat(5000) + " }}", "");
  assert.match(await messageText(page), /^The template nests deeper than this browser's call stack allows/);
  assert.equal(await setPanes(page, "{{ " + "(".repeat(1000) + "1" + ")".repeat(1000) + " }}\n", ""), "1\n");
}

// ---- Links ---------------------------------------------------------------------------------

async function linksRoundTrip(browser, page) {
  const template = "名前: {{ .who }}\nemoji: 😀 tab:\t{{ .n }} 100%\n";
  const vars = '{"who": "a & b <c> é", "n": 1e6}';
  await page.select("#line-end", "crlf");
  assert.equal(await setPanes(page, template, vars), "名前: a & b <c> é\r\nemoji: 😀 tab:\t1e+06 100%\r\n");
  await page.waitForFunction(() => /^#1,[A-Za-z0-9_-]+$/.test(location.hash));
  const shared = page.url();
  const plain = encodeURIComponent(JSON.stringify({ template, vars }));
  assert.ok(shared.length - page.url().indexOf("#") < plain.length,
            `a link of ${shared.length} characters is not compressed`);
  const again = await openPage(browser, shared);
  assert.equal(await paneText(again, "templateView"), template.replace(/\n/g, "\r\n"));
  assert.equal(await paneText(again, "varsView"), vars);
  assert.equal(await again.$eval("#line-end", (e) => e.value), "crlf");
  assert.equal(await outputText(again), "名前: a & b <c> é\r\nemoji: 😀 tab:\t1e+06 100%\r\n");
  assert.deepEqual(again.problems, []);
  // "Open a shared link" takes any link's fragment.
  await setPanes(again, "other\n", "");
  await again.type("#link-text", "https://example.invalid/playground/" + shared.slice(shared.indexOf("#")));
  await again.click("#open-link button");
  assert.equal(await settled(again), "名前: a & b <c> é\r\nemoji: 😀 tab:\t1e+06 100%\r\n");
  await again.type("#link-text", "#1,damaged");
  await again.click("#open-link button");
  await again.waitForFunction(() => /could not be opened/.test(document.getElementById("link-note").textContent));
  await again.close();
  await page.select("#line-end", "lf");
  await settled(page);
}

async function tooLargeForALink(page) {
  // Text that does not compress: a link to it would pass the browser's limit.
  const noise = await page.evaluate(() => {
    const bytes = new Uint8Array(1 << 21);
    for (let at = 0; at < bytes.length; at += 65536) crypto.getRandomValues(bytes.subarray(at, at + 65536));
    return Array.from(bytes, (b) => String.fromCharCode(0x21 + (b % 90))).join("").replace(/[{}]/g, "x");
  });
  await setPanes(page, noise, "");
  await page.waitForFunction(() => /too large for a link/.test(document.getElementById("link-note").textContent));
  assert.equal(await page.evaluate(() => location.hash), "");
  // The state saved as a file, and opened again.
  const state = await page.evaluate(() => yamlgenPlayground.stateFile());
  const file = path.join(os.tmpdir(), `yamlgen-state-${process.pid}.json`);
  fs.writeFileSync(file, JSON.stringify({ ...JSON.parse(state), template: "from a file {{ .a }}\r\n" }));
  await setPanes(page, "x\n", '{"a": 1}');
  const input = await page.$("#open-state");
  await input.uploadFile(file);
  await page.waitForFunction(() => /^Opened /.test(document.getElementById("link-note").textContent));
  assert.equal(await settled(page), "from a file <no value>\n");
  fs.rmSync(file);
}

// ---- Examples, accessibility, failure -----------------------------------------------------

async function loadsAnExample(page) {
  const chosen = await page.evaluate(() => {
    const index = YAMLGEN_EXAMPLES.findIndex((e) => e.group.includes("Loops") && e.expected !== undefined && !e.expected.startsWith("template "));
    return { index, example: YAMLGEN_EXAMPLES[index] };
  });
  assert.ok(chosen.index >= 0, "an example of range in the menu");
  await page.select("#line-end", "lf");
  // Edited panes: the page asks first, and keeps them when told no.
  await replaceByTyping(page, "template", "my work\n");
  await settled(page);
  page.onDialog = (dialog) => dialog.dismiss();
  await page.select("#examples", String(chosen.index));
  assert.equal(await paneText(page, "templateView"), "my work\n");
  page.onDialog = (dialog) => dialog.accept();
  await page.select("#examples", String(chosen.index));
  page.onDialog = null;
  assert.equal(await settled(page), chosen.example.expected);
  assert.equal(await paneText(page, "templateView"), chosen.example.template);
  assert.equal(await paneText(page, "varsView"), chosen.example.vars);
}

async function accessible(page) {
  // Given through the debugging protocol: the page's policy lets no
  // inline script run.
  await page.evaluate(axeSource);
  for (const scheme of ["light", "dark"]) {
    await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
    // An error on show, so that its marks are checked too.
    await setPanes(page, "a\n{{ .a.b }}\n", '{"a": 1}');
    const result = await page.evaluate(() => axe.run(document, { resultTypes: ["violations"], preload: false }));
    const violations = result.violations.map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target).join(", ")}`);
    assert.deepEqual(violations, [], `axe in ${scheme} mode`);
  }
  const session = await page.createCDPSession();
  await session.send("Emulation.setEmulatedMedia", { features: [{ name: "forced-colors", value: "active" }] });
  assert.equal(await page.evaluate(() => matchMedia("(forced-colors: active)").matches), true);
  const mark = await page.$eval("#template .cm-error-char", (e) => {
    const style = getComputedStyle(e);
    return `${style.outlineStyle} ${style.textDecorationLine}`;
  });
  assert.equal(mark, "solid underline", "the error mark survives forced colours");
  await session.send("Emulation.setEmulatedMedia", { features: [] });
  await session.detach();
  await page.emulateMediaFeatures([]);
  assert.equal(await page.$eval("#message", (e) => [e.getAttribute("aria-live"), e.getAttribute("role")].join()), "polite,");
  // Focus is visible on the editors.
  await page.click("#vars .cm-content");
  assert.notEqual(await page.$eval("#vars .cm-editor", (e) => getComputedStyle(e).outlineStyle), "none");
  await setPanes(page, "x\n", "");
}

async function withoutWebAssembly(browser) {
  const page = await openPage(browser, pageUrl, {
    waitForEngine: false,
    beforeLoad: (p) => p.evaluateOnNewDocument(() => { delete window.WebAssembly; }),
  });
  await page.waitForFunction(() => /WebAssembly/.test(document.getElementById("message").textContent));
  assert.deepEqual(page.problems, []);
  await page.close();
}

// The same folder served over HTTP, as any static server would; its link is
// copied whole.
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
    const origin = `http://127.0.0.1:${server.address().port}`;
    await browser.defaultBrowserContext().overridePermissions(origin, ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
    const page = await openPage(browser, `${origin}/index.html`);
    await typesAndRenders(page);
    assert.equal(await page.$eval("#share", (e) => e.textContent), "Copy link");
    await page.click("#share");
    await page.waitForFunction(() => /^(Copied|Could not)/.test(document.getElementById("link-note").textContent));
    assert.equal(await page.$eval("#link-note", (e) => e.textContent), "Copied the link.");
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.ok(copied.startsWith(origin + "/index.html#1,"), copied.slice(0, 80));
    // The output is copied whole, not the page.
    const shown = await settled(page);
    await page.click("#copy-output");
    await page.waitForFunction(() => /^Copied the output/.test(document.getElementById("link-note").textContent));
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), shown);
    assert.deepEqual(page.problems, []);
    await page.close();
  } finally {
    server.close();
  }
}

async function fromDiskCopiesTheState(page) {
  assert.equal(await page.$eval("#share", (e) => e.textContent), "Copy state");
  await page.click("#share");
  // Headless chromium may refuse a file page the clipboard: the page says so.
  await page.waitForFunction(() => /^(Copied the state|Could not copy the state: .+)/.test(document.getElementById("link-note").textContent));
}

async function main() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "yamlgen-chromium-"));
  const browser = await puppeteer.launch({
    executablePath: browserPath,
    headless: true,
    userDataDir: profile,
    protocolTimeout: 240000,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  const only = process.env.YAMLGEN_BROWSER_ONLY;
  const steps = [
    ["renders as one types; Tab indents", (page) => typesAndRenders(page)],
    ["marks an error's line and column, in view", (page) => marksTheError(page)],
    ["gives the command line's bytes", (page) => commandLineBytes(page)],
    ["answers keys within 100 ms with 1 MB and 10 MB panes", (page) => staysResponsive(page)],
    ["stops a long run, by hand and at the time limit", (page) => stops(page)],
    ["says when the output needs more memory, or stack, than the page has", (page) => runsOutOfMemory(page)],
    ["links round-trip non-ASCII and CR LF text, compressed", (page) => linksRoundTrip(browser, page)],
    ["refuses a link over the limit; a state file opens", (page) => tooLargeForALink(page)],
    ["asks before an example replaces edited panes", (page) => loadsAnExample(page)],
    ["from disk, offers the state alone", (page) => fromDiskCopiesTheState(page)],
    ["has no axe violation, light and dark; marks survive forced colours", (page) => accessible(page)],
  ].filter(([name]) => !only || name.includes(only));
  let failed = 0;
  let passed = 0;
  const check = async (name, work) => {
    try {
      await work();
      ++passed;
      console.log(`ok   ${name}`);
    } catch (error) {
      ++failed;
      console.log(`FAIL ${name}\n${error.stack}`);
    }
  };
  try {
    const page = await openPage(browser, pageUrl);
    for (const [name, step] of steps) await check(name, () => step(page));
    if (!only) {
      await check("makes no request and logs no error", async () => assert.deepEqual(page.problems, []));
      await check("says so without WebAssembly", () => withoutWebAssembly(browser));
      await check("works from a static server and copies its link and output", () => worksFromAServer(browser));
    }
  } finally {
    await browser.close();
    // The browser's helper processes may still be writing as the main one ends.
    fs.rmSync(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed === 0 ? 0 : 1;
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
