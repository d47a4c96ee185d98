// The engine's calls on an instance of the WebAssembly module, the same in
// node, pages and Workers. Texts go in as UTF-8 bytes; what comes back is
// what the command line would print: the rendered bytes on standard output
// and status 0, or a message and a line feed on standard error and status 1.
import createYamlgenEngine from "./yamlgen-engine.mjs";

const encoder = new TextEncoder();
const decoder = new TextDecoder();
const NO_BYTES = new Uint8Array(0);

// "template: yml:LINE:" for parse errors, "template: yml:LINE:COLUMN:" for
// execution errors, the column a byte offset within the line counted from 0.
const POSITION = /^template (parse|execute) error: template: [^:\n]*:(\d+)(?::(\d+))?: /;

/** Thrown when the module stops midway (out of memory, the browser's stack). */
export class EngineStopped extends Error {
  constructor(cause) {
    super(`the engine stopped: ${cause && cause.message ? cause.message : String(cause)}`);
    this.name = "EngineStopped";
    this.cause = cause;
  }
}

function toBytes(text) {
  if (typeof text === "string") return encoder.encode(text);
  if (text instanceof Uint8Array) return text;
  if (text instanceof ArrayBuffer) return new Uint8Array(text);
  throw new TypeError("expected a string or UTF-8 bytes");
}

// The variables as the JSON document the command line reads as the "vars"
// member of its piped input: a document's text or bytes, or a value to be
// written as JSON. None at all is an empty object, as with no -vars option.
function varsDocument(vars) {
  if (vars === undefined || vars === null) return encoder.encode("{}");
  if (typeof vars === "string" || vars instanceof Uint8Array || vars instanceof ArrayBuffer) {
    return toBytes(vars);
  }
  return encoder.encode(JSON.stringify(vars));
}

// The 1-based line and the byte offset the message names, and the same
// column in UTF-16 units (what editors count) when the template is known.
function positionOf(message, templateBytes) {
  const found = POSITION.exec(message);
  if (!found) return null;
  const position = { kind: found[1], line: Number(found[2]) };
  if (found[3] !== undefined) {
    position.byteColumn = Number(found[3]);
    position.column = unitsBefore(templateBytes, position.line, position.byteColumn);
  }
  return position;
}

function unitsBefore(templateBytes, line, byteColumn) {
  let start = 0;
  for (let n = 1; n < line && start < templateBytes.length; ++n) {
    const next = templateBytes.indexOf(0x0a, start);
    if (next < 0) break;
    start = next + 1;
  }
  return decoder.decode(templateBytes.subarray(start, start + byteColumn)).length;
}

export class Engine {
  #module;
  #stopped = null;

  constructor(module) {
    this.#module = module;
  }

  /** True once the module stopped midway; load a fresh engine then. */
  get stopped() {
    return this.#stopped !== null;
  }

  render(template, vars, options = {}) {
    void options;
    const templateBytes = toBytes(template);
    const outcome = this.#call((m) => {
      const templateAt = copyIn(m, templateBytes);
      const varsBytes = varsDocument(vars);
      const varsAt = copyIn(m, varsBytes);
      try {
        return readOutcome(m, m._yamlgen_render(templateAt, templateBytes.length, varsAt, varsBytes.length));
      } finally {
        m._free(templateAt);
        m._free(varsAt);
      }
    });
    if (outcome.status === 0) {
      return { status: 0, output: outcome.bytes, message: "", messageBytes: NO_BYTES, position: null };
    }
    const message = decoder.decode(outcome.bytes);
    return {
      status: outcome.status,
      output: NO_BYTES,
      message,
      messageBytes: outcome.bytes,
      position: positionOf(message, templateBytes),
    };
  }

  check(template) {
    const templateBytes = toBytes(template);
    const outcome = this.#call((m) => {
      const templateAt = copyIn(m, templateBytes);
      try {
        return readOutcome(m, m._yamlgen_check(templateAt, templateBytes.length));
      } finally {
        m._free(templateAt);
      }
    });
    if (outcome.status === 0) return { status: 0, message: "", errors: [] };
    const message = decoder.decode(outcome.bytes);
    const position = positionOf(message, templateBytes);
    const error = { message: message.replace(/\n$/, ""), line: position ? position.line : null };
    if (position && position.byteColumn !== undefined) {
      error.byteColumn = position.byteColumn;
      error.column = position.column;
    }
    return { status: outcome.status, message, errors: [error] };
  }

  #call(body) {
    if (this.#stopped) throw this.#stopped;
    try {
      return body(this.#module);
    } catch (failure) {
      // A module that stopped midway cannot be trusted afterwards.
      this.#stopped = new EngineStopped(failure);
      throw this.#stopped;
    }
  }
}

function copyIn(m, bytes) {
  const at = m._malloc(Math.max(bytes.length, 1));
  m.HEAPU8.set(bytes, at);
  return at;
}

function readOutcome(m, outcome) {
  try {
    const status = m._yamlgen_outcome_status(outcome);
    const at = m._yamlgen_outcome_text(outcome);
    const size = m._yamlgen_outcome_size(outcome);
    return { status, bytes: m.HEAPU8.slice(at, at + size) };
  } finally {
    m._yamlgen_outcome_free(outcome);
  }
}

// A compiled module may be instantiated any number of times: each engine
// gets a fresh memory.
export async function instantiate(compiled) {
  const module = await createYamlgenEngine({
    instantiateWasm(imports, done) {
      WebAssembly.instantiate(compiled, imports).then((instance) => done(instance, compiled));
      return {};
    },
    print() {},
    printErr() {},
  });
  return new Engine(module);
}

// Compiles the WebAssembly from bytes, a Response, a compiled module, or
// (with `fetchUrl`, given only on the browser path) a URL.
export async function compile(source, fetchUrl) {
  if (source instanceof WebAssembly.Module) return source;
  if (source instanceof Uint8Array || source instanceof ArrayBuffer) return WebAssembly.compile(source);
  if (typeof Response !== "undefined" && source instanceof Response) {
    return WebAssembly.compile(await source.arrayBuffer());
  }
  if (fetchUrl && (typeof source === "string" || source instanceof URL)) {
    return WebAssembly.compile(await (await fetchUrl(source)).arrayBuffer());
  }
  throw new TypeError("expected the WebAssembly as bytes, a compiled module or a URL");
}

// The convenience calls on one engine shared by the whole program, loaded on
// first use and replaced after it stopped.
export function sharedEngine(load) {
  let engine = null;
  async function current() {
    if (engine === null) engine = load();
    let loaded;
    try {
      loaded = await engine;
    } catch (failure) {
      engine = null;
      throw failure;
    }
    if (!loaded.stopped) return loaded;
    engine = null;
    return current();
  }
  return {
    async render(template, vars, options) {
      return (await current()).render(template, vars, options);
    },
    async check(template) {
      return (await current()).check(template);
    },
  };
}
