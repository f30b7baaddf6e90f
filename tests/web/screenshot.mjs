// A screenshot of a finished game on the page, for the documentation:
// a replayed game (frozen clock) answered honestly for one secret.
//
// Usage (environment as for bench.mjs, see page_helpers.mjs):
//   node tests/web/screenshot.mjs OUT.png [CLOCK] [SECRET]
import {
  CLOSING, OVER, launchBrowser, playHonestly, startServer, waitFor,
} from "./page_helpers.mjs";

const [out, clock = "1700000000", secret = "5012"] = process.argv.slice(2);
if (!out) {
  console.error("usage: node tests/web/screenshot.mjs OUT.png [CLOCK] [SECRET]");
  process.exit(2);
}
const server = await startServer();
const browser = await launchBrowser();
try {
  const page = await browser.newPage({ viewport: { width: 900, height: 820 } });
  await page.goto(`${server.origin}/?t=${clock}`);
  await playHonestly(page, secret);
  await page.keyboard.press("Enter");
  await waitFor(page, "end of the game", (lines, s) => s.state === "over" && lines.at(-1) === OVER);
  await page.screenshot({ path: out, fullPage: true });
  console.log(`${out}: game for secret ${secret} at clock ${clock} (${CLOSING} answered)`);
} finally {
  await browser.close();
  server.stop();
}
