// The browser build's figures: page weight (every file the page loads,
// gzipped) and the time from navigation to the first prompt in headless
// Chromium, median of several loads with an empty cache each.
//
// Usage (make web-bench sets the environment, see page_helpers.mjs):
//   node tests/web/bench.mjs [LOADS]
// Exits 1 when the page weighs more than its target of 220 KB gzipped.
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { PROMPT, SITE, launchBrowser, startServer } from "./page_helpers.mjs";

const LOADS = Number(process.argv[2] ?? 9);
const WEIGHT_TARGET = 220_000;  // bytes, gzipped (KB = 1000 bytes)

const server = await startServer();
const browser = await launchBrowser();
const requested = new Set();
const times = [];
try {
  for (let i = 0; i < LOADS; i++) {
    const context = await browser.newContext();
    context.on("request", (request) => requested.add(new URL(request.url()).pathname));
    const page = await context.newPage();
    await page.goto(server.origin + "/");
    // Milliseconds since navigation started, when the prompt is on the screen.
    const handle = await page.waitForFunction((prompt) => {
      const buffer = window.kodrell?.term.buffer.active;
      if (!buffer) return false;
      for (let y = buffer.length - 1; y >= 0; y--) {
        if (buffer.getLine(y).translateToString(true).startsWith(prompt)) return performance.now();
      }
      return false;
    }, PROMPT, { polling: 5, timeout: 20000 });
    times.push(await handle.jsonValue());
    await context.close();
  }
} finally {
  await browser.close();
  server.stop();
}

const files = [...requested].map((name) => (name === "/" ? "index.html" : name.slice(1))).sort();
let total = 0;
const rows = files.map((file) => {
  const data = fs.readFileSync(path.join(SITE, file));
  const gzipped = zlib.gzipSync(data, { level: 9 }).length;
  total += gzipped;
  return [file, data.length, gzipped];
});
const kb = (bytes) => (bytes / 1000).toFixed(1);
console.log("file                     bytes   gzipped (KB)");
for (const [file, size, gzipped] of rows) {
  console.log(`${file.padEnd(22)} ${String(size).padStart(8)}   ${kb(gzipped).padStart(6)}`);
}
console.log(`${"page weight".padEnd(22)} ${"".padStart(8)}   ${kb(total).padStart(6)}` +
  `   target <= ${kb(WEIGHT_TARGET)}: ${total <= WEIGHT_TARGET ? "met" : "MISSED"}`);
times.sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];
console.log(`time to first prompt (${LOADS} loads, empty cache): median ${median.toFixed(0)} ms, ` +
  `min ${times[0].toFixed(0)} ms, max ${times.at(-1).toFixed(0)} ms`);
process.exit(total <= WEIGHT_TARGET ? 0 : 1);
