// The token rules' lists against the guide and the engine's sources, so that
// a function or keyword added there is not forgotten here.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";

import { BUILTINS, CONSTANTS, KEYWORDS } from "../tokens.mjs";

const source = (file) => readFileSync(new URL(`../../../${file}`, import.meta.url), "utf8");

test("the built-in functions are the engine's nineteen, with the guide's usage and text", () => {
  const engine = [...source("src/template/builtins.cpp").matchAll(/\{Builtin::\w+, "(\w+)"/g)].map((m) => m[1]);
  assert.equal(engine.length, 19);
  assert.deepEqual(BUILTINS.map((b) => b.name).sort(), engine.sort());

  const guide = source("docs/templates.md");
  const table = guide.slice(guide.indexOf("| Function | Result |"), guide.indexOf("### Defaults with or"));
  const rows = table.split("\n").filter((line) => line.startsWith("| `"));
  const fromGuide = new Map();
  for (const row of rows) {
    const [, usages, summary] = /^\| (.*?) \| (.*) \|$/.exec(row);
    for (const [, usage] of usages.matchAll(/`([^`]+)`/g)) fromGuide.set(usage.split(" ")[0], { usage, summary });
  }
  for (const builtin of BUILTINS) {
    assert.deepEqual({ usage: builtin.usage, summary: builtin.summary }, fromGuide.get(builtin.name), builtin.name);
  }
});

test("the keywords are the scanner's, nil being a constant here", () => {
  const scanner = source("src/template/lexical.cpp") + source("src/template/scanner.cpp") + source("src/template/token.cpp");
  for (const word of [...KEYWORDS, ...CONSTANTS]) assert.match(scanner, new RegExp(`"${word}"`), word);
  assert.equal(KEYWORDS.length + 1, 11);
});
