// A screenshot of a finished game on the page, for the documentation:
// a replayed game (frozen clock) answered honestly for one secret.
//
// Usage (environment as for bench.mjs, see site.mjs):
//   node tests/web/screenshot.mjs OUT.png [CLOCK] [SECRET]
import { launch } from "./chromium.mjs";
import { gameOver, playHonestly } from "./scenarios.mjs";
import { loneCopy } from "./site.mjs";

const [out, clock = "1700000000", secret = "5012"] = process.argv.slice(2);
if (!out) {
  console.error("usage: node tests/web/screenshot.mjs OUT.png [CLOCK] [SECRET]");
  process.exit(2);
}
const folder = loneCopy();
const browser = await launch();
try {
  const page = await browser.open(`${folder.fileUrl()}?t=${clock}`);
  await page.raw.setViewportSize({ width: 900, height: 820 });
  await playHonestly(page, secret);
  await page.press("Enter");
  await gameOver(page);
  // The window as the player sees it at the end: the game's last turns.
  await page.raw.screenshot({ path: out });
  console.log(`${out}: game for secret ${secret} at clock ${clock}`);
} finally {
  await browser.close();
  folder.remove();
}
