// Output bytes as text to show: the bytes that are not UTF-8 are written out
// as \xHH, since a text can hold only characters.

// Valid UTF-8 as text; each byte of an invalid sequence as the four
// characters \xHH, whose places are returned in `raw`.
export function bytesAsText(bytes) {
  try {
    return { text: new TextDecoder("utf-8", { fatal: true }).decode(bytes), raw: [] };
  } catch {
    // decoded below, a piece at a time
  }
  const decoder = new TextDecoder("utf-8", { fatal: true });
  let text = "";
  const raw = [];
  let start = 0;
  let at = 0;
  const flush = (end) => {
    if (end > start) text += decoder.decode(bytes.subarray(start, end));
  };
  while (at < bytes.length) {
    const size = sequenceSize(bytes, at);
    if (size > 0) {
      at += size;
      continue;
    }
    flush(at);
    const hex = "\\x" + bytes[at].toString(16).toUpperCase().padStart(2, "0");
    raw.push([text.length, text.length + 4]);
    text += hex;
    start = ++at;
  }
  flush(at);
  return { text, raw };
}

// The length of the valid UTF-8 sequence at `at`, or 0.
function sequenceSize(b, at) {
  const c = b[at];
  if (c < 0x80) return 1;
  const cont = (i) => at + i < b.length && (b[at + i] & 0xc0) === 0x80;
  if (c >= 0xc2 && c <= 0xdf) return cont(1) ? 2 : 0;
  if (c >= 0xe0 && c <= 0xef) {
    if (!cont(1) || !cont(2)) return 0;
    if (c === 0xe0 && b[at + 1] < 0xa0) return 0;
    if (c === 0xed && b[at + 1] > 0x9f) return 0;
    return 3;
  }
  if (c >= 0xf0 && c <= 0xf4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    if (c === 0xf0 && b[at + 1] < 0x90) return 0;
    if (c === 0xf4 && b[at + 1] > 0x8f) return 0;
    return 4;
  }
  return 0;
}
