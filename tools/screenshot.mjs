// A screenshot of a finished game on the page, for the documentation:
// a replayed game (frozen clock) answered honestly for one secret.
//
// Usage (environment as for bench/web.mjs, see tests/web/site.mjs):
//   node tools/screenshot.mjs OUT.png [CLOCK] [SECRET]
import { launch } from "../tests/web/engines.mjs";
import { gameOver, playHonestly } from "../tests/web/scenarios.mjs";
import { CLOCK, REPLAYED, loneCopy } from "../tests/web/site.mjs";

const [out, clock = String(CLOCK), secret = REPLAYED] = process.argv.slice(2);
if (!out) {
  console.error("usage: node tools/screenshot.mjs OUT.png [CLOCK] [SECRET]");
  process.exit(2);
}
const folder = loneCopy();
const browser = await launch("chromium");
try {
  const page = await browser.open(`${folder.fileUrl()}?t=${clock}`);
  await page.resize(900, 820);
  await playHonestly(page, secret);
  await page.press("Enter");
  await gameOver(page);
  // The window as the player sees it at the end: the game's last turns.
  await page.screenshot(out);
  console.log(`${out}: game for secret ${secret} at clock ${clock}`);
} finally {
  await browser.close();
  folder.remove();
}
