// Pastes and typing ahead on the one-file page in headless Chromium: the
// scenarios of scenarios.mjs's PASTE_SCENARIOS, on a lone copy opened from
// disk. Environment: see site.mjs (tests/web/CMakeLists.txt sets it).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { launch } from "./chromium.mjs";
import { PASTE_SCENARIOS } from "./scenarios.mjs";
import { loneCopy } from "./site.mjs";

let folder;
let browser;

before(async () => {
  folder = loneCopy();
  browser = await launch();
});

after(async () => {
  await browser?.close();
  folder?.remove();
});

for (const [name, scenario] of Object.entries(PASTE_SCENARIOS)) {
  test(name, () => scenario(browser, { file: folder.fileUrl() }));
}

test("no page wrote a console error, threw, or asked for anything but itself", () => {
  assert.deepEqual(browser.problems, []);
});
