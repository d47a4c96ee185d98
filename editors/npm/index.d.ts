// The yamlgen engine as WebAssembly: what the command line prints, byte for
// byte, for a template and its variables.

/** A template or a JSON document: text, or its UTF-8 bytes. */
export type Text = string | Uint8Array | ArrayBuffer;

/**
 * The variables: a JSON document's text or bytes (as piped to the command
 * line's "vars" member), a value written as JSON, or nothing (an empty object).
 */
export type Vars = Text | Record<string, unknown> | unknown[] | null | undefined;

/** Where the WebAssembly comes from: bytes, a compiled module, or a URL (a path in node). */
export type WasmSource = Uint8Array | ArrayBuffer | Response | WebAssembly.Module | URL | string;

/** Where a message points: 1-based line; for execution errors also the column. */
export interface Position {
  kind: "parse" | "execute";
  line: number;
  /** The column as the message gives it: a byte offset within the line, from 0. */
  byteColumn?: number;
  /** The same column in UTF-16 code units, as editors count. */
  column?: number;
}

export interface RenderResult {
  /** The command line's exit status: 0, or 1 on a failure. */
  status: 0 | 1;
  /** Standard output: the rendered bytes (empty on a failure). */
  output: Uint8Array;
  /** Standard error as text: "" or the message and its line feed. */
  message: string;
  /** The same message as the bytes the command line writes. */
  messageBytes: Uint8Array;
  /** The line (and column) the message names, or null. */
  position: Position | null;
}

export interface ParseError {
  /** The message without its line feed, e.g. "template parse error: template: yml:2: unexpected EOF". */
  message: string;
  /** 1-based line, or null when the message names none. */
  line: number | null;
  byteColumn?: number;
  column?: number;
}

export interface CheckResult {
  /** 0 when the template parses, 1 when not. */
  status: 0 | 1;
  /** What the command line would print for the first parse error ("" when none). */
  message: string;
  /** The parse errors (the first one, as the program reports only that). */
  errors: ParseError[];
}

/** Options of a rendering; none yet. */
export interface RenderOptions {}

export declare class EngineStopped extends Error {
  readonly cause: unknown;
}

/** One instance of the module. Its calls are synchronous. */
export declare class Engine {
  /** True once the module stopped midway (every call then throws EngineStopped). */
  readonly stopped: boolean;
  render(template: Text, vars?: Vars, options?: RenderOptions): RenderResult;
  check(template: Text): CheckResult;
}

/** A fresh engine, from the .wasm installed beside the package or the source given. */
export declare function load(wasm?: WasmSource): Promise<Engine>;

/** Renders on an engine shared by the program (loaded on first use, replaced after it stopped). */
export declare function render(template: Text, vars?: Vars, options?: RenderOptions): Promise<RenderResult>;

/** Parses only, on the shared engine. */
export declare function check(template: Text): Promise<CheckResult>;
