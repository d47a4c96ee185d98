// Bundles the page's scripts with esbuild, from the packages npm installed
// from web/package-lock.json, into scripts that need no module loader and
// no network, so that the page works opened from disk:
//   playground.bundle.js  the page, the editor and its highlighting;
//   engine-worker.js      the Worker's source, with the engine's npm package
//                         and its WebAssembly, as one string (a page opened
//                         from disk may start a Worker only from a blob).
//
//   node web/build.mjs NODE_MODULES VERSION OUTPUT_DIR
// NODE_MODULES holds the editor, esbuild and the engine's package "yamlgen".
import { writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const [nodeModules, version, outputDir] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const { build } = createRequire(join(nodeModules, "resolve-from-here.js"))("esbuild");

const common = {
  bundle: true,
  write: false,
  format: "iife",
  target: "es2020",
  minify: true,
  legalComments: "inline",
  nodePaths: [nodeModules],
  logLevel: "warning",
};

const page = await build({
  ...common,
  entryPoints: [join(here, "playground.js")],
  define: { YAMLGEN_VERSION: JSON.stringify(version) },
});
writeFileSync(join(outputDir, "playground.bundle.js"), page.outputFiles[0].contents);

// The package finds its .wasm beside its module by default; a Worker started
// from a blob has no such place, and is handed the embedded bytes instead.
const worker = await build({
  ...common,
  entryPoints: [join(here, "engine-worker.js")],
  // Never fetched: only a base for URLs that are not used.
  define: { "import.meta.url": JSON.stringify("file:///") },
});
const workerSource = worker.outputFiles[0].text;
writeFileSync(join(outputDir, "engine-worker.js"),
              "// The engine's Worker, started from a blob.\nvar YAMLGEN_WORKER_SOURCE = " +
              JSON.stringify(workerSource) + ";\n");
