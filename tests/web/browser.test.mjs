// Whole games of Kodrell on its one-file page in headless Chromium (Debian's,
// driven by playwright-core): the page copied alone into an empty folder,
// opened from disk and from Python's plain static server. The scenarios
// (scenarios.mjs) are the ones every engine runs; so is axe-core, and the
// keyboard and zoom (access.mjs) Firefox's too; the accessibility tree,
// forced colours, the phone and a desktop's keys are Chromium's alone here,
// and so are the pastes and the typing ahead (PASTE_SCENARIOS).
// Environment: see site.mjs (tests/web/CMakeLists.txt sets it).
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { installedApp } from "./app.mjs";
import { launch } from "./chromium.mjs";
import { ACCESS_SCENARIOS, CHROMIUM_ACCESS_SCENARIOS, KEYBOARD_SCENARIOS } from "./access.mjs";
import { CHROMIUM_POLICY_SCENARIOS, POLICY_SCENARIOS } from "./policy.mjs";
import { ENGINE_SCENARIOS, PASTE_SCENARIOS, nextQuestion, phoneGame, secretsFor } from "./scenarios.mjs";
import { servedCopies } from "./site.mjs";

let site;
let browser;
const secrets = secretsFor("browser test");

before(async () => {
  site = await servedCopies();
  browser = await launch();
});

after(async () => {
  await browser?.close();
  site?.stop();
});

describe("the page plays the game in Chromium", () => {
  for (const [name, scenario] of Object.entries(ENGINE_SCENARIOS)) {
    test(name, () => scenario(browser, site.urls, secrets));
  }
});

describe("playing without sight or mouse in Chromium", () => {
  for (const [name, scenario] of Object.entries({ ...ACCESS_SCENARIOS, ...KEYBOARD_SCENARIOS,
    ...CHROMIUM_ACCESS_SCENARIOS, ...POLICY_SCENARIOS, ...CHROMIUM_POLICY_SCENARIOS })) {
    test(name, () => scenario(browser, site.urls, secrets));
  }
});

describe("pastes and typing ahead in Chromium", () => {
  for (const [name, scenario] of Object.entries(PASTE_SCENARIOS)) {
    test(name, () => scenario(browser, site.urls));
  }
});

describe("Chromium only", () => {
  test("a phone: a whole game won by tapping the page's keys", () =>
    phoneGame(browser, site.urls.file, secrets[1]));

  test("on a desktop the answer keys are out of the way", async () => {
    const page = await browser.open(site.urls.file);
    await nextQuestion(page, 1);
    assert.equal(await page.raw.getByRole("button", { name: "Enter", exact: true }).isVisible(), false);
    await page.close();
  });

});

test("the web app installs, plays with its server stopped and updates (a profile on disk)", () =>
  installedApp(secrets));

test("no page wrote a console error, threw, or asked for anything but itself", () => {
  assert.deepEqual(browser.problems, []);
});
