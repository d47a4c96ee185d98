// The playground page: renders the template pane with the variables pane on
// every change, marks the line (and column) an error names, offers the
// examples, and keeps the whole state in the URL fragment.
(function () {
  "use strict";

  const templatePane = document.getElementById("template");
  const varsPane = document.getElementById("vars");
  const gutter = document.getElementById("template-gutter");
  const backdrop = document.getElementById("template-backdrop");
  const output = document.getElementById("output");
  const message = document.getElementById("message");
  const menu = document.getElementById("examples");
  const engineState = document.getElementById("engine-state");

  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  // "template: NAME:LINE:" or "template: NAME:LINE:COLUMN:", the column a
  // byte offset within the line.
  const POSITION = /^template (?:parse|execute) error: template: [^:\n]*:(\d+)(?::(\d+))?:/;

  let engine = null;

  function startEngine() {
    engine = null;
    engineState.textContent = "Loading the engine…";
    return createYamlgenEngine().then((instance) => {
      engine = instance;
      engineState.textContent = "";
      update();
    });
  }

  // ---- Rendering -----------------------------------------------------------

  function render() {
    try {
      const { status, bytes } = yamlgenRender(engine, templatePane.value, varsPane.value);
      return { status, text: decoder.decode(bytes) };
    } catch (failure) {
      // The module stopped (its call stack or memory ran out) and cannot be
      // trusted afterwards: start a fresh one.
      startEngine();
      return { status: 1, text: "the browser stopped the engine: " + failure.message + "\n" };
    }
  }

  function update() {
    saveState();
    if (engine === null) return;
    const { status, text } = render();
    if (status === 0) {
      output.textContent = text;
      message.hidden = true;
      message.textContent = "";
      markError(null);
      return;
    }
    output.textContent = "";
    message.hidden = false;
    message.textContent = text.replace(/\n$/, "");
    const position = POSITION.exec(text);
    markError(position ? { line: Number(position[1]), column: position[2] } : null);
  }

  // ---- The error's line and column in the template pane ----------------------

  function escapeHtml(text) {
    return text.replace(/[&<>]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;" })[c]);
  }

  // A column counts bytes; the pane counts UTF-16 units.
  function unitsForBytes(line, bytes) {
    return decoder.decode(encoder.encode(line).slice(0, bytes)).length;
  }

  function markError(error) {
    const lines = templatePane.value.split("\n");
    gutter.innerHTML = lines
      .map((_, i) => (error && error.line === i + 1 ? `<span class="error-line">${i + 1}</span>` : `${i + 1}`))
      .join("\n");
    backdrop.innerHTML = lines
      .map((line, i) => {
        if (!error || error.line !== i + 1) return escapeHtml(line);
        let inner = escapeHtml(line);
        if (error.column !== undefined) {
          const at = unitsForBytes(line, Number(error.column));
          inner = escapeHtml(line.slice(0, at)) +
            `<span class="error-char">${escapeHtml(line.slice(at, at + 1) || " ")}</span>` +
            escapeHtml(line.slice(at + 1));
        }
        return `<span class="error-line" data-line="${i + 1}">${inner || " "}</span>`;
      })
      .join("\n") + "\n";
    followScroll();
  }

  function followScroll() {
    gutter.scrollTop = templatePane.scrollTop;
    backdrop.scrollTop = templatePane.scrollTop;
    backdrop.scrollLeft = templatePane.scrollLeft;
  }

  // ---- State in the URL fragment ---------------------------------------------

  function saveState() {
    const state = new URLSearchParams({ template: templatePane.value, vars: varsPane.value });
    history.replaceState(null, "", "#" + state.toString());
  }

  function loadState() {
    const state = new URLSearchParams(location.hash.slice(1));
    if (!state.has("template") && !state.has("vars")) return false;
    templatePane.value = state.get("template") || "";
    varsPane.value = state.get("vars") || "";
    return true;
  }

  // ---- Examples ------------------------------------------------------------

  function fillMenu() {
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
    templatePane.value = example.template;
    varsPane.value = example.vars;
    update();
  }

  // ---- Wiring --------------------------------------------------------------

  fillMenu();
  if (!loadState()) loadExample(0);
  markError(null);
  templatePane.addEventListener("input", update);
  varsPane.addEventListener("input", update);
  templatePane.addEventListener("scroll", followScroll);
  menu.addEventListener("change", () => {
    if (menu.value !== "") loadExample(Number(menu.value));
  });
  window.addEventListener("hashchange", () => {
    if (loadState()) update();
  });
  document.getElementById("share").addEventListener("click", () => {
    saveState();
    if (navigator.clipboard) navigator.clipboard.writeText(location.href).catch(() => {});
  });
  startEngine();
})();
