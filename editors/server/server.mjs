// The language server for yamlgen templates, over stdio: the engine's own
// parse errors as the user types (debounced) and, with a variables file, its
// execution errors too, each with the program's exact message; completion of
// keywords, built-in functions and the variables' field names; the guide's
// text on hover over a built-in function.
//
// The variables file is the JSON object the command line reads as "vars":
// the setting yamlgen.variablesFile, or else a .json beside the template with
// its name less ".tmpl" (deploy.yaml.tmpl: deploy.yaml.json, then deploy.json).
import { readFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { TextDocument } from "vscode-languageserver-textdocument";
import {
  CompletionItemKind,
  DiagnosticSeverity,
  MarkupKind,
  StreamMessageReader,
  StreamMessageWriter,
  TextDocumentSyncKind,
  TextDocuments,
  createConnection,
} from "vscode-languageserver/node.js";
import { load } from "yamlgen";

import { BUILTINS, CONSTANTS, KEYWORDS, nextToken, startState } from "../syntax/tokens.mjs";

const connection = createConnection(new StreamMessageReader(process.stdin), new StreamMessageWriter(process.stdout));
const documents = new TextDocuments(TextDocument);

const settings = { variablesFile: "", debounceMs: 250 };
let workspaceRoot = null;
let engine = null;

async function currentEngine() {
  if (engine === null || engine.stopped) engine = await load();
  return engine;
}

function applySettings(given) {
  if (!given || typeof given !== "object") return;
  if (typeof given.variablesFile === "string") settings.variablesFile = given.variablesFile;
  if (Number.isFinite(given.debounceMs) && given.debounceMs >= 0) settings.debounceMs = given.debounceMs;
}

connection.onInitialize((params) => {
  if (params.rootUri) workspaceRoot = fileURLToPath(params.rootUri);
  applySettings(params.initializationOptions);
  return {
    capabilities: {
      textDocumentSync: TextDocumentSyncKind.Incremental,
      completionProvider: { triggerCharacters: [".", "$", " ", "("] },
      hoverProvider: true,
    },
    serverInfo: { name: "yamlgen" },
  };
});

connection.onDidChangeConfiguration((change) => {
  applySettings(change.settings && change.settings.yamlgen);
  for (const document of documents.all()) schedule(document);
});

// ---- The variables file ----------------------------------------------------

function filePath(uri) {
  return uri.startsWith("file:") ? fileURLToPath(uri) : null;
}

function variablesCandidates(uri) {
  if (settings.variablesFile) {
    const base = workspaceRoot ?? (filePath(uri) ? path.dirname(filePath(uri)) : process.cwd());
    return [path.resolve(base, settings.variablesFile)];
  }
  const file = filePath(uri);
  if (!file) return [];
  const dir = path.dirname(file);
  const name = path.basename(file).replace(/\.tmpl$/, "");
  const first = name.split(".")[0];
  return [...new Set([path.join(dir, `${name}.json`), path.join(dir, `${first}.json`)])].filter((p) => p !== file);
}

// The variables document's bytes, or null when there is none.
async function readVariables(uri) {
  for (const candidate of variablesCandidates(uri)) {
    try {
      return { file: candidate, bytes: new Uint8Array(await readFile(candidate)) };
    } catch {
      // Not there: try the next name.
    }
  }
  return null;
}

// ---- Diagnostics -----------------------------------------------------------

const pending = new Map();

function schedule(document) {
  clearTimeout(pending.get(document.uri));
  pending.set(
    document.uri,
    setTimeout(() => {
      pending.delete(document.uri);
      validate(document.uri).catch((failure) => connection.console.error(String(failure)));
    }, settings.debounceMs),
  );
}

// The range of a whole line, less its leading white space.
function lineRange(document, line) {
  const text = document.getText({ start: { line, character: 0 }, end: { line: line + 1, character: 0 } });
  const content = text.replace(/\r?\n$/, "");
  const start = content.length - content.trimStart().length;
  return { start: { line, character: start }, end: { line, character: content.length } };
}

// The range of the token at a line and column: what the message points at.
function tokenRange(document, line, character) {
  const text = document.getText({ start: { line, character: 0 }, end: { line: line + 1, character: 0 } });
  const content = text.replace(/\r?\n$/, "");
  const state = startState();
  state.inside = "action";
  const { end } = nextToken(content, character, state);
  return { start: { line, character }, end: { line, character: Math.max(end, character + 1) } };
}

function diagnostic(document, message, position) {
  let range;
  if (position && position.line !== null && position.line >= 1) {
    const line = Math.min(position.line - 1, document.lineCount - 1);
    range = position.column !== undefined ? tokenRange(document, line, position.column) : lineRange(document, line);
  } else {
    range = { start: { line: 0, character: 0 }, end: { line: 0, character: 0 } };
  }
  return { range, severity: DiagnosticSeverity.Error, source: "yamlgen", message };
}

async function validate(uri) {
  const document = documents.get(uri);
  if (!document) return;
  const version = document.version;
  const text = document.getText();
  const yamlgen = await currentEngine();
  const diagnostics = [];
  const parsed = yamlgen.check(text);
  if (parsed.status !== 0) {
    for (const error of parsed.errors) diagnostics.push(diagnostic(document, error.message, error));
  } else {
    const variables = await readVariables(uri);
    if (variables) {
      try {
        const rendered = yamlgen.render(text, variables.bytes);
        if (rendered.status !== 0) {
          diagnostics.push(diagnostic(document, rendered.message.replace(/\n$/, ""), rendered.position));
        }
      } catch (stopped) {
        diagnostics.push(diagnostic(document, stopped.message, null));
      }
    }
  }
  // A newer version is on its way: its own run will report.
  if (documents.get(uri)?.version !== version) return;
  connection.sendDiagnostics({ uri, version, diagnostics });
}

documents.onDidOpen((event) => schedule(event.document));
documents.onDidChangeContent((event) => schedule(event.document));
documents.onDidSave((event) => schedule(event.document));
documents.onDidClose((event) => {
  clearTimeout(pending.get(event.document.uri));
  pending.delete(event.document.uri);
  connection.sendDiagnostics({ uri: event.document.uri, diagnostics: [] });
});

// ---- Completion and hover ---------------------------------------------------

const WORD = /[\p{L}\p{Nd}_]/u;

// Whether the position is inside an action, by the token rules.
function insideAction(document, position) {
  const state = startState();
  const lines = document.getText({ start: { line: 0, character: 0 }, end: position }).split(/\n/);
  lines.forEach((line, index) => {
    const text = index === lines.length - 1 ? line : line.replace(/\r$/, "");
    for (let at = 0; at < text.length; ) at = nextToken(text, at, state).end;
  });
  return state.inside === "action";
}

function builtinDocumentation(builtin) {
  return { kind: MarkupKind.Markdown, value: `\`${builtin.usage}\`\n\n${builtin.summary}` };
}

// The members of the object the field chain before the cursor reaches in the
// variables, or those of the whole document when the chain leads nowhere.
function fieldNames(vars, chain) {
  if (vars === null || typeof vars !== "object" || Array.isArray(vars)) return [];
  let at = vars;
  for (const name of chain) {
    if (at === null || typeof at !== "object" || Array.isArray(at) || !(name in at)) return Object.keys(vars);
    at = at[name];
  }
  return at !== null && typeof at === "object" && !Array.isArray(at) ? Object.keys(at) : [];
}

connection.onCompletion(async ({ textDocument, position }) => {
  const document = documents.get(textDocument.uri);
  if (!document || !insideAction(document, position)) return [];
  const before = document.getText({ start: { line: position.line, character: 0 }, end: position });
  const field = /((?:\.[\p{L}\p{Nd}_]+)*)\.([\p{L}\p{Nd}_]*)$/u.exec(before);
  if (field && (field.index === 0 || !WORD.test(before[field.index - 1]))) {
    const variables = await readVariables(textDocument.uri);
    if (!variables) return [];
    let vars;
    try {
      vars = JSON.parse(new TextDecoder().decode(variables.bytes));
    } catch {
      return [];
    }
    const chain = field[1].split(".").filter(Boolean);
    return fieldNames(vars, chain).map((name) => ({ label: name, kind: CompletionItemKind.Field }));
  }
  return [
    ...KEYWORDS.map((label) => ({ label, kind: CompletionItemKind.Keyword })),
    ...CONSTANTS.map((label) => ({ label, kind: CompletionItemKind.Constant })),
    ...BUILTINS.map((builtin) => ({
      label: builtin.name,
      kind: CompletionItemKind.Function,
      detail: builtin.usage,
      documentation: builtinDocumentation(builtin),
    })),
  ];
});

connection.onHover(({ textDocument, position }) => {
  const document = documents.get(textDocument.uri);
  if (!document || !insideAction(document, position)) return null;
  const line = document.getText({ start: { line: position.line, character: 0 }, end: { line: position.line + 1, character: 0 } });
  let start = position.character;
  let end = position.character;
  while (start > 0 && WORD.test(line[start - 1])) --start;
  while (end < line.length && WORD.test(line[end])) ++end;
  if (start > 0 && (line[start - 1] === "." || line[start - 1] === "$")) return null;
  const builtin = BUILTINS.find((b) => b.name === line.slice(start, end));
  if (!builtin) return null;
  return {
    contents: builtinDocumentation(builtin),
    range: { start: { line: position.line, character: start }, end: { line: position.line, character: end } },
  };
});

// ---- Rendering, for the editor's preview -----------------------------------

// { status, output (the bytes as UTF-8 text), message, variablesFile }: what
// the command line would print for the document as it stands.
connection.onRequest("yamlgen/render", async ({ uri }) => {
  const document = documents.get(uri);
  if (!document) return null;
  const variables = await readVariables(uri);
  const yamlgen = await currentEngine();
  try {
    const rendered = yamlgen.render(document.getText(), variables ? variables.bytes : undefined);
    return {
      status: rendered.status,
      output: new TextDecoder().decode(rendered.output),
      message: rendered.message,
      variablesFile: variables ? variables.file : null,
    };
  } catch (stopped) {
    return { status: 1, output: "", message: `${stopped.message}\n`, variablesFile: variables ? variables.file : null };
  }
});

documents.listen(connection);
connection.listen();
