// The package in pages and Workers. `load()` with no argument compiles the
// yamlgen-engine.wasm that sits beside this module (the one file it fetches);
// pass the bytes (see "yamlgen/inline"), a compiled WebAssembly.Module or
// another URL to choose.
import { Engine, EngineStopped, compile, instantiate, sharedEngine } from "./engine.mjs";

export { Engine, EngineStopped };

const BESIDE = new URL("./yamlgen-engine.wasm", import.meta.url);
let besideCompiled = null;

function fetchUrl(url) {
  return fetch(url).then((response) => {
    if (!response.ok) throw new Error(`could not load ${url}: ${response.status}`);
    return response;
  });
}

export async function load(wasm) {
  if (wasm !== undefined) return instantiate(await compile(wasm, fetchUrl));
  besideCompiled ??= compile(BESIDE, fetchUrl).catch((failure) => {
    besideCompiled = null;
    throw failure;
  });
  return instantiate(await besideCompiled);
}

const shared = sharedEngine(() => load());
export const render = shared.render;
export const check = shared.check;
