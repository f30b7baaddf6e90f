// The browser build's figures: the page's weight (the one file, gzipped)
// and its parts' (each inlined script and stylesheet, gzipped alone), the
// time from navigation to the first prompt in headless Chromium from
// file:// (median of several loads, a fresh browser context each), and,
// with KODRELL_WEB_BENCH_TESTS=1, how long each engine's browser tests take.
// With KODRELL_WEB_BENCH_BASE_PAGE (an earlier page, tests/web/base_page.sh
// builds one) the two pages are loaded in turn, and the ratio of their
// median times is printed.
//
// Usage (make web-bench sets the environment, see site.mjs):
//   node tests/web/bench.mjs [LOADS]
// Exits 1 when the page weighs more than its target of 100 KB gzipped.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";
import { launch } from "./chromium.mjs";
import { PROMPT } from "./scenarios.mjs";
import { PAGE, loneCopy } from "./site.mjs";

const LOADS = Number(process.argv[2] ?? 5);
const WEIGHT_TARGET = 100_000;  // bytes, gzipped (KB = 1000 bytes)
const TIME_GOAL = 1000;  // ms to the first prompt
const RATIO_GOAL = 0.6;  // the page's median time over the earlier page's
const BASE_PAGE = process.env.KODRELL_WEB_BENCH_BASE_PAGE;
const HERE = path.dirname(fileURLToPath(import.meta.url));

const kb = (bytes) => (bytes / 1000).toFixed(1);
const gzip = (text) => zlib.gzipSync(text, { level: 9 }).length;
const data = fs.readFileSync(PAGE);
const gzipped = gzip(data);
console.log(`${path.basename(PAGE)}: ${kb(data.length)} KB, ${kb(gzipped)} KB gzipped ` +
  `(target <= ${kb(WEIGHT_TARGET)}: ${gzipped <= WEIGHT_TARGET ? "met" : "MISSED"})`);

// The parts, by the names web/index.html gives them, in its order: the
// page's scripts and stylesheets as tools/inline.py put them in, the rest
// (the markup, the policy, the licence notices) as what is left.
const template = fs.readFileSync(path.join(HERE, "..", "..", "web", "index.html"), "utf8");
const page = data.toString("utf8");
const parts = [];
for (const [tag, names] of [["style", template.matchAll(/<link rel="stylesheet" href="([^"]+)">/g)],
  ["script", template.matchAll(/<script src="([^"]+)"><\/script>/g)]]) {
  const bodies = [...page.matchAll(new RegExp(`<${tag}>([\\s\\S]*?)</${tag}>`, "g"))].map((m) => m[1]);
  for (const [i, [, name]] of [...names].entries()) parts.push([name, bodies[i]]);
}
const inlined = parts.reduce((sum, [, body]) => sum + body.length, 0);
let rest = page;
for (const [, body] of parts) rest = rest.replace(body, "");
parts.push(["the rest (markup, policy, licences)", rest]);
console.log(`parts, each gzipped alone: ${parts.map(([name, body]) => `${name} ${kb(gzip(body))} KB`).join(", ")}`);
if (inlined + rest.length !== page.length) throw new Error("the parts do not add up to the page");

// Milliseconds from the start of navigation until the prompt is on the
// screen of `url`, in a fresh context.
async function firstPrompt(browser, url) {
  const tab = await browser.open(url, { fresh: true });
  // The prompt as drawn: the open line of today's page, a row of the
  // terminal on an earlier page.
  const handle = await tab.raw.waitForFunction((prompt) => {
    const drawn = document.getElementById("prompt")?.innerText ??
      [...document.querySelectorAll(".xterm-rows > div")].map((row) => row.textContent).join("\n");
    return drawn.includes(prompt) ? performance.now() : false;
  }, PROMPT, { polling: 5, timeout: 20000 });
  const ms = await handle.jsonValue();
  await tab.close();
  return ms;
}

const median = (times) => [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];
const summary = (times) => `median ${median(times).toFixed(0)} ms, min ${Math.min(...times).toFixed(0)} ms, ` +
  `max ${Math.max(...times).toFixed(0)} ms`;

const folder = loneCopy(BASE_PAGE ? { "base.html": BASE_PAGE } : {});
const browser = await launch();
const times = [];
const baseTimes = [];
try {
  for (let i = 0; i < LOADS; i++) {
    // In turn, so that a change of the machine's load falls on both.
    if (BASE_PAGE) baseTimes.push(await firstPrompt(browser, folder.fileUrl("base.html")));
    times.push(await firstPrompt(browser, folder.fileUrl()));
  }
} finally {
  await browser.close();
  folder.remove();
}
console.log(`file:// to the first prompt (${LOADS} loads): ${summary(times)} ` +
  `(goal <= ${TIME_GOAL}: ${median(times) <= TIME_GOAL ? "met" : "missed"})`);
if (BASE_PAGE) {
  const ratio = median(times) / median(baseTimes);
  console.log(`the earlier page, loaded in turn with it: ${summary(baseTimes)}, ` +
    `${kb(gzip(fs.readFileSync(BASE_PAGE)))} KB gzipped; ratio of the medians ${ratio.toFixed(2)} ` +
    `(goal <= ${RATIO_GOAL}: ${ratio <= RATIO_GOAL ? "met" : "missed"})`);
}

if (process.env.KODRELL_WEB_BENCH_TESTS === "1") {
  // Each engine's test, one after the other: [name, file, KODRELL_ENGINE].
  for (const [name, file, engine] of [["Chromium", "browser.test.mjs"],
    ["Firefox", "engines.test.mjs", "firefox"], ["WebKit", "engines.test.mjs", "webkit"]]) {
    const test = path.join(path.dirname(fileURLToPath(import.meta.url)), file);
    const start = Date.now();
    const run = spawnSync(process.execPath, ["--test", test],
      { encoding: "utf8", maxBuffer: 64 << 20, env: { ...process.env, KODRELL_ENGINE: engine } });
    console.log(`${name} tests (${file}): ${((Date.now() - start) / 1000).toFixed(1)} s, ` +
      (run.status === 0 ? "passed" : "FAILED"));
    // A failure's first test and its error, to see why.
    if (run.status !== 0) {
      const report = run.stdout.split("\n");
      const at = report.findIndex((line) => /^\s*not ok/.test(line));
      console.log(report.slice(at, at + 16).join("\n"));
    }
  }
}
process.exit(gzipped <= WEIGHT_TARGET ? 0 : 1);
