// The template pane's highlighting: the template language's token rules,
// shared with the editors' grammar, as a CodeMirror stream language. This
// module is the one place the page takes those rules from.
//
// Until the shared rules are in the tree, only what no rule set can disagree
// on is told apart: the action delimiters with their trim markers, comments,
// and the text outside actions.
import { StreamLanguage, HighlightStyle, syntaxHighlighting } from "@codemirror/language";
import { tags } from "@lezer/highlight";

const templateTokens = {
  name: "yamlgen-template",
  startState: () => ({ inAction: false, inComment: false }),
  token(stream, state) {
    if (state.inComment) {
      if (stream.skipTo("*/")) {
        stream.next();
        stream.next();
        state.inComment = false;
      } else {
        stream.skipToEnd();
      }
      return "comment";
    }
    if (!state.inAction) {
      if (stream.match(/^\{\{-? ?\/\*/, false)) {
        stream.match(/^\{\{-?/);
        state.inAction = true;
        return "meta";
      }
      if (stream.match(/^\{\{-?/)) {
        state.inAction = true;
        return "meta";
      }
      if (!stream.skipTo("{{")) stream.skipToEnd();
      return null;
    }
    if (stream.match(/^ ?-?\}\}/)) {
      state.inAction = false;
      return "meta";
    }
    if (stream.match(/^ ?\/\*/)) {
      state.inComment = true;
      return "comment";
    }
    if (stream.match(/^"(?:[^"\\]|\\.)*"?/) || stream.match(/^`[^`]*`?/)) return "string";
    stream.next();
    stream.eatWhile(/[^{}"`\s-]/);
    return null;
  },
};

const style = HighlightStyle.define([
  { tag: tags.meta, class: "tok-action" },
  { tag: tags.comment, class: "tok-comment" },
  { tag: tags.string, class: "tok-string" },
  { tag: tags.keyword, class: "tok-keyword" },
  { tag: tags.number, class: "tok-number" },
  { tag: [tags.variableName, tags.special(tags.variableName)], class: "tok-variable" },
  { tag: tags.propertyName, class: "tok-field" },
  { tag: tags.function(tags.variableName), class: "tok-function" },
]);

export function templateHighlighting() {
  return [StreamLanguage.define(templateTokens), syntaxHighlighting(style)];
}
