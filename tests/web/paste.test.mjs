// What a person at the page does that no pipe does: pasting several answers
// at once, pasting a long text, typing while a long listing is drawn. Each
// game is replayed (?t=) and its screen must equal the model's, line for
// line, with every typed or pasted line echoed where the terminal shows it.
// Environment: see page_helpers.mjs (tests/web/CMakeLists.txt sets it).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import {
  CLOSING, CODES, OVER, PROMPT, asScreen, firstDifference, gameLines, launchBrowser, modelGame,
  screen, score, startServer, waitFor,
} from "./page_helpers.mjs";

const CLOCK = 1700000000;
let server;
let browser;
const problems = [];

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  server?.stop();
});

async function openGame() {
  const page = await browser.newPage();
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(`console: ${message.text()}`);
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  await page.goto(`${server.origin}/?t=${CLOCK}`);
  await promptsShown(page, 1);
  return page;
}

const prompts = (lines) => lines.filter((line) => line.startsWith(PROMPT)).length;

// Waits until `n` prompts are on the screen, the last one unanswered.
function promptsShown(page, n, timeout) {
  return waitFor(page, `prompt ${n}`, (lines) => prompts(lines) === n && lines.at(-1) === PROMPT,
    timeout);
}

// A paste as the browser delivers one: a paste event on the terminal's
// input element, whose text xterm.js hands to the line discipline.
function paste(page, text) {
  return page.evaluate((data) => {
    const transfer = new DataTransfer();
    transfer.setData("text/plain", data);
    document.querySelector(".xterm-helper-textarea").dispatchEvent(
      new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true }));
  }, text);
}

// The closing text stands, the game waits; Enter ends it with status 0.
// Returns the game's screen, without the page's line after it.
async function finish(page) {
  await waitFor(page, "closing text", (lines) => lines.at(-1) === CLOSING, 20000);
  await page.keyboard.press("Enter");
  const lines = await waitFor(page, "end of the game",
    (l, s) => s.state === "over" && l.at(-1) === OVER);
  assert.equal(await page.evaluate(() => window.kodrell.status), 0);
  return gameLines(lines);
}

function assertScreen(got, want) {
  const problem = firstDifference(got, want);
  assert.equal(problem, null, problem);
}

// The honest game of a secret whose answer to the first guess leaves a
// listing of 1320 codes.
function longListingGame() {
  const first = modelGame(CLOCK, ["--input=\\n"]).stdout.match(/is: (\d{4})\n/)[1];
  const secret = CODES.find((code) => score(code, first) === "-");
  return modelGame(CLOCK, ["--secret", secret]);
}

test("several answer lines pasted at once are answered in order, one per prompt", async () => {
  const game = longListingGame();
  const answers = game.lines.slice(0, -1);  // the last line is the final key
  assert.ok(answers.length >= 3, "a game of a few turns");
  const page = await openGame();
  const pasted = answers.map((line) => line + "\n").join("");
  await paste(page, pasted);
  // As on a console: the paste is echoed at once, where the cursor stood,
  // and the game then reads its lines one per prompt, in order.
  const at = game.stdout.indexOf(PROMPT) + PROMPT.length + 1;
  const want = asScreen(game.stdout.slice(0, at) + pasted + game.stdout.slice(at));
  assertScreen(await finish(page), want);
  await page.close();
});

test("a paste of 100 KB of signs without a line end, then Enter, is asked again", async () => {
  const game = longListingGame();
  const long = "+-".repeat(50000);
  const model = modelGame(CLOCK, ["--input-file=-"], long + "\n" + game.input);
  assert.match(model.stdout, /Make a feedback: Please Enter a valid feedback\nMake a feedback: /);
  const page = await openGame();
  await paste(page, long);
  await page.keyboard.press("Enter");
  // Then the whole game, each answer typed when its prompt stands.
  for (const [n, answer] of game.lines.slice(0, -1).entries()) {
    await promptsShown(page, n + 2, 20000);
    await page.keyboard.type(answer);
    await page.keyboard.press("Enter");
  }
  assertScreen(await finish(page), asScreen(model.screen));
  await page.close();
});

test("keys typed while a listing of 1320 codes is drawn are neither lost nor doubled", async () => {
  const game = longListingGame();
  const [first, second, ...rest] = game.lines.slice(0, -1);
  const page = await openGame();
  // Count the prompts in the terminal's buffer at the first key after the
  // answer: the second prompt (after the listing) must not be drawn yet.
  await page.evaluate((prompt) => {
    const term = window.kodrell.term;
    const shown = () => {
      let n = 0;
      const buffer = term.buffer.active;
      for (let y = 0; y < buffer.length; y++) {
        if (buffer.getLine(y).translateToString(true).startsWith(prompt)) n++;
      }
      return n;
    };
    window.promptsAtTypeAhead = null;
    let enter = false;
    const listener = term.onData((data) => {
      if (enter) {
        window.promptsAtTypeAhead = shown();
        listener.dispose();
      }
      if (data === "\r") enter = true;
    });
  }, PROMPT);
  await page.keyboard.type(first);
  // The page's scripts slowed down 20 times while the listing is drawn
  // (Chromium's CPU throttling), so that the keys come while it is.
  const devtools = await page.context().newCDPSession(page);
  await devtools.send("Emulation.setCPUThrottlingRate", { rate: 20 });
  await page.keyboard.press("Enter");
  await page.keyboard.type(second);
  await page.keyboard.press("Enter");
  await devtools.send("Emulation.setCPUThrottlingRate", { rate: 1 });
  assert.equal(await page.evaluate(() => window.promptsAtTypeAhead), 1,
    "the listing was already drawn when the next answer was typed");
  for (const [n, answer] of rest.entries()) {
    await promptsShown(page, n + 3, 20000);
    await page.keyboard.type(answer);
    await page.keyboard.press("Enter");
  }
  // The model's screen, but the echo of the line typed ahead (each key of
  // it) may show anywhere from the first answer's echo on up to its own
  // prompt, as on a console, where a key shows when it is typed.
  const got = (await finish(page)).join("\n");
  const want = asScreen(game.screen).join("\n");
  const firstEcho = nthIndex(want, PROMPT, 1) + PROMPT.length + 1 + first.length + 1;
  const echoAt = nthIndex(want, PROMPT, 2) + PROMPT.length + 1;
  const echo = second + "\n";
  assert.equal(want.slice(echoAt, echoAt + echo.length), echo);
  const without = want.slice(0, echoAt) + want.slice(echoAt + echo.length);
  if (!(got.startsWith(without.slice(0, firstEcho)) &&
        interleaves(got.slice(firstEcho), without.slice(firstEcho), echo))) {
    assertScreen(got.split("\n"), want.split("\n"));  // to show where
    assert.fail("the screen is not the model's with the typed line echoed once");
  }
  await page.close();
});

// Where the `n`th (from 1) `part` starts in `text`.
function nthIndex(text, part, n) {
  let at = -1;
  for (let i = 0; i < n; i++) at = text.indexOf(part, at + 1);
  return at;
}

// Whether `text` is `a` and `b` merged, each in its own order, blanks
// aside (a screen line shows none at its end, so an echo's line end after
// a blank would drop it).
function interleaves(text, a, b) {
  [text, a, b] = [text, a, b].map((s) => s.replaceAll(" ", ""));
  if (text.length !== a.length + b.length) return false;
  // reach[j]: a[0..i) and b[0..j) can make text[0..i+j).
  let reach = Array.from({ length: b.length + 1 }, (_, j) => b.slice(0, j) === text.slice(0, j));
  for (let i = 1; i <= a.length; i++) {
    const next = new Array(b.length + 1).fill(false);
    for (let j = 0; j <= b.length; j++) {
      next[j] = (reach[j] && a[i - 1] === text[i + j - 1]) ||
                (j > 0 && next[j - 1] && b[j - 1] === text[i + j - 1]);
    }
    reach = next;
  }
  return reach[b.length];
}

test("no page logged a console error or threw", () => {
  assert.deepEqual(problems, []);
});
