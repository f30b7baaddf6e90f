// Whole games of Kodrell on its page, in headless Chromium (Debian's, driven
// by playwright-core), served by web/serve.py on 127.0.0.1.
//
// The screen is read from the terminal's buffer (window.kodrell.term), as a
// person sees it: typed answers echoed after the prompt, lines without their
// trailing blanks. Answers are typed only once the game asks for one.
//
// Environment (set by tests/web/CMakeLists.txt): KODRELL_WEB_SITE (the built
// site), KODRELL_WEB_NPM (the directory with node_modules), KODRELL_CHROMIUM,
// KODRELL_PYTHON, KODRELL_SOURCE (the source tree, for the Python toolkit).
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { createRequire } from "node:module";
import path from "node:path";
import readline from "node:readline";

const env = (name, fallback) => {
  const value = process.env[name] ?? fallback;
  if (value === undefined) throw new Error(`${name} is not set (run the test through ctest)`);
  return value;
};
const SITE = env("KODRELL_WEB_SITE");
const NPM_DIR = env("KODRELL_WEB_NPM");
const CHROMIUM = env("KODRELL_CHROMIUM", "/usr/bin/chromium");
const PYTHON = env("KODRELL_PYTHON", "python3");
const SOURCE = env("KODRELL_SOURCE");

const { chromium } = createRequire(path.join(NPM_DIR, "package.json"))("playwright-core");

const PROMPT = "Make a feedback:";
const CLOSING = "Press [Enter] to exit";
const OVER = "The game is over. Press Enter to play again.";
const CODES = [];
for (let n = 1000; n < 10000; n++) {
  if (new Set(String(n)).size === 4) CODES.push(String(n));
}

// The true answer to `guess` when the code is `secret`, pluses first.
function score(secret, guess) {
  let inPlace = 0;
  let shared = 0;
  for (let i = 0; i < 4; i++) {
    if (secret[i] === guess[i]) inPlace++;
    if (secret.includes(guess[i])) shared++;
  }
  return "+".repeat(inPlace) + "-".repeat(shared - inPlace);
}

// The model's game for a frozen clock second (tests/support/kodrell_toolkit).
function modelGame(clock, args) {
  const out = execFileSync(PYTHON, ["-m", "kodrell_toolkit.transcript", "--library", "emscripten",
    "--clock", String(clock), ...args], {
    env: { ...process.env, PYTHONPATH: path.join(SOURCE, "tests", "support") },
  });
  return JSON.parse(out);
}

// Screen lines as the buffer holds them: wrapped rows joined, trailing blanks
// and trailing empty lines dropped.
async function screen(page) {
  return page.evaluate(() => {
    const buffer = window.kodrell.term.buffer.active;
    const lines = [];
    for (let i = 0; i < buffer.length; i++) {
      const line = buffer.getLine(i);
      const text = line.translateToString(false);
      if (line.isWrapped && lines.length > 0) lines[lines.length - 1] += text;
      else lines.push(text);
    }
    // Blanks that the game or an erasing Backspace wrote are text to the
    // buffer; on the screen no trailing blank shows.
    for (let i = 0; i < lines.length; i++) lines[i] = lines[i].trimEnd();
    while (lines.length > 0 && lines[lines.length - 1] === "") lines.pop();
    return lines;
  });
}

const asScreen = (text) => {
  const lines = text.split("\n").map((line) => line.trimEnd());
  while (lines.length > 0 && lines[lines.length - 1] === "") lines.pop();
  return lines;
};

// The first line where two screens differ, for a short failure message.
function firstDifference(got, want) {
  const n = got.findIndex((line, i) => line !== want[i]);
  const at = n === -1 ? Math.min(got.length, want.length) : n;
  if (n === -1 && got.length === want.length) return null;
  return `screen differs at line ${at + 1} (of ${got.length}, expected ${want.length}):\n` +
    `  got      ${JSON.stringify(got[at] ?? "(no such line)")}\n` +
    `  expected ${JSON.stringify(want[at] ?? "(no such line)")}`;
}

// Waits until `ready(lines, state)` holds; fails with the end of the screen.
async function waitFor(page, what, ready, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    const lines = await screen(page);
    const state = await page.evaluate(() => ({ state: window.kodrell.state, status: window.kodrell.status }));
    if (ready(lines, state)) return lines;
    if (Date.now() > end) {
      assert.fail(`no ${what} within ${timeout} ms; state ${JSON.stringify(state)}; screen ends:\n` +
        lines.slice(-6).join("\n"));
    }
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// The game's part of a finished screen: without the page's closing line.
function gameLines(lines) {
  const game = lines.slice(0, -1);
  while (game.length > 0 && game[game.length - 1] === "") game.pop();
  return game;
}

const prompts = (lines) => lines.filter((line) => line.startsWith(PROMPT)).length;

// Waits for prompt number `n` (counted from 1), unanswered, at the end of the
// screen, or for the closing text; returns the screen.
function nextQuestion(page, n) {
  return waitFor(page, `prompt ${n} or closing text`, (lines) =>
    (prompts(lines) === n && lines[lines.length - 1] === PROMPT) || lines.at(-1) === CLOSING);
}

// Answers every guess shown truthfully for `secret`, as typed by `type`
// (which may make and correct typing errors). Returns the screen with the
// closing text at its end.
async function playHonestly(page, secret, type = (answer) => page.keyboard.type(answer)) {
  for (let n = 1; ; n++) {
    const lines = await nextQuestion(page, n);
    if (lines.at(-1) === CLOSING) return lines;
    assert.ok(n <= 10, "more than ten prompts");
    const guesses = lines.join("\n").match(/guess out of \d+ feasible solution is: \d{4}/g);
    const guess = guesses.at(-1).slice(-4);
    await type(score(secret, guess));
    await page.keyboard.press("Enter");
  }
}

// After the closing text, the game must still wait; Enter ends it, status 0,
// and the page says so.
async function endWithEnter(page) {
  await new Promise((resolve) => setTimeout(resolve, 300));
  const waiting = await page.evaluate(() => window.kodrell.state);
  assert.equal(waiting, "playing", "the game did not wait for Enter after the closing text");
  assert.equal((await screen(page)).at(-1), CLOSING);
  await page.keyboard.press("Enter");
  const lines = await waitFor(page, "end of the game",
    (l, s) => s.state === "over" && l.at(-1) === OVER);
  assert.equal(await page.evaluate(() => window.kodrell.status), 0);
  return lines;
}

let server;
let origin;
let browser;
const problems = [];  // console errors and uncaught exceptions, of any page

async function openPage(query = "") {
  const page = await browser.newPage();
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(`console: ${message.text()}`);
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("worker", (worker) => {
    worker.on("console", (message) => {
      if (message.type() === "error") problems.push(`worker console: ${message.text()}`);
    });
  });
  await page.goto(origin + "/" + query);
  return page;
}

before(async () => {
  server = spawn(PYTHON, [path.join(SOURCE, "web", "serve.py"), SITE, "--port", "0", "--quiet"],
    { stdio: ["ignore", "pipe", "inherit"] });
  const first = await new Promise((resolve, reject) => {
    readline.createInterface({ input: server.stdout }).once("line", resolve);
    server.once("exit", (code) => reject(new Error(`serve.py exited with ${code}`)));
  });
  origin = first.match(/http:\/\/[0-9.]+:\d+/)[0];
  browser = await chromium.launch({ executablePath: CHROMIUM });
});

after(async () => {
  await browser?.close();
  server?.kill();
});

describe("the page plays the game", () => {
  test("a replayed game, typed with Backspace corrections, shows the model's screen", async () => {
    const clock = 1700000000;
    const game = modelGame(clock, ["--secret", "5012"]);
    assert.ok(game.lines.length >= 4, "a game of a few turns");
    const page = await openPage(`?t=${clock}`);
    // Every answer is first mistyped, then corrected with Backspace.
    const typing = async (answer) => {
      await page.keyboard.type(answer + "x-");
      await page.keyboard.press("Backspace");
      await page.keyboard.press("Backspace");
      if (answer.length > 0) {
        await page.keyboard.press("Backspace");
        await page.keyboard.type(answer.slice(-1));
      }
    };
    await playHonestly(page, "5012", typing);
    const lines = await endWithEnter(page);
    const expected = asScreen(game.screen);
    const problem = firstDifference(gameLines(lines), expected);
    assert.equal(problem, null, problem);
    assert.match(game.stdout, /I found your code 5012 in \d+ guesses/);
    await page.close();
  });

  test("honest games on the real clock, one after the other on one page", async () => {
    const page = await openPage();
    for (const [round, secret] of ["9876", CODES[Math.floor(Math.random() * CODES.length)]].entries()) {
      if (round > 0) {
        await page.keyboard.press("Enter");  // play again
        await waitFor(page, "a new game", (lines, s) => s.state === "playing" &&
          lines[0] === "Welcome to the Kodrell solver. I solve your code in");
      }
      const lines = await playHonestly(page, secret);
      assert.match(lines.at(-3), new RegExp(`^Computer: I found your code ${secret} in \\d+ guesses\\. Can you beat me\\?$`),
        `secret ${secret}`);
      await endWithEnter(page);
    }
    assert.equal(await page.evaluate(() => window.kodrell.games), 2);
    await page.close();
  });
});

describe("control keys", () => {
  test("Ctrl-D on an empty line is end of input, as on a console", async () => {
    const clock = 1234567890;
    const page = await openPage(`?t=${clock}`);
    await nextQuestion(page, 1);
    await page.keyboard.type("--");
    await page.keyboard.press("Enter");
    await nextQuestion(page, 2);
    await page.keyboard.press("Control+d");
    // The game reads the end of its input and runs to an end by itself.
    const lines = await waitFor(page, "end of the game",
      (l, s) => s.state === "over" && l.at(-1) === OVER);
    assert.equal(await page.evaluate(() => window.kodrell.status), 0);
    const game = modelGame(clock, ["--input=--\\n"]);
    const problem = firstDifference(gameLines(lines), asScreen(game.screen));
    assert.equal(problem, null, problem);
    await page.close();
  });

  test("Ctrl-D after part of a line hands that part over; the line goes on", async () => {
    const page = await openPage();
    const first = await nextQuestion(page, 1);
    const guess = first.at(-2).slice(-4);
    await page.keyboard.type("++");
    await page.keyboard.press("Control+d");
    await page.keyboard.type("++");
    await page.keyboard.press("Enter");
    const lines = await waitFor(page, "closing text", (l) => l.at(-1) === CLOSING);
    assert.ok(lines.includes(`Computer: I found your code ${guess} in 1 guesses. Can you beat me?`),
      lines.slice(-4).join("\n"));
    await endWithEnter(page);
    await page.close();
  });

  test("Ctrl-C stops the game and a new one can be played", async () => {
    const page = await openPage();
    await nextQuestion(page, 1);
    await page.keyboard.type("+-");
    await page.keyboard.press("Control+c");
    const lines = await waitFor(page, "stopped game",
      (l, s) => s.state === "over" && l.at(-1).startsWith("The game was stopped."));
    assert.equal(await page.evaluate(() => window.kodrell.status), null);
    assert.deepEqual(lines.slice(-2), [`${PROMPT} +-^C`, "The game was stopped. Press Enter to play again."]);
    await page.keyboard.press("Enter");
    const again = await nextQuestion(page, 1);
    assert.equal(again[0], "Welcome to the Kodrell solver. I solve your code in");
    await page.keyboard.type("++++");
    await page.keyboard.press("Enter");
    await waitFor(page, "closing text", (l) => l.at(-1) === CLOSING);
    await endWithEnter(page);
    await page.close();
  });
});

test("no page or worker wrote a console error or threw", () => {
  assert.deepEqual(problems, []);
});
