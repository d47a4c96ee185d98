// The template pane's highlighting: the template language's token rules,
// written once for the editors' grammar and this page, as a CodeMirror
// stream language.
import { HighlightStyle, StreamLanguage, syntaxHighlighting } from "@codemirror/language";
import { tags } from "@lezer/highlight";
import { copyState, nextToken, startState } from "../editors/syntax/tokens.mjs";

// The rules' token types as highlighting tags. Text outside actions (the
// YAML) and white space are left plain.
const TAGS = {
  open: tags.meta,
  close: tags.meta,
  trim: tags.modifier,
  comment: tags.comment,
  string: tags.string,
  rawString: tags.string,
  char: tags.character,
  declare: tags.definitionOperator,
  assign: tags.operator,
  pipe: tags.operator,
  paren: tags.paren,
  comma: tags.separator,
  variable: tags.variableName,
  field: tags.propertyName,
  number: tags.number,
  dot: tags.self,
  keyword: tags.keyword,
  constant: tags.atom,
  builtin: tags.standard(tags.function(tags.variableName)),
  function: tags.function(tags.variableName),
  invalid: tags.invalid,
};

const templateTokens = StreamLanguage.define({
  name: "yamlgen-template",
  startState,
  copyState,
  token(stream, state) {
    const { end, type } = nextToken(stream.string, stream.pos, state);
    stream.pos = Math.max(end, stream.pos + 1);
    return type in TAGS ? type : null;
  },
  tokenTable: TAGS,
});

const style = HighlightStyle.define([
  { tag: [tags.meta, tags.modifier], class: "tok-action" },
  { tag: tags.comment, class: "tok-comment" },
  { tag: [tags.string, tags.character], class: "tok-string" },
  { tag: [tags.keyword, tags.operator, tags.definitionOperator], class: "tok-keyword" },
  { tag: [tags.number, tags.atom], class: "tok-number" },
  { tag: tags.variableName, class: "tok-variable" },
  { tag: [tags.propertyName, tags.self], class: "tok-field" },
  { tag: [tags.function(tags.variableName), tags.standard(tags.function(tags.variableName))], class: "tok-function" },
  { tag: tags.invalid, class: "tok-invalid" },
]);

export function templateHighlighting() {
  return [templateTokens, syntaxHighlighting(style)];
}
