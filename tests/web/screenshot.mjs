// A screenshot of the page for the documentation, a 1280 x 800 window: a
// replayed game (frozen clock) answered honestly for one secret, shot at
// its closing line with its table beside it; or, given a slip (guess N
// answered LINE instead, sent again when the page warns), shot once "Which
// answer was wrong?" has named it for the secret typed as "Your code".
//
// Usage (environment as for bench.mjs, see site.mjs):
//   node tests/web/screenshot.mjs OUT.png [CLOCK] [SECRET] [N=LINE]
import { launch } from "./chromium.mjs";
import { CLOSING, answersFor, lastGuess, nextQuestion, waitFor } from "./scenarios.mjs";
import { loneCopy } from "./site.mjs";

const [out, clock = "1700000000", secret = "5012", slip] = process.argv.slice(2);
if (!out) {
  console.error("usage: node tests/web/screenshot.mjs OUT.png [CLOCK] [SECRET] [N=LINE]");
  process.exit(2);
}
const [slipped, slipLine] = slip ? [Number(slip.split("=")[0]), slip.slice(slip.indexOf("=") + 1)] : [0, ""];
const folder = loneCopy();
const browser = await launch();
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
    await page.raw.locator("#code").fill(secret);
    await page.raw.getByRole("button", { name: "Which answer was wrong?", exact: true }).click();
    await waitFor(page, "the wrong answer named", () => true);
    await page.raw.getByRole("button", { name: `Take back to guess ${slipped}`, exact: true }).waitFor();
  }
  // The status line has said how the game ended.
  await page.raw.locator("#status").filter({ hasText: /./ }).waitFor();
  await page.raw.screenshot({ path: out });
  console.log(`${out}: game for secret ${secret} at clock ${clock}${slip ? `, guess ${slip}` : ""}`);
} finally {
  await browser.close();
  folder.remove();
}
