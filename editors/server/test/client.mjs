// A small JSON-RPC client for the language server over its standard streams.
import { spawn } from "node:child_process";
import { fileURLToPath } from "node:url";

export const SERVER = fileURLToPath(new URL("../server.mjs", import.meta.url));

// Content-Length framed JSON-RPC over the server's standard streams.
export class Client {
  #nextId = 1;
  #pending = new Map();
  #buffer = Buffer.alloc(0);
  #waiters = [];
  notifications = [];

  constructor(server = SERVER) {
    this.process = spawn(process.execPath, [server, "--stdio"], { stdio: ["pipe", "pipe", "inherit"] });
    this.process.stdout.on("data", (chunk) => this.#receive(chunk));
  }

  #receive(chunk) {
    this.#buffer = Buffer.concat([this.#buffer, chunk]);
    for (;;) {
      const headerEnd = this.#buffer.indexOf("\r\n\r\n");
      if (headerEnd < 0) return;
      const length = Number(/Content-Length: (\d+)/i.exec(this.#buffer.subarray(0, headerEnd).toString())[1]);
      if (this.#buffer.length < headerEnd + 4 + length) return;
      const message = JSON.parse(this.#buffer.subarray(headerEnd + 4, headerEnd + 4 + length).toString());
      this.#buffer = this.#buffer.subarray(headerEnd + 4 + length);
      this.#dispatch(message);
    }
  }

  #dispatch(message) {
    if (message.id !== undefined && this.#pending.has(message.id)) {
      const { resolve, reject } = this.#pending.get(message.id);
      this.#pending.delete(message.id);
      if (message.error) reject(new Error(message.error.message));
      else resolve(message.result);
    } else if (message.id !== undefined) {
      // A request from the server (configuration, registration): answer it.
      this.#send({ jsonrpc: "2.0", id: message.id, result: null });
    } else {
      this.notifications.push(message);
      this.#waiters = this.#waiters.filter((waiter) => !waiter(message));
    }
  }

  #send(message) {
    const body = Buffer.from(JSON.stringify(message));
    this.process.stdin.write(`Content-Length: ${body.length}\r\n\r\n`);
    this.process.stdin.write(body);
  }

  request(method, params) {
    const id = this.#nextId++;
    this.#send({ jsonrpc: "2.0", id, method, params });
    return new Promise((resolve, reject) => this.#pending.set(id, { resolve, reject }));
  }

  notify(method, params) {
    this.#send({ jsonrpc: "2.0", method, params });
  }

  // The next notification (from now on) that `accept` takes.
  next(accept, timeoutMs = 20000) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error("no such notification in time")), timeoutMs);
      this.#waiters.push((message) => {
        if (!accept(message)) return false;
        clearTimeout(timer);
        resolve(message);
        return true;
      });
    });
  }

  diagnostics(uri) {
    return this.next((m) => m.method === "textDocument/publishDiagnostics" && m.params.uri === uri).then(
      (m) => m.params,
    );
  }

  async stop() {
    await this.request("shutdown", null);
    this.notify("exit", null);
    await new Promise((resolve) => this.process.once("exit", resolve));
  }
}
