// A screenshot of the page for the documentation, a 1280 x 800 window: a
// replayed game (frozen clock) answered honestly for one secret, shot at
// its closing line with its table beside it; or, given a slip (guess N
// answered LINE instead, sent again when the page warns), shot once "Which
// answer was wrong?" has named it for the secret typed as "Your code".
//
// Usage (environment as for bench/web.mjs, see tests/web/site.mjs):
//   node tools/screenshot.mjs OUT.png [CLOCK] [SECRET] [N=LINE]
import { launch } from "../tests/web/engines.mjs";
import { CLOSING, answersFor, lastGuess, nextQuestion, waitFor } from "../tests/web/scenarios.mjs";
import { CLOCK, REPLAYED, loneCopy, until } from "../tests/web/site.mjs";

const [out, clock = String(CLOCK), secret = REPLAYED, slip] = process.argv.slice(2);
if (!out) {
  console.error("usage: node tools/screenshot.mjs OUT.png [CLOCK] [SECRET] [N=LINE]");
  process.exit(2);
}
const [slipped, slipLine] = slip ? [Number(slip.split("=")[0]), slip.slice(slip.indexOf("=") + 1)] : [0, ""];
const folder = loneCopy();
const browser = await launch("chromium");
// Runs in the page: clicks the button of that accessible name (its text or
// its aria-label) if it is shown; whether it was.
function click(name) {
  const button = [...document.querySelectorAll("button")].find((b) =>
    (b.getAttribute("aria-label") ?? b.textContent) === name && b.checkVisibility());
  button?.click();
  return Boolean(button);
}
try {
  const page = await browser.open(`${folder.fileUrl()}?t=${clock}`);
  await page.resize(1280, 800);
  for (let n = 1; ; n++) {
    const lines = await nextQuestion(page, n);
    if (lines.at(-1) === CLOSING) break;
    await page.type(n === slipped ? slipLine : answersFor(secret)[lastGuess(lines)]);
    await page.press("Enter");
    if (await page.evaluate(() => document.getElementById("warning").textContent, null) !== "") {
      await page.press("Enter");
    }
  }
  if (slipped) {
    await page.evaluate(() => {
      document.getElementById("code").value = "";
      document.getElementById("code").focus();
    }, null);
    await page.type(secret);
    await until(() => page.evaluate(click, "Which answer was wrong?"), "button Which answer was wrong?");
    await waitFor(page, "the wrong answer named", () => true);
    await until(() => page.evaluate((name) => [...document.querySelectorAll("button")].some((b) =>
      (b.getAttribute("aria-label") ?? b.textContent) === name && b.checkVisibility()), `Take back to guess ${slipped}`),
    `button Take back to guess ${slipped}`);
  }
  // The status line has said how the game ended.
  await until(() => page.evaluate(() => document.getElementById("status").textContent !== "", null),
    "word on the status line");
  await page.screenshot(out);
  console.log(`${out}: game for secret ${secret} at clock ${clock}${slip ? `, guess ${slip}` : ""}`);
} finally {
  await browser.close();
  folder.remove();
}
