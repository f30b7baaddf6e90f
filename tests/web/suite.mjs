// The page's tests in one engine (engines.mjs), the same for each: the
// scenarios every engine plays (scenarios.mjs), axe-core and the keyboard
// (access.mjs), the page's policy and live regions (policy.mjs) and the
// aids for a player who errs (mending.mjs) and the web app (app.mjs), each
// where the engine can (ENGINES), the page copied
// alone into an empty folder and opened from disk and from Python's plain
// static server. test_browser.mjs, test_firefox.mjs and test_webkit.mjs
// each run it for one engine. The tests stop at the first failure.
// Environment: see site.mjs and engines.mjs (tests/web/CMakeLists.txt sets it).
import { after, before, describe, test as nodeTest } from "node:test";
import assert from "node:assert/strict";
import { installedApp, offlineApp } from "./app.mjs";
import { ENGINES, closeLeavesNone, launch, processesSoFar } from "./engines.mjs";
import { ACCESS_SCENARIOS, CHROMIUM_ACCESS_SCENARIOS, KEYBOARD_SCENARIOS } from "./access.mjs";
import { AIDS_SCENARIOS, endInOneStep, replayRefused } from "./mending.mjs";
import { CHROMIUM_POLICY_SCENARIOS, POLICY_SCENARIOS } from "./policy.mjs";
import { ENGINE_SCENARIOS, PASTE_SCENARIOS, nextQuestion, phoneGame, secretsFor } from "./scenarios.mjs";
import { failFast, servedCopies } from "./site.mjs";

export function engineSuite(engine) {
  const can = ENGINES[engine];
  const test = failFast(nodeTest);
  const secrets = secretsFor(`${engine} test`);
  let site;
  let browser;
  // What ran under this test before the browser: the static server.
  let ownProcesses;

  before(async () => {
    site = await servedCopies();
    ownProcesses = processesSoFar();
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

  const scenarios = (table) => {
    for (const [name, scenario] of Object.entries(table)) {
      test(name, () => scenario(browser, site.urls, secrets));
    }
  };

  describe(`the page plays the game in ${engine}`, () => scenarios(ENGINE_SCENARIOS));

  describe(`playing without sight or mouse in ${engine}`, () => scenarios({
    ...ACCESS_SCENARIOS, ...(can.keyboard ? KEYBOARD_SCENARIOS : {}),
    ...(can.chromium ? CHROMIUM_ACCESS_SCENARIOS : {}), ...POLICY_SCENARIOS,
    ...(can.chromium ? CHROMIUM_POLICY_SCENARIOS : {}),
  }));

  describe(`the aids for a player who errs in ${engine}`, () => scenarios(AIDS_SCENARIOS));

  if (can.chromium) {
    describe(`pastes and typing ahead in ${engine}`, () => scenarios(PASTE_SCENARIOS));

    describe(`${engine} alone`, () => {
      test("a phone: a whole game won by tapping the page's keys", () =>
        phoneGame(browser, site.urls.file, secrets[1]));

      test("the end in one step on a phone (390 x 844), by the page's own keys", () =>
        endInOneStep(browser, site.urls, { phones: [true] }));

      test("a take-back whose replay would differ is refused, and the game stays as it is", () =>
        replayRefused(browser, site.urls));

      test("on a desktop the answer keys are out of the way", async () => {
        const page = await browser.open(site.urls.file);
        await nextQuestion(page, 1);
        assert.equal(await page.evaluate(() => [...document.querySelectorAll("#keys button")]
          .some((key) => key.checkVisibility()), null), false);
        await page.close();
      });
    });

    test("the web app installs, plays with its server stopped and updates (a profile on disk)", () =>
      installedApp(secrets));
  } else {
    test("the web app plays with its server stopped, and updates", () => offlineApp(browser, secrets));
  }

  test("no page asked for anything but itself, wrote a console error or threw", () => {
    assert.deepEqual(browser.problems, []);
  });

  test("closing the browser leaves no process of it, its driver or its display", () =>
    closeLeavesNone(ownProcesses, () => {
      const closing = browser;
      browser = null;
      return closing.close();
    }, "no browser process was seen"));
}
