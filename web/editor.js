// The page's three panes as CodeMirror editors: the template (highlighted,
// with the engine's error marked at its line and column), the variables and
// the read-only output (bytes that are not UTF-8 marked).
import { Compartment, EditorState, RangeSetBuilder, StateEffect, StateField } from "@codemirror/state";
import {
  Decoration, EditorView, GutterMarker, drawSelection, gutterLineClass, highlightSpecialChars,
  highlightTrailingWhitespace, highlightWhitespace, keymap, lineNumbers,
} from "@codemirror/view";
import { defaultKeymap, history, historyKeymap, indentWithTab } from "@codemirror/commands";
import { bracketMatching, indentUnit } from "@codemirror/language";
import { templateHighlighting } from "./highlight.js";

const whiteSpace = new Compartment();
const highlighting = new Compartment();

// Past this size the template is not highlighted: every edit would have the
// highlighter read on to the end of the text, holding up the keys that follow.
export const HIGHLIGHT_LIMIT = 256 * 1024;

const highlightingBySize = EditorState.transactionExtender.of((transaction) => {
  if (!transaction.docChanged) return null;
  const wanted = transaction.newDoc.length <= HIGHLIGHT_LIMIT;
  const had = transaction.startState.doc.length <= HIGHLIGHT_LIMIT;
  if (wanted === had) return null;
  return { effects: highlighting.reconfigure(wanted ? templateHighlighting() : []) };
});

function whiteSpaceShown(on) {
  return on ? [highlightWhitespace(), highlightTrailingWhitespace()] : [];
}

// ---- The error mark ---------------------------------------------------------

export const setErrorMark = StateEffect.define();

class ErrorGutterMarker extends GutterMarker {
  constructor() {
    super();
    this.elementClass = "cm-error-gutter";
  }
}
const errorGutterMarker = new ErrorGutterMarker();

// { line, at, message } in the document, or null.
const errorMark = StateField.define({
  create: () => null,
  update(mark, transaction) {
    for (const effect of transaction.effects) if (effect.is(setErrorMark)) return effect.value;
    if (mark === null || !transaction.docChanged) return mark;
    // The text changed under the mark: it stays where it was until the
    // next run says where the error is now.
    const at = transaction.changes.mapPos(mark.at);
    const line = transaction.newDoc.lineAt(at);
    const charTo = Math.max(at, Math.min(transaction.changes.mapPos(mark.charTo), line.to));
    return { ...mark, at, charTo, line: line.number, lineFrom: line.from, hasColumn: mark.hasColumn && charTo > at };
  },
  provide: (field) => [
    EditorView.decorations.from(field, (mark) => {
      if (mark === null) return Decoration.none;
      return errorDecorations(mark);
    }),
    gutterLineClass.compute([field, "doc"], (state) => {
      const mark = state.field(field);
      if (mark === null) return new RangeSetBuilder().finish();
      const builder = new RangeSetBuilder();
      builder.add(state.doc.line(mark.line).from, state.doc.line(mark.line).from, errorGutterMarker);
      return builder.finish();
    }),
  ],
});

function errorDecorations(mark) {
  const ranges = [Decoration.line({ class: "cm-error-line" }).range(mark.lineFrom)];
  if (mark.hasColumn) {
    ranges.push(Decoration.mark({ class: "cm-error-char", attributes: { title: mark.message } })
      .range(mark.at, mark.charTo));
  }
  return Decoration.set(ranges, true);
}

// Marks the engine's error at a line (1-based) and a column that counts
// bytes within the line (or no column), and scrolls it into view.
export function markError(view, error) {
  if (error === null) {
    view.dispatch({ effects: setErrorMark.of(null) });
    return;
  }
  const doc = view.state.doc;
  const line = doc.line(Math.min(Math.max(error.line, 1), doc.lines));
  let at = line.from;
  if (error.column !== undefined) {
    const bytes = new TextEncoder().encode(line.text).slice(0, error.column);
    at = line.from + new TextDecoder().decode(bytes).length;
  }
  const charTo = Math.min(at + 1, line.to);
  const mark = {
    line: line.number, lineFrom: line.from, at, charTo, hasColumn: error.column !== undefined && charTo > at,
    message: error.message,
  };
  view.dispatch({
    effects: [setErrorMark.of(mark), EditorView.scrollIntoView(at, { y: "nearest", x: "nearest" })],
  });
}

// ---- Bytes that are not UTF-8, in the output ---------------------------------

const setRawBytes = StateEffect.define();
const rawBytes = StateField.define({
  create: () => Decoration.none,
  update(set, transaction) {
    for (const effect of transaction.effects) if (effect.is(setRawBytes)) return effect.value;
    return set.map(transaction.changes);
  },
  provide: (field) => EditorView.decorations.from(field),
});

// ---- The editors ------------------------------------------------------------

function common(label) {
  return [
    EditorView.contentAttributes.of({ "aria-label": label }),
    highlightSpecialChars(),
    drawSelection(),
    whiteSpace.of(whiteSpaceShown(false)),
  ];
}

export function createInputEditor(parent, { label, template, onChange }) {
  return new EditorView({
    parent,
    state: EditorState.create({
      doc: "",
      extensions: [
        common(label),
        lineNumbers(),
        history(),
        bracketMatching({ brackets: "()[]{}" }),
        indentUnit.of("  "),
        keymap.of([...defaultKeymap, ...historyKeymap, indentWithTab]),
        template ? [highlighting.of(templateHighlighting()), highlightingBySize, errorMark] : [],
        EditorView.updateListener.of((update) => update.docChanged && onChange(update)),
      ],
    }),
  });
}

export function createOutputView(parent, { label }) {
  return new EditorView({
    parent,
    state: EditorState.create({
      doc: "",
      extensions: [
        common(label),
        EditorState.readOnly.of(true),
        // The output's carriage returns stay in its text, shown as marks.
        EditorState.lineSeparator.of("\n"),
        EditorView.contentAttributes.of({ tabindex: "0" }),
        lineNumbers(),
        rawBytes,
      ],
    }),
  });
}

// text: a string; raw: [[from, to], ...] of the bytes shown as \xHH. Only
// what differs from the output shown is replaced: a large output that
// changes in one place is not laid out again whole.
const shownOutput = new WeakMap();
export function setOutput(view, text, raw) {
  const builder = new RangeSetBuilder();
  const mark = Decoration.mark({ class: "cm-raw-byte", attributes: { title: "a byte that is not UTF-8" } });
  for (const [from, to] of raw) builder.add(from, to, mark);
  const old = shownOutput.has(view) ? shownOutput.get(view) : view.state.doc.toString();
  shownOutput.set(view, text);
  let start = 0;
  const shorter = Math.min(old.length, text.length);
  while (start < shorter && old.charCodeAt(start) === text.charCodeAt(start)) ++start;
  let end = 0;
  while (end < shorter - start && old.charCodeAt(old.length - 1 - end) === text.charCodeAt(text.length - 1 - end)) ++end;
  view.dispatch({
    changes: { from: start, to: old.length - end, insert: text.slice(start, text.length - end) },
    effects: setRawBytes.of(builder.finish()),
  });
}

export function setText(view, text) {
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
}

export function showWhiteSpace(views, on) {
  for (const view of views) view.dispatch({ effects: whiteSpace.reconfigure(whiteSpaceShown(on)) });
}
