"""Writes inline.mjs: the engine's WebAssembly embedded as base64, for pages
opened from disk, which may fetch nothing.

    python3 inline.py ENGINE.wasm OUT.mjs
"""
import base64
import sys


def main():
    wasm_path, out_path = sys.argv[1:3]
    with open(wasm_path, "rb") as wasm:
        encoded = base64.b64encode(wasm.read()).decode("ascii")
    with open(out_path, "w", encoding="ascii", newline="\n") as out:
        out.write("// Generated from yamlgen-engine.wasm by inline.py; do not edit.\n")
        out.write(f'const BASE64 = "{encoded}";\n\n')
        out.write("export function wasmBytes() {\n")
        out.write("  const text = atob(BASE64);\n")
        out.write("  const bytes = new Uint8Array(text.length);\n")
        out.write("  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);\n")
        out.write("  return bytes;\n")
        out.write("}\n")


if __name__ == "__main__":
    main()
