// Runs the emscripten build of the game under node, as a console program
// fed from a file or a pipe: node node_game.cjs PATH/kodrell.js [SECONDS]
//
// The build is the page's game built for node (cmake/web.cmake): a module
// factory whose reads, writes and clock are the hooks of packaging/web/kodrell_io.js,
// so its reads go through the same read function as the page's. The whole of
// standard input is read first, then handed over as the page's line
// discipline hands it over: a line at a time (its LF included), a last
// unfinished line as it is, then an empty hand-over for end of input. As on
// the page, a hand-over is sometimes there when the game asks (typed ahead)
// and sometimes a promise that the game sleeps on: here every other one. The
// game's output goes to standard output byte for byte, with no line added or
// translated. With SECONDS, the game's clock is frozen there.
"use strict";
const fs = require("fs");
const path = require("path");

const [script, seconds] = process.argv.slice(2);
if (!script) {
  process.stderr.write("usage: node node_game.cjs PATH/kodrell.js [SECONDS]\n");
  process.exit(2);
}

const input = fs.readFileSync(0);
let position = 0;
let handOvers = 0;
// The next line of the input (an empty one: end of input).
function nextLine() {
  const end = input.indexOf(10, position);
  const line = input.subarray(position, end < 0 ? input.length : end + 1);
  position += line.length;
  return new Uint8Array(line);
}
const output = [];
let buffered = 0;
function flush() {
  if (buffered > 0) {
    fs.writeSync(1, Buffer.concat(output));
    output.length = 0;
    buffered = 0;
  }
}
process.on("exit", flush);

require(path.resolve(script))({
  kodrellRead: () => {
    const line = nextLine();
    handOvers += 1;
    return handOvers % 2 === 1 ? line : new Promise((resolve) => setImmediate(resolve, line));
  },
  kodrellWrite: (fd, bytes) => {
    if (fd !== 1) {
      fs.writeSync(2, bytes);
      return;
    }
    output.push(Buffer.from(bytes));
    buffered += bytes.length;
    if (buffered >= 1 << 16) flush();
  },
  kodrellNow: seconds === undefined ? undefined : () => Number(seconds) * 1000,
  onExit: flush,
});
