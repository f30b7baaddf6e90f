// Whole games of Kodrell on its one-file page in headless Chromium (Debian's,
// driven by playwright-core): the page copied alone into an empty folder,
// opened from disk and from Python's plain static server. The scenarios
// (scenarios.mjs) are the ones every engine runs; the phone, screen reader
// mode and a desktop's keys are Chromium's alone here.
// Environment: see site.mjs (tests/web/CMakeLists.txt sets it).
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { launch } from "./chromium.mjs";
import {
  CODES, ENGINE_SCENARIOS, nextQuestion, phoneGame,
} from "./scenarios.mjs";
import { chooseSeed, env, loneCopy, staticServer } from "./site.mjs";

let folder;
let server;
let browser;
let urls;
const seed = chooseSeed("browser test");
// 9876 and one secret by the suite's seed rule.
const secrets = ["9876", CODES[seed % CODES.length]];

before(async () => {
  folder = loneCopy({ "kodrell-ten-turns.html": env("KODRELL_WEB_TEN_TURNS") });
  server = await staticServer(folder.dir);
  browser = await launch();
  urls = { file: folder.fileUrl(), http: `${server.origin}/kodrell.html`,
    tenTurns: folder.fileUrl("kodrell-ten-turns.html") };
});

after(async () => {
  await browser?.close();
  server?.stop();
  folder?.remove();
});

describe("the page plays the game in Chromium", () => {
  for (const [name, scenario] of Object.entries(ENGINE_SCENARIOS)) {
    test(name, () => scenario(browser, urls, secrets));
  }
});

describe("Chromium only", () => {
  test("a phone: a whole game won by tapping the page's keys", () =>
    phoneGame(browser, urls.file, secrets[1]));

  test("on a desktop the answer keys are out of the way", async () => {
    const page = await browser.open(urls.file);
    await nextQuestion(page, 1);
    assert.equal(await page.raw.getByRole("button", { name: "Enter", exact: true }).isVisible(), false);
    await page.close();
  });

  test("screen reader mode gives assistive technology the game's text", async () => {
    const page = await browser.open(`${urls.file}?reader=1`);
    await nextQuestion(page, 1);
    // The tree follows the screen after a short debounce.
    await page.raw.waitForFunction(() => /guess out of 4536 feasible solution is: \d{4}/.test(
      document.querySelector(".xterm-accessibility-tree")?.textContent ?? ""), null, { timeout: 5000 });
    assert.ok(await page.raw.locator("#reader").isChecked());
    await page.close();
  });
});

test("no page wrote a console error, threw, or asked for anything but itself", () => {
  assert.deepEqual(browser.problems, []);
});
