// The engine's one call, shared by the page and its tests: the template text
// and the JSON document of variables in (strings or UTF-8 bytes), and what
// the command line would print out: { status: 0, bytes: the rendered text }
// or { status: 1, bytes: the message and a line feed }.
(function (root) {
  "use strict";

  function toBytes(text) {
    return typeof text === "string" ? new TextEncoder().encode(text) : text;
  }

  function copyIn(engine, bytes) {
    const at = engine._malloc(Math.max(bytes.length, 1));
    engine.HEAPU8.set(bytes, at);
    return at;
  }

  function yamlgenRender(engine, templateText, varsDocument) {
    const template = toBytes(templateText);
    const vars = toBytes(varsDocument);
    const templateAt = copyIn(engine, template);
    const varsAt = copyIn(engine, vars);
    try {
      const outcome = engine._yamlgen_render(templateAt, template.length, varsAt, vars.length);
      const status = engine._yamlgen_outcome_status(outcome);
      const at = engine._yamlgen_outcome_text(outcome);
      const size = engine._yamlgen_outcome_size(outcome);
      const bytes = engine.HEAPU8.slice(at, at + size);
      engine._yamlgen_outcome_free(outcome);
      return { status, bytes };
    } finally {
      engine._free(templateAt);
      engine._free(varsAt);
    }
  }

  if (typeof module === "object" && module.exports) {
    module.exports = { yamlgenRender };
  } else {
    root.yamlgenRender = yamlgenRender;
  }
})(this);
