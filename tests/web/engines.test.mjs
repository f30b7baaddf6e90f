// The scenarios every engine runs (scenarios.mjs), in the engine that
// KODRELL_ENGINE names: firefox or webkit (engines.mjs). The page is copied
// alone into an empty folder and opened from disk and from Python's plain
// static server, as in Chromium's test (browser.test.mjs).
// Environment: see site.mjs and engines.mjs (tests/web/CMakeLists.txt sets it).
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { descendants, launch, stillRunning } from "./engines.mjs";
import { CODES, ENGINE_SCENARIOS } from "./scenarios.mjs";
import { chooseSeed, env, loneCopy, staticServer } from "./site.mjs";

const engine = env("KODRELL_ENGINE");
let folder;
let server;
let browser;
let urls;
// What ran under this test before the browser: the static server.
let ownProcesses;
const seed = chooseSeed(`${engine} test`);
// 9876 and one secret by the suite's seed rule.
const secrets = ["9876", CODES[seed % CODES.length]];

before(async () => {
  folder = loneCopy({ "kodrell-ten-turns.html": env("KODRELL_WEB_TEN_TURNS") });
  server = await staticServer(folder.dir);
  ownProcesses = new Set(descendants().map((p) => p.pid));
  browser = await launch(engine);
  console.log(`engine: ${browser.name}`);
  urls = { file: folder.fileUrl(), http: `${server.origin}/kodrell.html`,
    tenTurns: folder.fileUrl("kodrell-ten-turns.html") };
});

after(async () => {
  // Only after a failure is the browser still open here.
  try {
    await browser?.close();
  } finally {
    server?.stop();
    folder?.remove();
  }
});

describe(`the page plays the game in ${engine}`, () => {
  for (const [name, scenario] of Object.entries(ENGINE_SCENARIOS)) {
    test(name, () => scenario(browser, urls, secrets));
  }
});

test("no page asked for anything but itself, wrote a console error or threw", () => {
  assert.deepEqual(browser.problems, []);
});

test("closing the browser leaves no process of it, its driver or its display", async () => {
  const running = descendants().filter((p) => !ownProcesses.has(p.pid));
  assert.ok(running.length > 0, "no browser process was seen");
  const closing = browser;
  browser = null;
  await closing.close();
  assert.deepEqual(stillRunning(running), []);
});
