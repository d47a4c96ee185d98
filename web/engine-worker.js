// The engine's Worker: renders each request it is sent, so that a long run
// never holds up the page. A run that stops the module midway (out of
// memory, out of the browser's call stack) leaves it unfit for another: the
// Worker says why and takes no more requests, and the page starts a fresh one.
import { yamlgenRender } from "./engine-call.js";
import { bytesAsText } from "./output-text.js";
import { encodeState } from "./state-link.js";

/* global createYamlgenEngine */

// What the module would write to the console (its abort's diagnostics) is
// kept for the report of why it stopped instead.
let diagnostics = "";
const collect = (text) => {
  diagnostics = (diagnostics + text + "\n").slice(-2000);
};

let engine = null;
let broken = false;

function whyStopped(failure) {
  const text = `${failure && failure.message} ${diagnostics}`;
  if (failure instanceof RangeError || /call stack/i.test(text)) return "stack";
  if (/OOM|out of memory|enlarge memory|Cannot allocate|bad_alloc/i.test(text)) return "memory";
  return "other";
}

const encoder = new TextEncoder();

function run({ id, template: templateText, vars: varsText, lineEnd }) {
  if (broken) return;
  const template = encoder.encode(templateText);
  const vars = encoder.encode(varsText);
  const started = performance.now();
  try {
    const { status, bytes } = yamlgenRender(engine, template, vars);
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

createYamlgenEngine({ print: collect, printErr: collect, onAbort: collect }).then(
  (instance) => {
    engine = instance;
    self.postMessage({ ready: true });
    for (const request of queue.splice(0)) run(request);
  },
  (failure) => self.postMessage({ failed: String(failure && failure.message) }));
