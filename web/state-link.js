// The page's state in a link's fragment: "#1," and the state as JSON,
// compressed (deflate without headers) and in base64url. The digit before
// the comma is the format's version; a fragment of another version is not
// taken for this one.

export const FORMAT = "1";
// Chromium opens addresses of up to 2 MiB; others take less, but a link
// for them can still be saved as a file.
export const LINK_LIMIT = 2 * 1024 * 1024;

async function through(stream, bytes) {
  const piped = new Blob([bytes]).stream().pipeThrough(stream);
  return new Uint8Array(await new Response(piped).arrayBuffer());
}

function toBase64Url(bytes) {
  let binary = "";
  for (let at = 0; at < bytes.length; at += 0x8000) {
    binary += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
  }
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

function fromBase64Url(text) {
  const binary = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// state: { template, vars, lineEnd: "lf" | "crlf" } -> "1,..." (no "#")
export async function encodeState(state) {
  const json = new TextEncoder().encode(JSON.stringify(stateObject(state)));
  return FORMAT + "," + toBase64Url(await through(new CompressionStream("deflate-raw"), json));
}

// A fragment (with or without "#"), or a whole link that has one -> the
// state, or throws an Error that says why not.
export async function decodeState(text) {
  const hash = text.indexOf("#");
  const fragment = (hash >= 0 ? text.slice(hash + 1) : text).trim();
  const comma = fragment.indexOf(",");
  if (comma < 0 || !/^\d+$/.test(fragment.slice(0, comma))) {
    throw new Error("this is not a link to a playground state");
  }
  if (fragment.slice(0, comma) !== FORMAT) {
    throw new Error(`this link is of format ${fragment.slice(0, comma)}, which this page does not read`);
  }
  let json;
  try {
    const bytes = await through(new DecompressionStream("deflate-raw"), fromBase64Url(fragment.slice(comma + 1)));
    json = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    throw new Error("the link is cut short or damaged");
  }
  return parseStateJson(json);
}

// The state as a file's JSON, and back.
export function stateFileText(state) {
  return JSON.stringify({ format: Number(FORMAT), ...stateObject(state) }, null, 1) + "\n";
}

export function parseStateJson(json) {
  let object;
  try {
    object = JSON.parse(json);
  } catch {
    throw new Error("this is not a playground state");
  }
  if (object === null || typeof object !== "object" || typeof object.template !== "string" ||
      typeof object.vars !== "string") {
    throw new Error("this is not a playground state");
  }
  return { template: object.template, vars: object.vars, lineEnd: object.lineEnd === "crlf" ? "crlf" : "lf" };
}

function stateObject({ template, vars, lineEnd }) {
  return { template, vars, lineEnd };
}
