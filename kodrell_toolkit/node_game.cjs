// Runs the emscripten build of the game under node, as a console program
// fed from a file or a pipe: node node_game.cjs PATH/kodrell.js [SECONDS]
//
// The whole of standard input is read first (the game's reads cannot wait
// for more in node), then handed over byte by byte; the game's output goes
// to standard output byte for byte, with no line added or translated. With
// SECONDS, Date.now (where the game's time() comes from) is frozen there.
"use strict";
const fs = require("fs");
const path = require("path");

const [script, seconds] = process.argv.slice(2);
if (!script) {
  process.stderr.write("usage: node node_game.cjs PATH/kodrell.js [SECONDS]\n");
  process.exit(2);
}
if (seconds !== undefined) {
  const ms = Number(seconds) * 1000;
  Date.now = () => ms;
}

const input = fs.readFileSync(0);
let position = 0;
const output = [];
function flush() {
  if (output.length > 0) {
    fs.writeSync(1, Buffer.from(output));
    output.length = 0;
  }
}
process.on("exit", flush);

const file = path.resolve(script);
const Module = {
  stdin: () => (position < input.length ? input[position++] : null),
  stdout: (byte) => {
    output.push(byte & 0xff);
    if (output.length >= 1 << 16) flush();
  },
  stderr: (byte) => fs.writeSync(2, Buffer.from([byte & 0xff])),
  onExit: flush,
};
// The generated script declares `var Module` and takes the object it finds
// under that name; a function parameter of that name hands this one over.
const run = new Function("Module", "require", "__filename", "__dirname",
  fs.readFileSync(file, "utf8"));
run(Module, require, file, path.dirname(file));
