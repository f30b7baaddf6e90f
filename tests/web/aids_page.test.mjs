// The aids for a player who errs (mending.mjs) in headless Chromium, and
// the end in one step on its phone too. Firefox and WebKit play the same
// scenarios in engines.test.mjs.
// Environment: see site.mjs (tests/web/CMakeLists.txt sets it).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { launch } from "./chromium.mjs";
import { AIDS_SCENARIOS, endInOneStep } from "./mending.mjs";
import { nextQuestion, withQuery } from "./scenarios.mjs";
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

// Chromium's accessibility tree, through playwright's ARIA snapshot.
test("Your game is a table in the accessibility tree: its caption, column headers, a row a guess", async () => {
  const page = await browser.open(withQuery(site.urls.file, "t=1700000000"));
  try {
    await nextQuestion(page, 1);
    await page.type("-");
    await page.press("Enter");
    await nextQuestion(page, 2);
    const tree = await page.raw.getByRole("table", { name: "Your game", exact: true }).ariaSnapshot();
    for (const header of ["Guess", "Code", "Answer", "Codes left"]) {
      assert.match(tree, new RegExp(`- columnheader "${header}"`), tree);
    }
    const rows = [...tree.matchAll(/- row "([^"]*)"/g)].map((m) => m[1]);
    // The code's four cells are read digit by digit.
    assert.deepEqual(rows.slice(1), ["1 9 1 6 7 - 1260", "2 8 2 0 1"], tree);
    assert.match(tree, /- rowheader "1"/, tree);
  } finally {
    await page.close();
  }
});

test("a take-back whose replay would differ is refused, and the game stays as it is", async () => {
  // The second game module the page starts, the take-back's replay, reads
  // every clock reading a day later than it is handed.
  const skewed = () => {
    let factory;
    let made = 0;
    const later = (module) => ({ ...module, kodrellNow: () => module.kodrellNow() + 86400000 });
    Object.defineProperty(window, "KodrellGame", {
      configurable: true,
      get: () => factory && ((module) => factory((made += 1) === 2 ? later(module) : module)),
      set: (real) => { factory = real; },
    });
  };
  const page = await browser.open(withQuery(site.urls.file, "t=1700000000"), { init: skewed });
  try {
    await nextQuestion(page, 1);
    await page.type("-");
    await page.press("Enter");
    await nextQuestion(page, 2);
    const before = await page.evaluate(() => [window.kodrell.text, window.kodrell.games], null);
    await page.raw.getByRole("button", { name: "Take back", exact: true }).click();
    await page.raw.locator("#aid-says").filter({ hasText: /./ }).waitFor();
    assert.equal(await page.evaluate(() => document.getElementById("aid-says").textContent, null),
      "The game would not replay as it was, so it stays as it is.");
    assert.deepEqual(await page.evaluate(() => [window.kodrell.text, window.kodrell.games], null), before);
    // The game goes on as it was.
    await page.raw.locator("#answer").focus();
    await page.type("+");
    await page.press("Enter");
    await nextQuestion(page, 3);
  } finally {
    await page.close();
  }
});
