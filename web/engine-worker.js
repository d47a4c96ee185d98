// The engine's Worker: renders each request it is sent, so that a long run
// never holds up the page. A run that stops the module midway (out of
// memory, out of the browser's call stack) leaves it unfit for another: the
// Worker says why and takes no more requests, and the page starts a fresh one.
import { load } from "yamlgen";
import { wasmBytes } from "yamlgen/inline";
import { bytesAsText } from "./output-text.js";
import { encodeState } from "./state-link.js";

let engine = null;
let broken = false;

// The package's EngineStopped carries what stopped the module.
function whyStopped(failure) {
  const cause = (failure && failure.cause) || failure;
  const text = `${cause && cause.message}`;
  if (cause instanceof RangeError || /call stack/i.test(text)) return "stack";
  if (/OOM|out of memory|enlarge memory|Cannot allocate|bad_alloc/i.test(text)) return "memory";
  return "other";
}

const encoder = new TextEncoder();

// The panes as last sent, and as UTF-8: the page sends only those that
// changed.
const panes = { template: "", vars: "" };
const paneBytes = { template: new Uint8Array(0), vars: new Uint8Array(0) };

function run(request) {
  if (broken) return;
  const { id, lineEnd } = request;
  for (const pane of ["template", "vars"]) {
    if (request[pane] === undefined) continue;
    panes[pane] = request[pane];
    paneBytes[pane] = encoder.encode(request[pane]);
  }
  const { template: templateText, vars: varsText } = panes;
  const { template, vars } = paneBytes;
  const started = performance.now();
  try {
    const result = engine.render(template, vars);
    const { status } = result;
    const bytes = status === 0 ? result.output : result.messageBytes;
    const { text, raw } = bytesAsText(bytes);
    self.postMessage({ id, status, bytes, text, raw, ms: performance.now() - started }, [bytes.buffer]);
  } catch (failure) {
    broken = true;
    self.postMessage({ id, stopped: whyStopped(failure), detail: String(failure && failure.message) });
    return;
  }
  // The state of a render that finished, for the page's address: made here,
  // since a large state would hold up the page for a while.
  encodeState({ template: templateText, vars: varsText, lineEnd }).then(
    (fragment) => self.postMessage({ id, fragment }),
    () => {});
}

const queue = [];
self.onmessage = ({ data }) => {
  if (engine === null) queue.push(data);
  else run(data);
};

// The WebAssembly embedded in the package: a page opened from disk may
// fetch nothing.
load(wasmBytes()).then(
  (instance) => {
    engine = instance;
    self.postMessage({ ready: true });
    for (const request of queue.splice(0)) run(request);
  },
  (failure) => self.postMessage({ failed: String(failure && failure.message) }));
