// Helpers for driving the Kodrell page in headless Chromium: the local
// server, the browser, the screen as the terminal's buffer holds it, and an
// honest player. Shared by browser.test.mjs, bench.mjs and screenshot.mjs.
//
// Environment: KODRELL_WEB_SITE (the built site), KODRELL_WEB_NPM (the
// directory with node_modules), KODRELL_SOURCE (the source tree),
// KODRELL_CHROMIUM (default /usr/bin/chromium), KODRELL_PYTHON (default python3).
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { createRequire } from "node:module";
import path from "node:path";
import readline from "node:readline";

function env(name, fallback) {
  const value = process.env[name] ?? fallback;
  if (value === undefined) throw new Error(`${name} is not set (run through ctest or make)`);
  return value;
}
export const SITE = env("KODRELL_WEB_SITE");
export const SOURCE = env("KODRELL_SOURCE");
const NPM_DIR = env("KODRELL_WEB_NPM");
const CHROMIUM = env("KODRELL_CHROMIUM", "/usr/bin/chromium");
const PYTHON = env("KODRELL_PYTHON", "python3");

const { chromium } = createRequire(path.join(NPM_DIR, "package.json"))("playwright-core");

export const RULES_FIRST_LINE = "Welcome to the Kodrell solver. I solve your code in";
export const PROMPT = "Make a feedback:";
export const CLOSING = "Press [Enter] to exit";
export const OVER = "The game is over. Press Enter to play again.";

export const CODES = [];
for (let n = 1000; n < 10000; n++) {
  if (new Set(String(n)).size === 4) CODES.push(String(n));
}

// The true answer to `guess` when the code is `secret`, pluses first.
export function score(secret, guess) {
  let inPlace = 0;
  let shared = 0;
  for (let i = 0; i < 4; i++) {
    if (secret[i] === guess[i]) inPlace++;
    if (secret.includes(guess[i])) shared++;
  }
  return "+".repeat(inPlace) + "-".repeat(shared - inPlace);
}

// The model's game for a frozen clock second (kodrell_toolkit.transcript,
// found on the PYTHONPATH that CTest and the Makefile set):
// {draw, input, lines, stdout, status, screen}. `stdin` is the model's
// standard input (for args ["--input-file=-"], an input of any length).
export function modelGame(clock, args, stdin) {
  const out = execFileSync(PYTHON, ["-m", "kodrell_toolkit.transcript", "--library", "emscripten",
    "--clock", String(clock), ...args], { input: stdin, maxBuffer: 64 << 20 });
  return JSON.parse(out);
}

// web/serve.py on a free port of 127.0.0.1; resolves to {origin, stop}.
export async function startServer() {
  const server = spawn(PYTHON, [path.join(SOURCE, "web", "serve.py"), SITE, "--port", "0", "--quiet"],
    { stdio: ["ignore", "pipe", "inherit"] });
  const first = await new Promise((resolve, reject) => {
    readline.createInterface({ input: server.stdout }).once("line", resolve);
    server.once("exit", (code) => reject(new Error(`serve.py exited with ${code}`)));
  });
  return { origin: first.match(/http:\/\/[0-9.]+:\d+/)[0], stop: () => server.kill() };
}

export function launchBrowser() {
  return chromium.launch({ executablePath: CHROMIUM });
}

// Screen lines as the buffer holds them: wrapped rows joined, trailing blanks
// and trailing empty lines dropped.
export function screen(page) {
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

// A transcript (the model's "screen") as the screen lines it makes.
export function asScreen(text) {
  const lines = text.split("\n").map((line) => line.trimEnd());
  while (lines.length > 0 && lines[lines.length - 1] === "") lines.pop();
  return lines;
}

// The first line where two screens differ, for a short failure message.
export function firstDifference(got, want) {
  const n = got.findIndex((line, i) => line !== want[i]);
  if (n === -1 && got.length === want.length) return null;
  const at = n === -1 ? Math.min(got.length, want.length) : n;
  return `screen differs at line ${at + 1} (of ${got.length}, expected ${want.length}):\n` +
    `  got      ${JSON.stringify(got[at] ?? "(no such line)")}\n` +
    `  expected ${JSON.stringify(want[at] ?? "(no such line)")}`;
}

// The game's part of a finished screen: without the page's closing line.
export function gameLines(lines) {
  const game = lines.slice(0, -1);
  while (game.length > 0 && game[game.length - 1] === "") game.pop();
  return game;
}

// Waits until `ready(lines, {state, status})` holds; fails with the end of
// the screen.
export async function waitFor(page, what, ready, timeout = 10000) {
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

const prompts = (lines) => lines.filter((line) => line.startsWith(PROMPT)).length;

// Waits for prompt number `n` (counted from 1), unanswered, at the end of the
// screen, or for the closing text; returns the screen.
export function nextQuestion(page, n) {
  return waitFor(page, `prompt ${n} or closing text`, (lines) =>
    (prompts(lines) === n && lines.at(-1) === PROMPT) || lines.at(-1) === CLOSING);
}

// Answers every guess shown truthfully for `secret`, as typed by `type`
// (which may make and correct typing errors). Returns the screen with the
// closing text at its end.
export async function playHonestly(page, secret, type = (answer) => page.keyboard.type(answer)) {
  for (let n = 1; ; n++) {
    const lines = await nextQuestion(page, n);
    if (lines.at(-1) === CLOSING) return lines;
    assert.ok(n <= 10, "more than ten prompts");
    const guesses = lines.join("\n").match(/guess out of \d+ feasible solution is: \d{4}/g);
    await type(score(secret, guesses.at(-1).slice(-4)));
    await page.keyboard.press("Enter");
  }
}
