// The VS Code extension: starts the language server (server/server.mjs, over
// stdio, with the node that runs VS Code's extensions) and offers a preview
// of the rendered output beside the template, kept up to date as it changes.
"use strict";

const path = require("path");
const vscode = require("vscode");
const { LanguageClient, TransportKind } = require("vscode-languageclient/node");

const PREVIEW_SCHEME = "yamlgen-preview";
let client = null;

// The preview's text: the output, or the message the command line prints.
class PreviewProvider {
  constructor() {
    this.changed = new vscode.EventEmitter();
    this.onDidChange = this.changed.event;
  }

  async provideTextDocumentContent(uri) {
    const source = uri.query;
    const result = await client.sendRequest("yamlgen/render", { uri: source });
    if (result === null) return "The template is not open.";
    const vars = result.variablesFile ? `variables: ${result.variablesFile}` : "no variables file";
    if (result.status === 0) return result.output;
    return `# yamlgen failed (exit status ${result.status}, ${vars}):\n# ${result.message.replace(/\n$/, "")}\n`;
  }
}

function previewUri(document) {
  const name = path.basename(document.uri.path).replace(/\.tmpl$/, "");
  return vscode.Uri.from({ scheme: PREVIEW_SCHEME, path: `/${name}`, query: document.uri.toString() });
}

function activate(context) {
  const serverModule = context.asAbsolutePath(path.join("server", "server.mjs"));
  client = new LanguageClient(
    "yamlgen",
    "yamlgen",
    { module: serverModule, transport: TransportKind.stdio },
    {
      documentSelector: [{ language: "yamlgen" }],
      synchronize: { configurationSection: "yamlgen" },
      initializationOptions: vscode.workspace.getConfiguration("yamlgen"),
    },
  );
  context.subscriptions.push(client);
  client.start();

  const previews = new PreviewProvider();
  context.subscriptions.push(vscode.workspace.registerTextDocumentContentProvider(PREVIEW_SCHEME, previews));

  let timer = null;
  context.subscriptions.push(
    vscode.workspace.onDidChangeTextDocument((event) => {
      if (event.document.languageId !== "yamlgen") return;
      const uri = previewUri(event.document);
      if (!vscode.workspace.textDocuments.some((d) => d.uri.toString() === uri.toString())) return;
      clearTimeout(timer);
      timer = setTimeout(() => previews.changed.fire(uri), 300);
    }),
    vscode.commands.registerCommand("yamlgen.renderPreview", async () => {
      const editor = vscode.window.activeTextEditor;
      if (!editor || editor.document.languageId !== "yamlgen") {
        vscode.window.showInformationMessage("Open a yamlgen template to preview it.");
        return;
      }
      const document = await vscode.workspace.openTextDocument(previewUri(editor.document));
      await vscode.window.showTextDocument(document, { viewColumn: vscode.ViewColumn.Beside, preserveFocus: true });
    }),
  );
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
