// The browser build's figures: the page's weight (the one file, gzipped),
// the time from navigation to the first prompt in headless Chromium from
// file:// (median of several loads, a fresh browser context each), and,
// with KODRELL_WEB_BENCH_TESTS=1, how long each engine's browser tests take.
//
// Usage (make web-bench sets the environment, see site.mjs):
//   node tests/web/bench.mjs [LOADS]
// Exits 1 when the page weighs more than its target of 220 KB gzipped.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";
import { launch } from "./chromium.mjs";
import { PROMPT } from "./scenarios.mjs";
import { PAGE, loneCopy } from "./site.mjs";

const LOADS = Number(process.argv[2] ?? 5);
const WEIGHT_TARGET = 220_000;  // bytes, gzipped (KB = 1000 bytes)
const TIME_GOAL = 1000;  // ms to the first prompt

const kb = (bytes) => (bytes / 1000).toFixed(1);
const data = fs.readFileSync(PAGE);
const gzipped = zlib.gzipSync(data, { level: 9 }).length;
console.log(`${path.basename(PAGE)}: ${kb(data.length)} KB, ${kb(gzipped)} KB gzipped ` +
  `(target <= ${kb(WEIGHT_TARGET)}: ${gzipped <= WEIGHT_TARGET ? "met" : "MISSED"})`);

const folder = loneCopy();
const browser = await launch();
const times = [];
try {
  for (let i = 0; i < LOADS; i++) {
    const page = await browser.open(folder.fileUrl(), { fresh: true });
    // Milliseconds since navigation started, when the prompt is on the screen.
    const handle = await page.raw.waitForFunction((prompt) => {
      const buffer = window.kodrell?.term.buffer.active;
      if (!buffer) return false;
      for (let y = buffer.length - 1; y >= 0; y--) {
        if (buffer.getLine(y).translateToString(true).startsWith(prompt)) return performance.now();
      }
      return false;
    }, PROMPT, { polling: 5, timeout: 20000 });
    times.push(await handle.jsonValue());
    await page.close();
  }
} finally {
  await browser.close();
  folder.remove();
}
times.sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];
console.log(`file:// to the first prompt (${LOADS} loads): median ${median.toFixed(0)} ms, ` +
  `min ${times[0].toFixed(0)} ms, max ${times.at(-1).toFixed(0)} ms ` +
  `(goal <= ${TIME_GOAL}: ${median <= TIME_GOAL ? "met" : "missed"})`);

if (process.env.KODRELL_WEB_BENCH_TESTS === "1") {
  // Each engine's test, one after the other: [name, file, KODRELL_ENGINE].
  for (const [name, file, engine] of [["Chromium", "browser.test.mjs"],
    ["Firefox", "engines.test.mjs", "firefox"], ["WebKit", "engines.test.mjs", "webkit"]]) {
    const test = path.join(path.dirname(fileURLToPath(import.meta.url)), file);
    const start = Date.now();
    const run = spawnSync(process.execPath, ["--test", test],
      { stdio: "ignore", env: { ...process.env, KODRELL_ENGINE: engine } });
    console.log(`${name} tests (${file}): ${((Date.now() - start) / 1000).toFixed(1)} s, ` +
      (run.status === 0 ? "passed" : "FAILED"));
  }
}
process.exit(gzipped <= WEIGHT_TARGET ? 0 : 1);
