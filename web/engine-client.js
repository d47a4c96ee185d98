// The page's side of the engine's Worker: sends the newest input, keeps at
// most one more waiting, and ends a Worker that runs too long, stopped the
// module or is told to stop, starting a fresh one that is never given the
// input that ended the last.
/* global YAMLGEN_WORKER_SOURCE */

// A run that has gone on this long while newer input waits is given up:
// starting a fresh engine is quicker than waiting for an outdated answer.
const SUPERSEDE_AFTER_MS = 1000;

export class EngineClient {
  // onResult({ id, status, bytes, ms } | { id, stopped: "memory" | "stack" |
  // "other" | "user" | "time", detail }), onFragment({ id, fragment }) for
  // the state of a render that finished, onState("loading" | "ready" |
  // "running" | "failed", detail)
  constructor({ onResult, onFragment, onState }) {
    this.onResult = onResult;
    this.onFragment = onFragment;
    this.onState = onState;
    this.timeLimitMs = 30000;
    this.nextId = 1;
    this.current = null;  // { id, startedAt, timer }
    this.waiting = null;  // { id, template, vars }
    this.worker = null;
    this.ready = false;
    this.source = null;
  }

  start() {
    this.ready = false;
    this.sent = { template: null, vars: null };
    this.onState("loading");
    try {
      if (this.source === null) {
        this.source = URL.createObjectURL(new Blob([YAMLGEN_WORKER_SOURCE], { type: "text/javascript" }));
      }
      this.worker = new Worker(this.source);
    } catch (failure) {
      this.onState("failed", String(failure && failure.message));
      return;
    }
    const worker = this.worker;
    worker.onmessage = ({ data }) => worker === this.worker && this.received(data);
    worker.onerror = (event) => {
      if (worker !== this.worker) return;
      event.preventDefault();
      this.fail(event.message || "the engine's worker could not start");
    };
  }

  // Template and variables as strings, and the line-end choice they were
  // made with; returns the request's id.
  render(template, vars, lineEnd) {
    const request = { id: this.nextId++, template, vars, lineEnd };
    if (this.current !== null && performance.now() - this.current.startedAt > SUPERSEDE_AFTER_MS) {
      this.restart();
    }
    this.waiting = request;
    this.sendWaiting();
    return request.id;
  }

  // Ends the run in progress (if any) with a fresh engine.
  stop(reason = "user") {
    if (this.current === null) return;
    const { id } = this.current;
    this.restart();
    this.onResult({ id, stopped: reason });
  }

  running() {
    return this.current !== null;
  }

  restart() {
    if (this.current !== null) clearTimeout(this.current.timer);
    this.current = null;
    if (this.worker !== null) this.worker.terminate();
    this.start();
  }

  fail(detail) {
    if (this.current !== null) clearTimeout(this.current.timer);
    this.current = null;
    this.worker.terminate();
    this.onState("failed", detail);
  }

  sendWaiting() {
    if (!this.ready || this.current !== null || this.waiting === null) return;
    const request = this.waiting;
    this.waiting = null;
    const timer = setTimeout(() => this.stop("time"), this.timeLimitMs);
    this.current = { id: request.id, startedAt: performance.now(), timer };
    // The Worker keeps the panes it was last sent: a pane that did not
    // change is not copied to it again.
    const message = { id: request.id, lineEnd: request.lineEnd };
    for (const pane of ["template", "vars"]) {
      if (request[pane] !== this.sent[pane]) message[pane] = this.sent[pane] = request[pane];
    }
    this.worker.postMessage(message);
    this.onState("running");
  }

  received(data) {
    if (data.ready) {
      this.ready = true;
      this.onState("ready");
      this.sendWaiting();
      return;
    }
    if (data.failed !== undefined) {
      this.fail(data.failed);
      return;
    }
    if (data.fragment !== undefined) {
      this.onFragment(data);
      return;
    }
    if (this.current === null || data.id !== this.current.id) return;
    if (data.stopped) {
      // The module is unfit for another run: a fresh one takes the next
      // input, never this one again.
      const { id } = this.current;
      this.restart();
      this.onResult({ id, stopped: data.stopped, detail: data.detail });
      return;
    }
    clearTimeout(this.current.timer);
    this.current = null;
    this.onState("ready");
    this.onResult(data);
    this.sendWaiting();
  }
}
