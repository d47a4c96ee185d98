// Writes the TextMate grammar for template files from the token rules of
// tokens.mjs: YAML outside actions (the editor's own YAML grammar, included
// by scope), the template language inside. Actions are also injected into
// every YAML scope, since a template's actions may stand anywhere, inside a
// YAML string or comment too.
//
//   node build-grammar.mjs            writes yamlgen.tmLanguage.json
//   node build-grammar.mjs --check    fails if the committed file differs
import { readFileSync, writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

import { ACTION_RULES, DELIMITERS, LANGUAGE, SCOPES } from "./tokens.mjs";

export function grammar() {
  const rules = ACTION_RULES.filter((rule) => rule.scope !== null).map((rule) =>
    rule.begin === undefined
      ? { name: rule.scope, match: rule.match }
      : { name: rule.scope, begin: rule.begin, end: rule.end },
  );
  const both = [{ include: "#comment" }, { include: "#action" }];
  return {
    $comment: "Generated from tokens.mjs by build-grammar.mjs; do not edit.",
    name: "yamlgen template",
    scopeName: LANGUAGE.scopeName,
    fileTypes: LANGUAGE.fileTypes,
    patterns: [...both, { include: "source.yaml" }],
    injections: {
      [`L:${LANGUAGE.scopeName} -${SCOPES.comment} -${SCOPES.action}`]: { patterns: both },
    },
    repository: {
      comment: {
        name: SCOPES.comment,
        begin: DELIMITERS.commentOpen,
        end: DELIMITERS.commentClose,
        beginCaptures: { 0: { name: SCOPES.commentDelimiter } },
        endCaptures: { 0: { name: SCOPES.commentDelimiter } },
      },
      action: {
        name: SCOPES.action,
        begin: `(${DELIMITERS.open})(${DELIMITERS.trimOpen})?`,
        beginCaptures: { 1: { name: SCOPES.open }, 2: { name: SCOPES.trim } },
        end: `(${DELIMITERS.trimClose})?(${DELIMITERS.close})`,
        endCaptures: { 1: { name: SCOPES.trim }, 2: { name: SCOPES.close } },
        patterns: rules,
      },
    },
  };
}

export const GRAMMAR_FILE = fileURLToPath(new URL("./yamlgen.tmLanguage.json", import.meta.url));

export function grammarText() {
  return JSON.stringify(grammar(), null, 2) + "\n";
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  if (process.argv.includes("--check")) {
    if (readFileSync(GRAMMAR_FILE, "utf8") !== grammarText()) {
      console.error("yamlgen.tmLanguage.json is not what build-grammar.mjs writes: run it");
      process.exit(1);
    }
  } else {
    writeFileSync(GRAMMAR_FILE, grammarText());
  }
}
