// Runs the emscripten build of the game under node, as a console program
// would run, one game after another, each in a module of its own as on a
// new page (starting node is most of what a game costs):
//
//   node node_game.cjs PATH/kodrell.js
//
// The build is the page's game built for node (cmake/web.cmake): a module
// factory whose reads, writes and clock are the hooks of web/kodrell_io.js,
// so its reads go through the same read function as the page's. A game's
// whole input is read first, then handed over as the page's line
// discipline hands it over: a line at a time (its LF included), a last
// unfinished line as it is, then an empty hand-over for end of input. As on
// the page, a hand-over is sometimes there when the game asks (typed ahead)
// and sometimes a promise that the game sleeps on: here every other one.
//
// A request on standard input is a line "SECONDS SIZE LIMIT" (SECONDS the
// second the game's clock stands at, "-" for the real clock) and the
// game's SIZE bytes of input. The answer on standard output is a line
// "STATUS OUT ERR" and the OUT bytes the game wrote to standard output and
// the ERR bytes to standard error, byte for byte. STATUS is the exit
// status, or "over" once the output passed LIMIT bytes (the game is then
// dropped). End of input ends the program. kodrell_toolkit.runner's
// GameServer speaks this.
"use strict";
const fs = require("fs");
const path = require("path");

// The hand-overs of `input`: each call gives the next line (an empty one:
// end of input), every other one as a promise.
function handOvers(input) {
  let position = 0;
  let count = 0;
  return () => {
    const end = input.indexOf(10, position);
    const line = new Uint8Array(input.subarray(position, end < 0 ? input.length : end + 1));
    position += line.length;
    count += 1;
    return count % 2 === 1 ? line : new Promise((resolve) => setImmediate(resolve, line));
  };
}

// Reads exactly `size` bytes of standard input; fewer at its end.
function readInput(size) {
  const buffer = Buffer.alloc(size);
  let got = 0;
  while (got < size) {
    const n = fs.readSync(0, buffer, got, size - got, null);
    if (n === 0) break;
    got += n;
  }
  return buffer.subarray(0, got);
}

// The next request's line, or null at the end of input.
function readLine() {
  const bytes = [];
  const one = Buffer.alloc(1);
  for (;;) {
    if (fs.readSync(0, one, 0, 1, null) === 0) return bytes.length > 0 ? Buffer.from(bytes).toString() : null;
    if (one[0] === 10) return Buffer.from(bytes).toString();
    bytes.push(one[0]);
  }
}

function writeAll(buffer) {
  for (let done = 0; done < buffer.length;) done += fs.writeSync(1, buffer, done);
}

const EVENTS = ["uncaughtException", "unhandledRejection"];

async function serve(script) {
  const factory = require(path.resolve(script));
  // What the current game ends with; an error the runtime leaves uncaught
  // ends it too (node would end with status 1 and the error on stderr).
  let end = null;
  process.on("uncaughtException", (error) => end?.(1, `${error?.stack ?? error}\n`));
  process.on("unhandledRejection", (error) => end?.(1, `${error?.stack ?? error}\n`));
  for (let line = readLine(); line !== null; line = readLine()) {
    const [seconds, size, limit] = line.split(" ");
    const input = readInput(Number(size));
    const out = [];
    const err = [];
    let written = 0;
    const answer = await new Promise((resolve) => {
      end = (status, message = "") => {
        end = null;
        if (message) err.push(Buffer.from(message));
        resolve(status);
      };
      const before = EVENTS.map((event) => process.listeners(event));
      factory({
        kodrellRead: handOvers(input),
        kodrellWrite: (fd, bytes) => {
          if (!end) throw new Error("the game was dropped");
          if (fd !== 1) {
            err.push(Buffer.from(bytes));
            return;
          }
          out.push(Buffer.from(bytes));
          written += bytes.length;
          if (written > Number(limit)) {
            end("over");
            throw new Error("too much output");
          }
        },
        kodrellNow: seconds === "-" ? undefined : () => Number(seconds) * 1000,
        printErr: (text) => err.push(Buffer.from(`${text}\n`)),
        onExit: (status) => end?.(status),
        // The runtime's own quit would end node (or, while the game sleeps
        // in a read, set its exit status): the game's end is onExit's.
        quit: (status, toThrow) => {
          throw toThrow;
        },
      }).catch((error) => end?.(1, `${error?.stack ?? error}\n`));
      // The runtime's handlers, which rethrow and would keep each game's
      // memory: this server's own stand in for them.
      EVENTS.forEach((event, i) => {
        for (const listener of process.listeners(event)) {
          if (!before[i].includes(listener)) process.removeListener(event, listener);
        }
      });
    });
    const stdout = Buffer.concat(out);
    const stderr = Buffer.concat(err);
    writeAll(Buffer.concat([Buffer.from(`${answer} ${stdout.length} ${stderr.length}\n`), stdout, stderr]));
  }
}

const args = process.argv.slice(2);
if (args.length === 1 && !args[0].startsWith("-")) {
  serve(args[0]);
} else {
  process.stderr.write("usage: node node_game.cjs PATH/kodrell.js (requests on standard input)\n");
  process.exit(2);
}
