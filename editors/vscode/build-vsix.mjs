// Assembles the VS Code extension and packs it with vsce, offline: the
// extension's files, the generated grammar, the language server and its
// token rules, the runtime packages from editors/node_modules (installed by
// `npm ci`) and the assembled yamlgen package.
//
//   node editors/vscode/build-vsix.mjs NPM_PACKAGE_DIR STAGE_DIR OUT.vsix
import { execFileSync } from "node:child_process";
import { cpSync, mkdirSync, readFileSync, rmSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const editors = path.dirname(here);
const [enginePackage, stage, out] = process.argv.slice(2).map((p) => path.resolve(p));
if (!out) {
  console.error("usage: node build-vsix.mjs NPM_PACKAGE_DIR STAGE_DIR OUT.vsix");
  process.exit(2);
}

const manifest = JSON.parse(readFileSync(path.join(here, "package.json"), "utf8"));
const engineVersion = JSON.parse(readFileSync(path.join(enginePackage, "package.json"), "utf8")).version;
if (manifest.dependencies.yamlgen !== engineVersion) {
  throw new Error(`the extension wants yamlgen ${manifest.dependencies.yamlgen}, the package is ${engineVersion}`);
}

rmSync(stage, { recursive: true, force: true });
mkdirSync(stage, { recursive: true });
const copy = (from, to) => cpSync(from, path.join(stage, to), { recursive: true, dereference: true });
for (const file of ["package.json", "extension.cjs", "language-configuration.json", "snippets.json", "README.md", ".vscodeignore"]) {
  copy(path.join(here, file), file);
}
copy(path.join(editors, "..", "LICENSE"), "LICENSE");
copy(path.join(editors, "syntax", "yamlgen.tmLanguage.json"), "syntaxes/yamlgen.tmLanguage.json");
copy(path.join(editors, "syntax", "tokens.mjs"), "syntax/tokens.mjs");
copy(path.join(editors, "server", "server.mjs"), "server/server.mjs");

// The runtime packages, as npm laid them out (dev tools left behind).
const listed = execFileSync("npm", ["ls", "--omit=dev", "--all", "--parseable"], { cwd: editors, encoding: "utf8" });
for (const dir of listed.split("\n").filter(Boolean)) {
  const relative = path.relative(editors, dir);
  if (!relative.startsWith("node_modules") || relative === path.join("node_modules", "yamlgen")) continue;
  copy(dir, relative);
}
copy(enginePackage, "node_modules/yamlgen");

const vsce = path.join(editors, "node_modules", "@vscode", "vsce", "vsce");
execFileSync(process.execPath, [vsce, "package", "--allow-missing-repository", "--out", out], {
  cwd: stage,
  stdio: "inherit",
});
