// In a module Worker: the shared engine, and one loaded from the embedded bytes.
import { check, load, render } from "/package/index.mjs";
import { wasmBytes } from "/package/inline.mjs";

try {
  const failed = await render("{{len 1 2}}", {});
  const engine = await load(wasmBytes());
  postMessage({
    message: failed.message,
    position: failed.position,
    check: (await check("{{ if .x }}\n")).errors,
    inline: new TextDecoder().decode(engine.render("{{ .a }}", { a: "é" }).output),
  });
} catch (failure) {
  postMessage({ failure: String(failure) });
}
