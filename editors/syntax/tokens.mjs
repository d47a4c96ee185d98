// The template language's token rules, written once: the TextMate grammar is
// generated from them (build-grammar.mjs), and editors that tokenize in
// JavaScript (the playground, the language server) use nextToken below.
//
// Each pattern is written in the common part of JavaScript's regular
// expressions (with the "u" flag) and Oniguruma's, so that both read it alike.

/** The eleven keywords, less nil (a constant here). */
export const KEYWORDS = ["if", "else", "end", "range", "with", "define", "template", "block", "break", "continue"];

/** Words that are values. */
export const CONSTANTS = ["nil", "true", "false"];

const ORDER = "`true` when X is less than, at most, greater than, at least Y";

/** The nineteen built-in functions, with the guide's usage and summary. */
export const BUILTINS = [
  { name: "and", usage: "and X Y...", summary: "the first of its arguments that is false, or the last one" },
  { name: "or", usage: "or X Y...", summary: "the first of its arguments that is true, or the last one" },
  { name: "not", usage: "not X", summary: "`true` when X is false, else `false`" },
  { name: "len", usage: "len X", summary: "the length of a string (in bytes), a list or a map" },
  {
    name: "index",
    usage: "index X K...",
    summary:
      "the element of list X at position K, the value of map X at key K, or the byte of string X at K; more keys go deeper",
  },
  {
    name: "slice",
    usage: "slice X I J",
    summary: "the part of a string or list from I up to (not including) J; I and J may be left out",
  },
  { name: "eq", usage: "eq X Y...", summary: "`true` when X equals any of the Ys" },
  { name: "ne", usage: "ne X Y", summary: "`true` when X does not equal Y" },
  { name: "lt", usage: "lt X Y", summary: ORDER },
  { name: "le", usage: "le X Y", summary: ORDER },
  { name: "gt", usage: "gt X Y", summary: ORDER },
  { name: "ge", usage: "ge X Y", summary: ORDER },
  {
    name: "print",
    usage: "print X...",
    summary: "the arguments in their usual form, with a space between two arguments when neither is a string",
  },
  {
    name: "println",
    usage: "println X...",
    summary: "the arguments with a space between each two, and a line break at the end",
  },
  {
    name: "printf",
    usage: "printf FORMAT X...",
    summary: "the arguments laid out by the format (see [printf formats](#printf-formats))",
  },
  { name: "html", usage: "html X...", summary: "the text with `<`, `>`, `&`, `'` and `\"` escaped for HTML" },
  { name: "js", usage: "js X...", summary: "the text escaped for a JavaScript string" },
  { name: "urlquery", usage: "urlquery X...", summary: "the text escaped for a URL query" },
  {
    name: "call",
    usage: "call F X...",
    summary: "calls a function value; the variables can never hold one, so it always fails",
  },
];

// Characters: the four white-space characters, and word characters
// (Unicode letters and decimal digits, and "_").
const SPACE = "[ \\t\\r\\n]";
const WORD = "[\\p{L}\\p{Nd}_]";
const WORD_END = `(?!${WORD})`;
const words = (list) => `(?:${list.join("|")})${WORD_END}`;

// A number's digits as the scanner takes them (it decides only where a
// number ends; the parser rejects what is not a valid number).
const MANTISSA =
  "(?:0[xX][0-9a-fA-F_]*(?:\\.[0-9a-fA-F_]*)?(?:[pP][+-]?[0-9_]+)?" +
  "|0[oO][0-7_]*(?:\\.[0-7_]*)?|0[bB][01_]*(?:\\.[01_]*)?" +
  "|(?:[0-9][0-9_]*(?:\\.[0-9_]*)?|\\.[0-9][0-9_]*)(?:[eE][+-]?[0-9_]+)?)";
const NUMBER = `[+-]?${MANTISSA}i?(?:[+-]${MANTISSA}i)?`;

/**
 * The delimiters. A left trim marker is "-" and one white-space character
 * after "{{"; a right one is a white-space character and "-" before "}}".
 * At the end of a line the line feed is the white space.
 */
export const DELIMITERS = {
  open: "\\{\\{",
  trimOpen: `-(?=${SPACE}|$)`,
  close: "\\}\\}",
  trimClose: `(?:(?<=${SPACE})|^)-(?=\\}\\})`,
  commentOpen: `\\{\\{(?:-${SPACE})?/\\*`,
  commentClose: `\\*/(?:${SPACE}-)?\\}\\}`,
};

/**
 * The tokens inside an action, in the order they are tried at a position.
 * `type` names the token for JavaScript editors; `scope` is its TextMate
 * scope. Raw strings may span lines (begin and end); the rest are one match.
 */
export const ACTION_RULES = [
  { type: "space", match: `${SPACE}+`, scope: null },
  { type: "string", match: '"(?:[^"\\\\\\n]|\\\\.)*"', scope: "string.quoted.double.yamlgen" },
  { type: "rawString", begin: "`", end: "`", scope: "string.quoted.raw.yamlgen" },
  { type: "char", match: "'(?:[^'\\\\\\n]|\\\\.)*'", scope: "constant.character.yamlgen" },
  { type: "declare", match: ":=", scope: "keyword.operator.declaration.yamlgen" },
  { type: "assign", match: "=", scope: "keyword.operator.assignment.yamlgen" },
  { type: "pipe", match: "\\|", scope: "keyword.operator.pipe.yamlgen" },
  { type: "paren", match: "[()]", scope: "punctuation.section.parens.yamlgen" },
  { type: "comma", match: ",", scope: "punctuation.separator.comma.yamlgen" },
  { type: "variable", match: `\\$${WORD}*`, scope: "variable.other.yamlgen" },
  { type: "field", match: `\\.(?![0-9])${WORD}+`, scope: "variable.other.member.yamlgen" },
  { type: "number", match: NUMBER, scope: "constant.numeric.yamlgen" },
  { type: "dot", match: "\\.", scope: "variable.language.dot.yamlgen" },
  { type: "keyword", match: words(KEYWORDS), scope: "keyword.control.yamlgen" },
  { type: "constant", match: words(CONSTANTS), scope: "constant.language.yamlgen" },
  { type: "builtin", match: words(BUILTINS.map((b) => b.name)), scope: "support.function.builtin.yamlgen" },
  { type: "function", match: `[\\p{L}_]${WORD}*`, scope: "variable.function.yamlgen" },
  // Anything else is a character the parser rejects.
  { type: "invalid", match: "[^ \\t\\r\\n]", scope: "invalid.illegal.character.yamlgen" },
];

/** Scopes of what lies outside the rules above. */
export const SCOPES = {
  action: "meta.embedded.action.yamlgen",
  open: "punctuation.section.embedded.begin.yamlgen",
  close: "punctuation.section.embedded.end.yamlgen",
  trim: "keyword.operator.trim.yamlgen",
  comment: "comment.block.yamlgen",
  commentDelimiter: "punctuation.definition.comment.yamlgen",
};

/** The grammar's language: file suffixes and scope. */
export const LANGUAGE = { id: "yamlgen", scopeName: "source.yaml.yamlgen", fileTypes: ["yaml.tmpl", "tmpl"] };

// ---- The same rules, one token at a time, for JavaScript editors ----------

const sticky = (source) => new RegExp(source, "uy");
const OPEN = sticky(DELIMITERS.open);
const TRIM_OPEN = sticky(DELIMITERS.trimOpen);
const CLOSE = sticky(DELIMITERS.close);
const TRIM_CLOSE = sticky(DELIMITERS.trimClose);
const COMMENT_OPEN = sticky(DELIMITERS.commentOpen);
const COMMENT_CLOSE = new RegExp(DELIMITERS.commentClose, "ug");
const RULES = ACTION_RULES.map((rule) => ({ ...rule, regexp: sticky(rule.match ?? rule.begin) }));

/** The state at the start of a template. */
export function startState() {
  return { inside: "text", afterOpen: false };
}

export function copyState(state) {
  return { ...state };
}

function matchAt(regexp, line, pos) {
  regexp.lastIndex = pos;
  const found = regexp.exec(line);
  return found ? pos + found[0].length : -1;
}

/**
 * The token that starts at `pos` of `line` (a line without its line feed):
 * `{ end, type }`, end > pos, and `state` updated for what follows. Types:
 * "text" (outside actions), "open", "close", "trim", "comment", and the
 * types of ACTION_RULES.
 */
export function nextToken(line, pos, state) {
  switch (state.inside) {
    case "comment": {
      COMMENT_CLOSE.lastIndex = pos;
      const found = COMMENT_CLOSE.exec(line);
      if (!found) return { end: line.length, type: "comment" };
      state.inside = "text";
      return { end: found.index + found[0].length, type: "comment" };
    }
    case "rawString": {
      const close = line.indexOf("`", pos);
      if (close < 0) return { end: line.length, type: "rawString" };
      state.inside = "action";
      return { end: close + 1, type: "rawString" };
    }
    case "action":
      return actionToken(line, pos, state);
    default: {
      let end = matchAt(COMMENT_OPEN, line, pos);
      if (end >= 0) {
        state.inside = "comment";
        const close = nextToken(line, end, state);
        return { end: close.end, type: "comment" };
      }
      end = matchAt(OPEN, line, pos);
      if (end >= 0) {
        state.inside = "action";
        state.afterOpen = true;
        return { end, type: "open" };
      }
      const next = line.indexOf("{{", pos);
      return { end: next < 0 ? line.length : next, type: "text" };
    }
  }
}

function actionToken(line, pos, state) {
  const afterOpen = state.afterOpen;
  state.afterOpen = false;
  let end = afterOpen ? matchAt(TRIM_OPEN, line, pos) : -1;
  if (end >= 0) return { end, type: "trim" };
  end = matchAt(TRIM_CLOSE, line, pos);
  if (end >= 0) return { end, type: "trim" };
  end = matchAt(CLOSE, line, pos);
  if (end >= 0) {
    state.inside = "text";
    return { end, type: "close" };
  }
  for (const rule of RULES) {
    end = matchAt(rule.regexp, line, pos);
    if (end < 0) continue;
    if (rule.begin !== undefined) {
      state.inside = "rawString";
      const close = line.indexOf("`", end);
      if (close < 0) return { end: line.length, type: rule.type };
      state.inside = "action";
      return { end: close + 1, type: rule.type };
    }
    return { end, type: rule.type };
  }
  return { end: pos + 1, type: "invalid" };
}

/** A whole line's tokens: [{ from, to, type }]; `state` carries over lines. */
export function tokenizeLine(line, state) {
  const tokens = [];
  for (let pos = 0; pos < line.length; ) {
    const { end, type } = nextToken(line, pos, state);
    tokens.push({ from: pos, to: end, type });
    pos = end;
  }
  return tokens;
}
