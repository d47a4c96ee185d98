// Runs the playground's WebAssembly engine, through the npm package's call
// that the page's Worker makes, over the end-to-end cases that only render: a template file, variables piped in as JSON (or none) and the
// expected output or message. Cases about options, lookup, output files or
// the host are left to the command line's own runner; the ones skipped are
// counted.
//
//   node tests/web/same_bytes.js PACKAGE_DIR CASES_DIR [--verbose]
"use strict";

const fs = require("fs");
const path = require("path");
const { pathToFileURL } = require("url");

// ---- Case files (read as latin1, so that one character is one byte) -------

const ESCAPES = { n: "\n", t: "\t", r: "\r", "\\": "\\", '"': '"', 0: "\0" };

function unescape(text) {
  return text.replace(/\\(x([0-9a-fA-F]{2})|.)/g, (_, what, hex) =>
    hex ? String.fromCharCode(parseInt(hex, 16)) : ESCAPES[what]);
}

// Returns [{ name, line, directives: Map(key -> text) }]. Keys are the
// directive with its path or host ("file t.tmpl", "stderr", "status@windows").
function parseCases(text) {
  const lines = text.split("\n");
  const cases = [];
  let current = null;
  for (let i = 0; i < lines.length; ++i) {
    const line = lines[i];
    if (line.startsWith("=== ")) {
      current = { name: line.slice(4), line: i + 1, directives: new Map() };
      cases.push(current);
      continue;
    }
    if (current === null || line === "" || line.startsWith("#")) continue;
    const block = /^(.*?) <<([A-Za-z0-9_]+)((?: (?:esc|nonl))*)$/.exec(line);
    if (block) {
      const body = [];
      for (++i; i < lines.length && lines[i] !== block[2]; ++i) body.push(lines[i] + "\n");
      let value = body.join("");
      if (block[3].includes("esc")) value = unescape(value);
      if (block[3].includes("nonl")) value = value.slice(0, -1);
      current.directives.set(block[1], value);
      continue;
    }
    const colon = /^([^:]+):(?: (.*))?$/.exec(line);
    if (colon) current.directives.set(colon[1], colon[2] === undefined ? "" : colon[2]);
    else current.directives.set(line, "");
  }
  return cases;
}

// ---- What the engine is given for a case ----------------------------------

// Skips white space and one JSON value from `at`; returns where it ends.
function skipValue(doc, at) {
  let depth = 0;
  for (;;) {
    while (/\s/.test(doc[at])) ++at;
    const c = doc[at];
    if (c === '"') {
      for (++at; doc[at] !== '"'; ++at) if (doc[at] === "\\") ++at;
      ++at;
    } else if (c === "{" || c === "[") {
      ++depth;
      ++at;
      continue;
    } else if (c === "}" || c === "]") {
      --depth;
      ++at;
    } else if (c === "," || c === ":") {
      ++at;
      continue;
    } else {
      while (at < doc.length && !/[\s,\]}]/.test(doc[at])) ++at;
    }
    if (depth <= 0) return at;
  }
}

// The members of a top-level object as { name: raw value text }, or null
// when the document is something else or repeats a member.
function topMembers(doc) {
  let at = 0;
  while (/\s/.test(doc[at])) ++at;
  if (doc[at] !== "{") return null;
  const members = {};
  for (++at; ; ) {
    while (/[\s,]/.test(doc[at])) ++at;
    if (doc[at] === "}") return /^\s*$/.test(doc.slice(at + 1)) ? members : null;
    if (doc[at] !== '"') return null;
    const nameEnd = skipValue(doc, at);
    const name = JSON.parse(doc.slice(at, nameEnd));
    at = doc.indexOf(":", nameEnd) + 1;
    const valueEnd = skipValue(doc, at);
    if (name in members) return null;
    members[name] = doc.slice(at, valueEnd).trim();
    at = valueEnd;
  }
}

// -vars text whose pieces are plain key=value pairs: the same variables as a
// JSON object of strings. Anything that the option grammar would trim,
// skip or merge stays with the command line's runner.
function simpleVarsAsJson(text) {
  const object = {};
  for (const piece of text.split(",")) {
    if (!/^[\x21-\x7e]+$/.test(piece) || !/^[^=]+=/.test(piece)) return null;
    const eq = piece.indexOf("=");
    if (piece.slice(0, eq) in object) return null;
    object[piece.slice(0, eq)] = piece.slice(eq + 1);
  }
  return JSON.stringify(object);
}

function splitArgs(text) {
  const args = [];
  const re = /'([^']*)'|"([^"\\]*)"|(\S+)/g;
  for (let m; (m = re.exec(text)); ) args.push(m[1] ?? m[2] ?? m[3]);
  return args;
}

const ONLY_COMMAND_LINE = ["program", "cwd", "argv0", "skip", "stdin: empty"];

// Returns { template, vars } (latin1 strings) or a reason to skip.
function engineInput(c) {
  const d = c.directives;
  const keys = [...d.keys()];
  const files = keys.filter((k) => k.startsWith("file "));
  if (keys.some((k) => /^(dir|expect-file|expect-no-file|program|cwd|argv0|skip)\b/.test(k))) {
    return "uses the file system or the command line";
  }
  const expected = ["stdout", "stderr"].map((k) => d.get(k) ?? "").join("");
  if (expected.includes("{TMP}") || expected.includes("{EXEDIR}")) return "shows a path";
  if (files.length > 1) return "has several files";
  const templateFile = files.length ? files[0].slice(5) : null;
  const template = templateFile === null ? "" : d.get(files[0]);

  if (d.has("stdin") && d.get("stdin") !== "console") {
    const doc = d.get("stdin");
    if (d.get("stdin") === "empty") return "uses an empty standard input";
    const stderr = d.get("stderr") ?? "";
    // The engine reads the Variables pane as the "vars" member of such a
    // document, so a syntax error can be given to it only inside that member.
    if (stderr.startsWith("invalid JSON: ") && !stderr.startsWith("invalid JSON: type mismatch")) {
      const member = /^\s*\{\s*"template_file"\s*:\s*"[^"\\]*"\s*,\s*"vars"\s*:([\s\S]*)\}\s*$/.exec(doc);
      return member ? { template, vars: member[1] } : "has a syntax error outside its vars member";
    }
    const members = topMembers(doc);
    if (members === null) return "has a document the engine's call does not take";
    const names = Object.keys(members).filter((n) => n !== "vars");
    // A mismatch in "vars" is reported before the template is looked for.
    const varsMismatch = stderr.startsWith("invalid JSON: ") && names.length === 0 && "vars" in members;
    if (varsMismatch) return { template: "", vars: members.vars };
    if (names.length !== 1 || names[0] !== "template_file") return "names the template otherwise";
    if (JSON.parse(members.template_file) !== templateFile) return "names another file";
    return { template, vars: members.vars ?? "null" };
  }
  const args = splitArgs(d.get("args") ?? "");
  if (args[0] !== "-template-file" || args[1] !== templateFile) return "uses the command line";
  if (args.length === 2) return { template, vars: "{}" };
  if (args.length === 4 && args[2] === "-vars") {
    const vars = simpleVarsAsJson(args[3]);
    if (vars !== null) return { template, vars };
  }
  return "uses the command line";
}

// ---- Running ---------------------------------------------------------------

// The browser gives the module about a megabyte of call stack, where the
// command line has gigabytes: nesting this deep stops the module (the page
// says so and starts a fresh one) before the depth limit's message.
const STACK_LIMITED = new Set([
  "exec/templates.case: a template that calls itself stops at the depth limit",
  "parse/pipelines.case: 10001 nested parentheses",
  "parse/pipelines.case: 10000 nested parentheses",
]);

function expectedOutcome(c) {
  const d = c.directives;
  return {
    status: Number(d.get("status") ?? "0"),
    stdout: d.get("stdout") ?? "",
    stderr: d.get("stderr") ?? "",
  };
}

function caseFiles(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) return caseFiles(full);
    return entry.name.endsWith(".case") ? [full] : [];
  }).sort();
}

async function main() {
  const [packageDir, casesDir] = process.argv.slice(2);
  const verbose = process.argv.includes("--verbose");
  const { load } = await import(pathToFileURL(path.resolve(packageDir, "node.mjs")).href);
  let engine = await load();
  let passed = 0;
  let failed = 0;
  let skipped = 0;
  let limited = 0;
  for (const file of caseFiles(casesDir)) {
    for (const c of parseCases(fs.readFileSync(file, "latin1"))) {
      const where = `${path.relative(casesDir, file)}:${c.line}: ${c.name}`;
      const input = engineInput(c);
      if (typeof input === "string") {
        ++skipped;
        if (verbose) console.log(`skip ${where} (${input})`);
        continue;
      }
      const want = expectedOutcome(c);
      let got;
      try {
        const result = engine.render(Buffer.from(input.template, "latin1"), Buffer.from(input.vars, "latin1"));
        got = { status: result.status, bytes: result.status === 0 ? result.output : result.messageBytes };
      } catch (stopped) {
        // A module that stopped midway cannot be trusted afterwards.
        got = { status: "stopped", bytes: Buffer.from(String(stopped)) };
        engine = await load();
      }
      const text = Buffer.from(got.bytes).toString("latin1");
      const wantText = want.status === 0 ? want.stdout : want.stderr;
      const other = want.status === 0 ? want.stderr : want.stdout;
      if (got.status === want.status && text === wantText && other === "") {
        ++passed;
        continue;
      }
      const stackLimited = STACK_LIMITED.has(`${path.relative(casesDir, file)}: ${c.name}`);
      if (stackLimited && got.status === "stopped" && /Maximum call stack size exceeded/.test(text)) {
        ++limited;
        if (verbose) console.log(`limit ${where}: ${JSON.stringify(text)}`);
        continue;
      }
      ++failed;
      console.log(`FAIL ${where}`);
      console.log(`  expected status ${want.status}: ${JSON.stringify(wantText)}`);
      console.log(`  got      status ${got.status}: ${JSON.stringify(text)}`);
    }
  }
  console.log(`${passed} passed, ${failed} failed, ${skipped} skipped, ` +
              `${limited} out of the browser's stack (as expected)`);
  // Exit at once: once seen on a loaded machine, node finished every case
  // and then waited at its natural exit for minutes.
  process.exit(failed === 0 && passed > 0 ? 0 : 1);
}

main();
