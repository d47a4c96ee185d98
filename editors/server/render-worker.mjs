// Renders for the language server on a thread of its own, so that a template
// that runs for long (a range over a huge number) holds up nothing: the
// server ends this thread when its time is up. It says "ready" once loaded.
import { parentPort } from "node:worker_threads";

import { load } from "yamlgen";

let engine = await load();
parentPort.postMessage({ ready: true });

parentPort.on("message", async ({ template, vars }) => {
  try {
    if (engine.stopped) engine = await load();
    const { status, output, message, position } = engine.render(template, vars);
    parentPort.postMessage({ result: { status, output, message, position } });
  } catch (failure) {
    parentPort.postMessage({ failure: failure.message });
  }
});
