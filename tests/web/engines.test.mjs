// The scenarios every engine runs (scenarios.mjs), in the engine that
// KODRELL_ENGINE names: firefox or webkit (engines.mjs). The page is copied
// alone into an empty folder and opened from disk and from Python's plain
// static server, as in Chromium's test (browser.test.mjs). axe-core runs in
// both (access.mjs), the keyboard and zoom scenarios in Firefox.
// Environment: see site.mjs and engines.mjs (tests/web/CMakeLists.txt sets it).
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { offlineApp } from "./app.mjs";
import { descendants, launch, stillRunning } from "./engines.mjs";
import { ACCESS_SCENARIOS, KEYBOARD_SCENARIOS } from "./access.mjs";
import { POLICY_SCENARIOS } from "./policy.mjs";
import { AIDS_SCENARIOS } from "./mending.mjs";
import { ENGINE_SCENARIOS, secretsFor } from "./scenarios.mjs";
import { env, servedCopies } from "./site.mjs";

const engine = env("KODRELL_ENGINE");
let site;
let browser;
// What ran under this test before the browser: the static server.
let ownProcesses;
const secrets = secretsFor(`${engine} test`);

before(async () => {
  site = await servedCopies();
  ownProcesses = new Set(descendants().map((p) => p.pid));
  browser = await launch(engine);
  console.log(`engine: ${browser.name}`);
});

after(async () => {
  // Only after a failure is the browser still open here.
  try {
    await browser?.close();
  } finally {
    site?.stop();
  }
});

describe(`the page plays the game in ${engine}`, () => {
  for (const [name, scenario] of Object.entries(ENGINE_SCENARIOS)) {
    test(name, () => scenario(browser, site.urls, secrets));
  }
});

describe(`playing without sight or mouse in ${engine}`, () => {
  const scenarios = { ...ACCESS_SCENARIOS, ...(engine === "firefox" ? KEYBOARD_SCENARIOS : {}),
    ...POLICY_SCENARIOS };
  for (const [name, scenario] of Object.entries(scenarios)) {
    test(name, () => scenario(browser, site.urls, secrets));
  }
});

describe(`the aids for a player who errs in ${engine}`, () => {
  for (const [name, scenario] of Object.entries(AIDS_SCENARIOS)) {
    test(name, () => scenario(browser, site.urls));
  }
});

test("the web app plays with its server stopped, and updates", () => offlineApp(browser, secrets));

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
