// The playground page: the template and variables panes are rendered by the
// engine in a Worker shortly after each change; the output pane shows the
// command line's bytes, or its message with the error marked in the
// template. The state travels in the address's fragment, compressed, saved
// only after a render that finished.
/* global YAMLGEN_EXAMPLES, YAMLGEN_VERSION */
import { EngineClient } from "./engine-client.js";
import { createInputEditor, createOutputView, markError, setOutput, setText, showWhiteSpace } from "./editor.js";
import { bytesAsText } from "./output-text.js";
import { LINK_LIMIT, decodeState, encodeState, parseStateJson, stateFileText } from "./state-link.js";

const DEBOUNCE_MS = 150;
// A run that goes on this long shows the Stop button.
const SLOW_MS = 2000;
// "template: NAME:LINE:" or "template: NAME:LINE:COLUMN:", the column a
// byte offset within the line.
const POSITION = /^template (?:parse|execute) error: template: [^:\n]*:(\d+)(?::(\d+))?:/;

const $ = (id) => document.getElementById(id);
const engineState = $("engine-state");
const message = $("message");
const outputPane = $("output-pane");
const stopButton = $("stop");
const lineEndChoice = $("line-end");
const timeLimit = $("time-limit");
const linkNote = $("link-note");
const fromDisk = location.protocol === "file:";

const encoder = new TextEncoder();

// ---- Panes -------------------------------------------------------------------

let edited = false;
const templateView = createInputEditor($("template"), {
  label: "Template", template: true, onChange: (update) => changed(update),
});
const varsView = createInputEditor($("vars"), { label: "Variables (JSON)", template: false, onChange: (u) => changed(u) });
const outputView = createOutputView($("output"), { label: "Output" });

// The last output that was shown, as bytes, for copy and download.
let outputBytes = new Uint8Array(0);

function lineEnd() {
  return lineEndChoice.value === "crlf" ? "\r\n" : "\n";
}

// A pane's text with the chosen line ends.
function paneText(view) {
  return view.state.doc.sliceString(0, view.state.doc.length, lineEnd());
}

function currentState() {
  return { template: paneText(templateView), vars: paneText(varsView), lineEnd: lineEndChoice.value };
}

// A pane's text, kept while the pane and the line-end choice stay as they
// are: typing in one pane does not join the other's lines again. The Worker
// encodes it: a large pane would hold up the page for a while.
const joined = new WeakMap();
function keptPaneText(view) {
  const doc = view.state.doc;
  const kept = joined.get(view);
  if (kept && kept.doc === doc && kept.lineEnd === lineEnd()) return kept.text;
  const text = paneText(view);
  joined.set(view, { doc, lineEnd: lineEnd(), text });
  return text;
}

function setState({ template, vars, lineEnd: ends }) {
  lineEndChoice.value = ends === "crlf" ? "crlf" : "lf";
  loading = true;
  setText(templateView, template);
  setText(varsView, vars);
  loading = false;
  edited = false;
  scheduleRender(0);
}

// ---- Rendering ------------------------------------------------------------------

let loading = false;
let debounce = 0;
let slowTimer = 0;
let shownId = 0;  // the request whose outcome the page waits for
let runStarted = 0;

function changed(update) {
  if (loading) return;
  if (update.transactions.some((t) => t.isUserEvent("input") || t.isUserEvent("delete") ||
      t.isUserEvent("undo") || t.isUserEvent("redo") || t.isUserEvent("move"))) {
    edited = true;
  }
  scheduleRender(DEBOUNCE_MS);
}

let due = false;
let finishedId = 0;

function idle() {
  return !due && finishedId === shownId;
}

function scheduleRender(delay) {
  clearTimeout(debounce);
  due = true;
  debounce = setTimeout(renderNow, delay);
}

function renderNow() {
  due = false;
  runStarted = performance.now();
  shownId = engine.render(keptPaneText(templateView), keptPaneText(varsView), lineEndChoice.value);
  clearTimeout(slowTimer);
  slowTimer = setTimeout(() => {
    if (engine.running()) {
      stopButton.hidden = false;
      engineState.textContent = "Still rendering…";
    }
  }, SLOW_MS);
}

function showMessage(text, kind) {
  message.textContent = text;
  message.dataset.kind = kind;
  message.hidden = false;
  outputPane.classList.add("stale");
}

function clearMessage() {
  message.hidden = true;
  message.textContent = "";
  outputPane.classList.remove("stale");
}

function finished(result) {
  if (result.id !== shownId) return;
  finishedId = result.id;
  clearTimeout(slowTimer);
  stopButton.hidden = true;
  if (result.stopped) {
    markError(templateView, null);
    showMessage(stoppedText(result), "stopped");
    return;
  }
  engineState.textContent = "";
  if (result.status === 0) {
    outputBytes = result.bytes;
    const { text, raw } = result;
    setOutput(outputView, text, raw);
    markError(templateView, null);
    if (raw.length) {
      showMessage("The output is not valid UTF-8: each byte that is not is shown as \\xHH, marked. " +
                  "Download the output for its exact bytes.", "note");
      outputPane.classList.remove("stale");
    } else {
      clearMessage();
    }
  } else {
    const text = result.text.replace(/\n$/, "");
    showMessage(text, "error");
    const position = POSITION.exec(text);
    markError(templateView, position ? {
      line: Number(position[1]), column: position[2] === undefined ? undefined : Number(position[2]), message: text,
    } : null);
  }
}

function stoppedText({ stopped }) {
  const again = " Edit the template or the variables to run again.";
  switch (stopped) {
    case "memory":
      return "The output needs more memory than this page has: the browser gives it at most 2 GB." + again;
    case "stack":
      return "The template nests deeper than this browser's call stack allows." + again;
    case "time":
      return `Stopped: the run took longer than the time limit of ${timeLimit.value} s.` + again;
    case "user":
      return "Stopped." + again;
    default:
      return "The engine stopped unexpectedly." + again;
  }
}

const engine = new EngineClient({
  onResult: finished,
  onFragment: saveState,
  onState(state, detail) {
    if (state === "loading") engineState.textContent = "Loading the engine…";
    else if (state === "ready") engineState.textContent = "";
    else if (state === "running" && performance.now() - runStarted > SLOW_MS) engineState.textContent = "Still rendering…";
    else if (state === "failed") {
      engineState.textContent = "";
      showMessage("The engine could not start in this browser: " + detail, "stopped");
    }
  },
});

// ---- State in the address, in links and in files ------------------------------

// The state of the last render that finished, as a fragment.
let savedFragment = null;

function saveState({ id, fragment }) {
  if (id !== finishedId || id !== shownId) return;
  savedFragment = fragment;
  const address = location.href.split("#")[0] + "#" + fragment;
  if (address.length > LINK_LIMIT) {
    lastLink = null;
    if (location.hash !== "") history.replaceState(null, "", location.href.split("#")[0]);
    setLinkNote(tooLargeText(address.length), true);
    return;
  }
  lastLink = address;
  if (location.hash.slice(1) !== fragment) history.replaceState(null, "", "#" + fragment);
  if (linkNote.dataset.kind === "too-large") setLinkNote("");
}

function tooLargeText(length) {
  return `This state is too large for a link (${megabytes(length)} characters; ` +
         `browsers open at most ${megabytes(LINK_LIMIT)}). Download it as a file instead.`;
}

let lastLink = null;

function megabytes(characters) {
  return (characters / (1024 * 1024)).toFixed(1) + " M";
}

function setLinkNote(text, tooLarge = false) {
  linkNote.textContent = text;
  linkNote.dataset.kind = tooLarge ? "too-large" : "";
  $("download-state").classList.toggle("offer", tooLarge);
}

async function loadFromFragment(fragment) {
  try {
    setState(await decodeState(fragment));
    return true;
  } catch (failure) {
    setLinkNote("The link could not be opened: " + failure.message + ".");
    return false;
  }
}

async function copyText(text, what) {
  try {
    if (!navigator.clipboard) throw new Error("this browser gives the page no clipboard");
    await navigator.clipboard.writeText(text);
    setLinkNote(`Copied the ${what}.`);
  } catch (failure) {
    setLinkNote(`Could not copy the ${what}: ${String(failure.message || failure).replace(/\.$/, "")}.`);
  }
}

async function copyLink() {
  const fragment = idle() && savedFragment !== null ? savedFragment : await encodeState(currentState());
  if (fromDisk) {
    // A link to this file names a folder of this computer: the state alone
    // travels, to be opened with "Open a shared link" anywhere.
    await copyText("#" + fragment, "state (paste it into “Open a shared link” on any copy of the playground)");
    return;
  }
  const address = location.href.split("#")[0] + "#" + fragment;
  if (address.length > LINK_LIMIT) {
    setLinkNote(tooLargeText(address.length), true);
    return;
  }
  await copyText(address, "link");
}

function download(name, bytes, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const a = document.createElement("a");
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// ---- Examples --------------------------------------------------------------------

function fillMenu(menu) {
  const groups = new Map();
  YAMLGEN_EXAMPLES.forEach((example, index) => {
    if (!groups.has(example.group)) {
      const group = document.createElement("optgroup");
      group.label = example.group;
      groups.set(example.group, group);
      menu.appendChild(group);
    }
    const option = document.createElement("option");
    option.value = String(index);
    option.textContent = example.name;
    groups.get(example.group).appendChild(option);
  });
}

function loadExample(index) {
  const example = YAMLGEN_EXAMPLES[index];
  setState({ template: example.template, vars: example.vars, lineEnd: lineEndChoice.value });
}

// ---- Wiring ----------------------------------------------------------------------

function wire() {
  $("version").textContent = "yamlgen " + YAMLGEN_VERSION;
  const menu = $("examples");
  fillMenu(menu);
  menu.addEventListener("change", () => {
    if (menu.value === "") return;
    if (edited && !confirm("Replace your template and variables with this example?")) {
      menu.value = "";
      return;
    }
    loadExample(Number(menu.value));
    menu.value = "";
  });
  lineEndChoice.addEventListener("change", () => scheduleRender(0));
  timeLimit.addEventListener("change", () => {
    const seconds = Number(timeLimit.value);
    if (Number.isFinite(seconds) && seconds >= 1) engine.timeLimitMs = seconds * 1000;
  });
  stopButton.addEventListener("click", () => engine.stop("user"));
  $("white-space").addEventListener("change", (event) =>
    showWhiteSpace([templateView, varsView, outputView], event.target.checked));

  const share = $("share");
  if (fromDisk) {
    share.textContent = "Copy state";
    share.title = "This page is a file on this computer: copy its state, to open with “Open a shared link”";
  }
  share.addEventListener("click", copyLink);
  $("open-link").addEventListener("submit", (event) => {
    event.preventDefault();
    const field = $("link-text");
    if (field.value.trim() !== "") loadFromFragment(field.value);
  });
  $("download-state").addEventListener("click", () =>
    download("playground-state.json", encoder.encode(stateFileText(currentState())), "application/json"));
  $("open-state").addEventListener("change", async (event) => {
    const file = event.target.files[0];
    event.target.value = "";
    if (!file) return;
    try {
      setState(parseStateJson(await file.text()));
      setLinkNote(`Opened ${file.name}.`);
    } catch (failure) {
      setLinkNote(`Could not open ${file.name}: ${failure.message}.`);
    }
  });
  $("copy-output").addEventListener("click", () => copyText(outputView.state.doc.toString(), "output"));
  $("download-output").addEventListener("click", () =>
    download("output.yaml", outputBytes, "application/octet-stream"));
  window.addEventListener("hashchange", () => {
    if (location.href !== lastLink && location.hash.length > 1) loadFromFragment(location.hash);
  });
}

// For the browser test: the panes' editors.
window.yamlgenPlayground = {
  templateView, varsView, outputView, setText, paneText,
  idle,
  running: () => engine.running(),
  stateFile: () => stateFileText(currentState()),
};

if (typeof WebAssembly !== "object") {
  engineState.textContent = "";
  showMessage("This browser runs no WebAssembly (it may be turned off), and the engine needs it: " +
              "the playground cannot render here.", "stopped");
} else {
  wire();
  engine.start();
  (async () => {
    if (!(location.hash.length > 1 && (await loadFromFragment(location.hash)))) loadExample(0);
  })();
}
