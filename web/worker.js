// Runs one game of Kodrell (kodrell.js and kodrell.wasm, built by emscripten
// from the console game's own source) with its standard streams on the
// page's pseudo-terminal.
//
// The page starts a TtyServer (xterm-pty) on this worker, whose first
// message is the SharedArrayBuffer through which a TtyClient blocks until
// the page has a line for it. The game's terminal reads and writes go
// straight to that client:
//  - a write goes out whole, as one request: the game writes a line or a
//    listing at a time, and a request per byte made a long turn take seconds;
//  - a read returns what the line discipline hands over, at most as much as
//    asked for; an empty hand-over (Ctrl-D on an empty line) is end of input,
//    as on a console, not a byte.
//
// index.html starts this worker early, with the page's query; it fetches
// the game's wasm before the first message.
// `worker.js?t=SECONDS` freezes the clock at that second, so that a game can
// be replayed (the game seeds its generator from the clock before every guess).
"use strict";

importScripts("workerTools.js");

// Inside a function: kodrell.js declares its own globals (wasmBinary, ...).
(() => {
  const params = new URLSearchParams(self.location.search);

  // Fetch the game's code now: the worker starts while the page is still
  // setting up its terminal, and the first message comes after that.
  function fetchBytes(file) {
    const request = new XMLHttpRequest();
    request.open("GET", file, false);
    request.responseType = "arraybuffer";
    request.send(null);
    return request.status === 200 ? new Uint8Array(request.response) : undefined;
  }
  const gameBinary = fetchBytes("kodrell.wasm");

  self.onmessage = (message) => {
    self.onmessage = null;
    const client = new TtyClient(message.data);

    const frozen = params.get("t");
    if (frozen !== null && /^[0-9]+$/.test(frozen)) {
      const ms = Number(frozen) * 1000;
      Date.now = () => ms;
    }

    let pending = [];
    function read(stream, buffer, offset, length) {
      // musl reads into two buffers at once, the first often of length 0:
      // that must not take a line (or an end of input) meant for the second.
      if (length === 0) return 0;
      if (pending.length === 0) {
        pending = client.onRead();
        if (pending.length === 0) return 0;
      }
      const chunk = pending.splice(0, length);
      buffer.set(chunk, offset);
      return chunk.length;
    }
    function write(stream, buffer, offset, length) {
      if (length > 0) client.onWrite(Array.from(buffer.subarray(offset, offset + length)));
      return length;
    }

    self.Module = {
      locateFile: (file) => new URL(file, self.location.href).href,
      wasmBinary: gameBinary,
      preRun: [() => {
        /* global TTY */
        TTY.stream_ops.read = read;
        TTY.stream_ops.write = write;
      }],
      onExit: (status) => self.postMessage({ kodrell: "exit", status }),
    };
    importScripts("kodrell.js");
  };
})();
