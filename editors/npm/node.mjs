// The package in node: `load()` with no argument reads the yamlgen-engine.wasm
// installed beside this module; a path or file: URL reads another, and bytes
// or a compiled WebAssembly.Module are used as they are.
import { readFile } from "node:fs/promises";

import { Engine, EngineStopped, compile, instantiate, sharedEngine } from "./engine.mjs";

export { Engine, EngineStopped };

const BESIDE = new URL("./yamlgen-engine.wasm", import.meta.url);
let besideCompiled = null;

async function compileFile(path) {
  return compile(new Uint8Array(await readFile(path)));
}

export async function load(wasm) {
  if (typeof wasm === "string" || wasm instanceof URL) return instantiate(await compileFile(wasm));
  if (wasm !== undefined) return instantiate(await compile(wasm));
  besideCompiled ??= compileFile(BESIDE).catch((failure) => {
    besideCompiled = null;
    throw failure;
  });
  return instantiate(await besideCompiled);
}

const shared = sharedEngine(() => load());
export const render = shared.render;
export const check = shared.check;
