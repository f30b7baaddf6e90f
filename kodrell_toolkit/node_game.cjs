// Runs the emscripten build of the game under node, as a console program
// fed from a file or a pipe: node node_game.cjs PATH/kodrell.js [SECONDS]
//
// The build is the page's game built for node (web/web.cmake): a module
// factory whose reads, writes and clock are the hooks of web/kodrell_io.js.
// The whole of standard input is read first and handed over in one piece,
// then end of input; the game's output goes to standard output byte for
// byte, with no line added or translated. With SECONDS, the game's clock is
// frozen there.
"use strict";
const fs = require("fs");
const path = require("path");

const [script, seconds] = process.argv.slice(2);
if (!script) {
  process.stderr.write("usage: node node_game.cjs PATH/kodrell.js [SECONDS]\n");
  process.exit(2);
}

const input = fs.readFileSync(0);
let handedOver = false;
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
    const bytes = handedOver ? new Uint8Array(0) : new Uint8Array(input);
    handedOver = true;
    return bytes;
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
