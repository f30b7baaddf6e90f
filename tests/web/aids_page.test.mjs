// The aids for a player who errs (mending.mjs) in headless Chromium, and
// the end in one step on its phone too. Firefox and WebKit play the same
// scenarios in engines.test.mjs.
// Environment: see site.mjs (tests/web/CMakeLists.txt sets it).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { launch } from "./chromium.mjs";
import { AIDS_SCENARIOS, endInOneStep } from "./mending.mjs";
import { servedCopies } from "./site.mjs";

let site;
let browser;

before(async () => {
  site = await servedCopies();
  browser = await launch();
});

after(async () => {
  await browser?.close();
  site?.stop();
});

for (const [name, scenario] of Object.entries(AIDS_SCENARIOS)) {
  test(name, () => scenario(browser, site.urls));
}

test("the end in one step on a phone (390 x 844), by the page's own keys", () =>
  endInOneStep(browser, site.urls, { phones: [true] }));

test("no page wrote a console error, threw, or asked for anything but itself", () => {
  assert.deepEqual(browser.problems, []);
});
