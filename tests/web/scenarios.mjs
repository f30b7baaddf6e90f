// Games on the Kodrell page, whatever the browser: what to type, and what
// the screen must then show (from the model where the clock is frozen).
//
// A scenario takes a browser driver (engines.mjs's launch()) and the page's
// address. Every driver gives:
//   browser.can                          what its engine can do (ENGINES)
//   browser.open(url, options) -> page   a new page at `url`, which must start a
//                                        game (else {game: false}); options
//                                        {init: fn} where can.preloads, {phone:
//                                        true} (a 390 x 844 touch screen) where
//                                        can.chromium
//   page.type(text)                      typed as keys
//   page.press(key)                      one of engines.mjs's KEYS: "Enter",
//                                        "Backspace", "Ctrl-D", "Ctrl-C", "Left",
//                                        "Home", "Ctrl-A", "Tab", "Shift-Tab"...
//   page.evaluate(fn, arg)               fn(arg) in the page (fn must not close
//                                        over anything), its result
//   page.reload(), page.close()
//   page.resize(w, h)                    the window's inside made w x h CSS
//                                        pixels (or as near as the engine goes)
//   page.scheme(name)                    the page shown "light" or "dark"
//   page.iconsLoaded()                   waits until the browser has loaded the
//                                        icons the page links (can.iconLoads)
// and where can.chromium: page.tap(name) (the button of that accessible
// name), page.paste(text) (put on the clipboard and pasted with Ctrl+V),
// page.forcedColours(), page.accessibilityTree() and page.devtools(method).
// The screen is read as a person sees it: the transcript as the browser
// draws it (its rendered text), then the open line (the prompt and what is
// typed in the field after it) and the page's own line under a finished
// game, lines without trailing blanks; and it is read only while what is
// drawn is window.kodrell.text, the game's text as a console shows it.
import assert from "node:assert/strict";
import { CLOCK, REPLAYED, SETTLE_MS, WAIT_MS, chooseSeed, gameFacts, modelGame, until } from "./site.mjs";

// The game's texts and codes, from the toolkit.
const FACTS = gameFacts();
export const { codes: CODES, texts: TEXTS } = FACTS;
// A template of TEXTS (%d a number, %s a code) filled in with `values`.
export function fill(template, ...values) {
  let i = 0;
  return template.replace(/%[ds]/g, () => String(values[i++]));
}
// A template of TEXTS as a regular expression, the line end left out: each
// %d and %s the pattern given in `values` for it, else a group of digits (%d)
// or a code (%s).
export function pattern(template, flags = "", values = []) {
  let i = 0;
  const parts = template.trimEnd().split(/(%[ds])/).map((part) => {
    if (part !== "%d" && part !== "%s") return part.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
    return values[i++] ?? (part === "%d" ? "(\\d+)" : "(\\d{4})");
  });
  return new RegExp(parts.join(""), flags);
}
// Texts as the screen shows them: one line, without its blanks at the ends.
export const RULES_FIRST_LINE = TEXTS.rules.split("\n")[0];
export const PROMPT = TEXTS.prompt.trim();
export const CLOSING = TEXTS.closing.trim();
export const TEN_TURN_CLOSING = TEXTS.ten_turn_closing.trim();
// The page's own line under a finished game (page.js).
export const OVER = "The game is over. Press Enter to play again.";

// The true answers for `secret`: answersFor(secret)[guess], pluses first.
const honest = new Map();
export function answersFor(secret) {
  if (!honest.has(secret)) honest.set(secret, gameFacts([secret]).honest[secret]);
  return honest.get(secret);
}

export function withQuery(url, query) {
  return query ? `${url}${url.includes("?") ? "&" : "?"}${query}` : url;
}

// Runs in the page: the screen's lines (trailing blanks and trailing empty
// lines dropped), whether the transcript and the open line as drawn are
// window.kodrell.text, and window.kodrell's state.
function readScreen() {
  const page = window.kodrell;
  if (!page) return null;
  const drawn = (id) => document.getElementById(id).innerText;
  // The transcript holds whole lines; the open line starts a line of its own.
  let text = drawn("transcript");
  if (text !== "" && !text.endsWith("\n")) text += "\n";
  text += drawn("prompt");
  const tidy = (t) => t.split("\n").map((line) => line.trimEnd()).join("\n").replace(/\n+$/, "");
  const agree = tidy(text) === tidy(page.text);
  const over = document.getElementById("over");
  // The page's own line under a finished game starts a line of its own.
  let shown = text + document.getElementById("answer").value;
  if (!over.hidden) shown += `${shown === "" || shown.endsWith("\n") ? "" : "\n"}${over.innerText}`;
  const lines = tidy(shown).split("\n");
  if (lines.length === 1 && lines[0] === "") lines.pop();
  return { lines, agree, text: page.text, state: page.state, reading: page.reading, status: page.status,
    games: page.games };
}

export async function screen(page) {
  return (await page.evaluate(readScreen, null)).lines;
}

// Waits until what is drawn is window.kodrell.text and `ready(lines,
// {state, status, games, reading})` holds; returns the lines. Fails with
// the end of the screen after `timeout`, or at once when the page can show
// nothing more by itself: the game waits for input (or is over) and its
// screen has stayed the same for SETTLE_MS.
export async function waitFor(page, what, ready, timeout = WAIT_MS) {
  let seen = null;
  let still = null;
  const told = () => (seen ? `state ${seen.state}, ${seen.agree ? "drawn as window.kodrell.text" :
    `drawn otherwise than window.kodrell.text, which ends ${JSON.stringify(seen.text.slice(-80))}`}; ` +
    `screen ends:\n${seen.lines.slice(-6).join("\n")}` : "no window.kodrell");
  return until(async () => {
    seen = await page.evaluate(readScreen, null);
    if (seen && seen.agree && ready(seen.lines, seen)) return seen.lines;
    const idle = seen && seen.agree && (seen.reading || seen.state === "over");
    const now = idle ? seen.text + seen.lines.join("\n") : null;
    if (now === null || now !== still?.text) still = now === null ? null : { text: now, since: Date.now() };
    else if (Date.now() - still.since >= SETTLE_MS) assert.fail(`no ${what}: the game waits; ${told()}`);
    return false;
  }, () => `${what}; ${told()}`, timeout);
}

export function state(page) {
  return page.evaluate(() => ({ state: window.kodrell.state, status: window.kodrell.status,
    games: window.kodrell.games }), null);
}

const prompts = (lines) => lines.filter((line) => line.startsWith(PROMPT)).length;

// Waits for `closing` at the end of the screen; returns the screen.
export function closingShown(page, closing = CLOSING) {
  return waitFor(page, `closing text "${closing}"`, (lines) => lines.at(-1) === closing);
}

// Waits for the game to be over and the page to say so; returns the screen.
export function gameOver(page) {
  return waitFor(page, "end of the game",
    (lines, s) => s.state === "over" && lines.at(-1) === OVER);
}

// Waits for prompt number `n` (counted from 1), unanswered, at the end of the
// screen, or for the closing text; returns the screen.
export function nextQuestion(page, n) {
  return waitFor(page, `prompt ${n} or closing text`, (lines) =>
    (prompts(lines) === n && lines.at(-1) === PROMPT) || lines.at(-1) === CLOSING);
}

// Answers every guess shown truthfully for `secret`, typed by `type` (which
// may make and correct typing errors) and sent by `enter`. Returns the
// screen with the closing text at its end.
// Starts at prompt `first`.
export async function playHonestly(page, secret, type = (answer) => page.type(answer),
  enter = () => page.press("Enter"), first = 1) {
  for (let n = first; ; n++) {
    const lines = await nextQuestion(page, n);
    if (lines.at(-1) === CLOSING) return lines;
    assert.ok(n <= 10, "more than ten prompts");
    await type(answersFor(secret)[lastGuess(lines)]);
    await enter();
  }
}

// The code of the last guess in `lines` (a screen, or what was announced).
export function lastGuess(lines) {
  return lines.join("\n").match(pattern(TEXTS.guess, "g")).at(-1).slice(-4);
}

// The game's win report for `secret`, in any number of guesses.
export function wonBy(secret) {
  return new RegExp(`^${pattern(TEXTS.win, "", [secret]).source}$`);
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

export function assertScreen(got, want) {
  const problem = firstDifference(got, want);
  assert.equal(problem, null, problem);
}

// Waits until the page's status line says something.
function statusSaid(page) {
  return until(() => page.evaluate(() => document.getElementById("status").textContent !== "", null),
    "word on the status line after the closing text");
}

// After a closing text the game must wait for a key: it sleeps in a read
// with the text on the screen, and has not ended. Enter (pressed by
// `enter`) hands it its key: it ends with status 0, and the next game
// starts at once. Returns the screen of the game at its wait.
export async function endWithEnter(page, closing = CLOSING, enter = () => page.press("Enter")) {
  const lines = await waitFor(page, `a wait for a key after "${closing}"`, (l, seen) =>
    seen.state !== "playing" || (seen.reading && l.at(-1) === closing));
  const before = await state(page);
  assert.equal(before.state, "playing", "the game did not wait after its closing text");
  // A player who reads how the game ended.
  await statusSaid(page);
  await enter();
  await waitFor(page, "the next game", (l, s) => s.games === before.games + 1 && s.state === "playing" &&
    l[0] === RULES_FIRST_LINE);
  assert.equal((await state(page)).status, 0);
  return lines;
}

// A replayed game (frozen clock) whose every answer is first mistyped, then
// corrected with Backspace: the screen must be the model's, line for line.
export async function correctedGame(browser, url) {
  const game = modelGame(CLOCK, ["--secret", REPLAYED]);
  assert.ok(game.lines.length >= 4, "a game of a few turns");
  const page = await browser.open(withQuery(url, `t=${CLOCK}`));
  const typing = async (answer) => {
    await page.type(answer + "x-");
    await page.press("Backspace");
    await page.press("Backspace");
    if (answer.length > 0) {
      await page.press("Backspace");
      await page.type(answer.slice(-1));
    }
  };
  await playHonestly(page, REPLAYED, typing);
  assertScreen(await endWithEnter(page), asScreen(game.screen));
  assert.match(game.stdout, pattern(TEXTS.win, "", [REPLAYED]));
  await page.close();
}

// A replayed game whose answers are edited in the field as in any field,
// by turns: the last sign typed first, Left, then the rest; all but the
// first sign typed, Home, then the first; a wrong answer typed, selected
// whole (Ctrl-A) and typed over. Enter sends the line as it stands: the
// screen must be the model's, line for line.
export async function editedGame(browser, url) {
  const game = modelGame(CLOCK, ["--secret", REPLAYED]);
  assert.ok(game.lines.filter((line) => line.length >= 2).length >= 2, "answers of two signs or more");
  const page = await browser.open(withQuery(url, `t=${CLOCK}`));
  let turn = 0;
  const editing = async (answer) => {
    const way = turn++ % 3;
    if (way === 0) {
      await page.type(answer.slice(-1));
      await page.press("Left");
      await page.type(answer.slice(0, -1));
    } else if (way === 1) {
      await page.type(answer.slice(1));
      await page.press("Home");
      await page.type(answer.slice(0, 1));
    } else {
      await page.type("+-+-");
      await page.press("Ctrl-A");
      if (answer === "") await page.press("Backspace");
      else await page.type(answer);
    }
  };
  await playHonestly(page, REPLAYED, editing);
  assert.ok(turn >= 3, "every way of editing was used");
  assertScreen(await endWithEnter(page), asScreen(game.screen));
  await page.close();
}

// Runs in the page: the words and codes of the game's text that the
// browser draws on more than one line (a word: a run of characters other
// than blanks; in a listing's row each code with its bar), and how wide the
// page is against its window.
function cutWords() {
  const cut = [];
  const range = document.createRange();
  const walker = document.createTreeWalker(document.getElementById("console"), NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    for (const word of node.data.matchAll(/[^\s|]+\|?/g)) {
      range.setStart(node, word.index);
      range.setEnd(node, word.index + word[0].length);
      const tops = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
      if (tops.size > 1) cut.push(word[0]);
    }
  }
  return { cut, wide: document.documentElement.scrollWidth, width: window.innerWidth };
}

// At 280 and 390 CSS pixels wide, and at 640 (200% zoom of a 1280-pixel
// window), a replayed game whose first answer brings the longest listing:
// after each answer no word or code of what the page shows is cut across
// lines, and nothing scrolls sideways.
export async function wordsWhole(browser, url) {
  const game = longListingGame();
  for (const [width, height] of [[280, 600], [390, 600], [640, 400]]) {
    const page = await browser.open(withQuery(url, `t=${CLOCK}`));
    try {
      await page.resize(width, height);
      for (const [n, answer] of game.lines.slice(0, -1).entries()) {
        await promptsShown(page, n + 1);
        const seen = await page.evaluate(cutWords, null);
        assert.ok(seen.width <= width && seen.width >= width - 20, `the window is ${seen.width} px wide, not ${width}`);
        assert.deepEqual(seen.cut.slice(0, 5), [], `at ${width} px, prompt ${n + 1}: words cut`);
        assert.ok(seen.wide <= seen.width, `at ${width} px the page is ${seen.wide} px wide`);
        await page.type(answer);
        await page.press("Enter");
      }
      await closingShown(page);
      await endWithEnter(page);
    } finally {
      await page.close();
    }
  }
}

// Honest games on the real clock, one after the other on one page (one Enter
// plays again), each won with the game's report.
export async function honestGames(browser, url, secrets) {
  const page = await browser.open(url);
  for (const secret of secrets) {
    const lines = await playHonestly(page, secret);
    assert.match(lines.at(-3), wonBy(secret), `secret ${secret}`);
    await endWithEnter(page);
  }
  assert.equal((await state(page)).games, secrets.length + 1);
  await page.close();
}

// Ctrl-D on an empty line is end of input, as on a console: the game runs
// to its end by itself, and the screen is the model's for that input.
export async function ctrlDOnEmptyLine(browser, url) {
  const clock = 1234567890;
  const page = await browser.open(withQuery(url, `t=${clock}`));
  await nextQuestion(page, 1);
  await page.type("--");
  await page.press("Enter");
  await nextQuestion(page, 2);
  await page.press("Ctrl-D");
  const lines = await gameOver(page);
  assert.equal((await state(page)).status, 0);
  assertScreen(gameLines(lines), asScreen(modelGame(clock, ["--input=--\\n"]).screen));
  await page.close();
}

// Ctrl-D after part of a line hands that part over; the line goes on.
export async function ctrlDAfterPartOfLine(browser, url) {
  const page = await browser.open(url);
  const first = await nextQuestion(page, 1);
  const guess = first.at(-2).slice(-4);
  await page.type("++");
  await page.press("Ctrl-D");
  await page.type("++");
  await page.press("Enter");
  const lines = await closingShown(page);
  assert.ok(lines.includes(fill(TEXTS.win, guess, 1).trimEnd()),
    lines.slice(-4).join("\n"));
  await endWithEnter(page);
  await page.close();
}

// Ctrl-C with the typed signs selected copies them and leaves the game
// be; with nothing selected it stops the game. Enter starts a new one,
// which plays to its end.
export async function ctrlCAndNewGame(browser, url) {
  const page = await browser.open(url);
  await nextQuestion(page, 1);
  await page.type("+-");
  await page.press("Ctrl-A");
  await page.press("Ctrl-C");
  const kept = await page.evaluate(() => ({ state: window.kodrell.state, reading: window.kodrell.reading,
    typed: document.getElementById("answer").value }), null);
  assert.deepEqual(kept, { state: "playing", reading: true, typed: "+-" }, "Ctrl-C on a selection");
  await page.press("Left");
  await page.press("Ctrl-C");
  const lines = await waitFor(page, "stopped game",
    (l, s) => s.state === "over" && l.at(-1).startsWith("The game was stopped."));
  assert.equal((await state(page)).status, null);
  assert.deepEqual(lines.slice(-2),
    [`${PROMPT} +-^C`, "The game was stopped. Press Enter to play again."]);
  await page.press("Enter");
  const again = await nextQuestion(page, 1);
  assert.equal(again[0], RULES_FIRST_LINE);
  await page.type("++++");
  await page.press("Enter");
  await closingShown(page);
  await endWithEnter(page);
  await page.close();
}

// The test page whose game starts at its tenth turn (the game's main() with
// the guess counter set first): after the answer, the closing prompt stands
// on the screen while the game waits for its key; the whole screen is the
// model's for a game that starts at the tenth guess.
export async function tenTurnWait(browser, tenTurnsUrl) {
  const page = await browser.open(withQuery(tenTurnsUrl, `t=${CLOCK}`));
  await nextQuestion(page, 1);
  await page.type("--");
  await page.press("Enter");
  await closingShown(page, TEN_TURN_CLOSING);
  const lines = await endWithEnter(page, TEN_TURN_CLOSING);
  assertScreen(lines,
    asScreen(modelGame(CLOCK, ["--first-guess", "10", "--input=--\\n\\n"]).screen));
  await page.close();
}

// A phone: answer keys named +, -, Backspace and Enter, with which a whole
// game is won by tapping (a slip corrected with Backspace); the phone's own
// keyboard is not brought up (no text field takes the focus); no sideways
// scrolling; the field's text of at least 16 px, so that no phone zooms in
// when it is tapped.
export async function phoneGame(browser, url, secret) {
  const page = await browser.open(url, { phone: true });
  await nextQuestion(page, 1);
  const layout = () => page.evaluate(() => {
    const active = document.activeElement;
    return {
      fieldPx: parseFloat(getComputedStyle(document.getElementById("answer")).fontSize),
      scrollWidth: document.documentElement.scrollWidth,
      width: window.innerWidth,
      typing: active !== null && (active.tagName === "TEXTAREA" || active.tagName === "INPUT" ||
        active.isContentEditable),
    };
  }, null);
  const before = await layout();
  assert.ok(before.fieldPx >= 16, `${before.fieldPx} px text in the field`);
  assert.ok(before.scrollWidth <= before.width, `page ${before.scrollWidth} px wide in ${before.width}`);
  let slipped = false;
  const tapAnswer = async (answer) => {
    if (!slipped) {
      // One slip, corrected: a "+" too many, then Backspace.
      slipped = true;
      await page.tap("+");
      await page.tap("Backspace");
    }
    for (const sign of answer) await page.tap(sign);
  };
  const lines = await playHonestly(page, secret, tapAnswer, () => page.tap("Enter"));
  assert.match(lines.at(-3), wonBy(secret));
  await endWithEnter(page, CLOSING, () => page.tap("Enter"));
  const after = await layout();
  assert.equal(after.typing, false, "a text field took the focus: the phone's keyboard would show");
  assert.ok(after.scrollWidth <= after.width, `page ${after.scrollWidth} px wide in ${after.width}`);
  await page.close();
}

// What a person does that no pipe does: pasting several answers at once, a
// long text, typing while a long listing is drawn. Each game is replayed
// at CLOCK, with a secret whose answer to the first guess leaves the longest
// listing (1320 codes), and its screen must be the model's.

function longListingGame() {
  const first = modelGame(CLOCK, ["--input=\\n"]).stdout.match(pattern(TEXTS.guess))[3];
  const answers = answersFor(first);
  const secret = CODES.find((code) => answers[code] === "-");
  return modelGame(CLOCK, ["--secret", secret]);
}

// Waits until `n` prompts are on the screen, the last one unanswered.
function promptsShown(page, n) {
  return waitFor(page, `prompt ${n}`, (lines) => prompts(lines) === n && lines.at(-1) === PROMPT);
}

// Every answer of a game pasted at once at the first prompt: echoed there,
// as on a console, then read one per prompt, in order.
export async function pastedAnswers(browser, url) {
  const game = longListingGame();
  const pasted = game.lines.slice(0, -1).map((line) => line + "\n").join("");
  assert.ok(game.lines.length >= 4, "a game of a few turns");
  const page = await browser.open(withQuery(url, `t=${CLOCK}`));
  await nextQuestion(page, 1);
  await page.paste(pasted);
  await closingShown(page);
  const at = game.stdout.indexOf(PROMPT) + PROMPT.length + 1;
  assertScreen(await endWithEnter(page),
    asScreen(game.stdout.slice(0, at) + pasted + game.stdout.slice(at)));
  await page.close();
}

// `size` bytes of signs pasted without a line end, then Enter: the field
// keeps the first window.kodrell.lineLimit of them, as a console does, and
// hands that line over; the game refuses it and asks
// again, and the rest of the game, typed, goes on.
export async function longPaste(browser, url, size) {
  const game = longListingGame();
  const page = await browser.open(withQuery(url, `t=${CLOCK}`));
  await nextQuestion(page, 1);
  const limit = await page.evaluate(() => window.kodrell.lineLimit, null);
  const long = "+-".repeat(size / 2);
  const model = modelGame(CLOCK, ["--input-file=-"], long.slice(0, limit) + "\n" + game.input);
  assert.ok(model.stdout.includes(TEXTS.prompt + TEXTS.rejection + TEXTS.prompt));
  await page.paste(long);
  await page.press("Enter");
  for (const [n, answer] of game.lines.slice(0, -1).entries()) {
    await promptsShown(page, n + 2);
    await page.type(answer);
    await page.press("Enter");
  }
  await closingShown(page);
  assertScreen(await endWithEnter(page), asScreen(model.screen));
  await page.close();
}

// The second answer typed at once after the first one's Enter, without
// waiting for the 1320-code listing that the first brings or for its
// prompt: no key may be lost or doubled. As on a console, a
// line shows where it is sent, so its echo may stand anywhere from the first
// answer's echo up to its prompt; the rest of the screen is the model's.
export async function typedDuringListing(browser, url) {
  const game = longListingGame();
  const [first, second, ...rest] = game.lines.slice(0, -1);
  assert.ok(rest.length > 0, "a game of three turns or more");
  const page = await browser.open(withQuery(url, `t=${CLOCK}`));
  await nextQuestion(page, 1);
  await page.type(first);
  await page.press("Enter");
  await page.type(second);
  await page.press("Enter");
  await promptsShown(page, 3);
  for (const [n, answer] of rest.entries()) {
    await promptsShown(page, n + 3);
    await page.type(answer);
    await page.press("Enter");
  }
  await closingShown(page);
  const got = (await endWithEnter(page)).join("\n");
  const want = asScreen(game.screen).join("\n");
  const firstEcho = nthIndex(want, PROMPT, 1) + PROMPT.length + 1 + first.length + 1;
  const echoAt = nthIndex(want, PROMPT, 2) + PROMPT.length + 1;
  const echo = second + "\n";
  assert.equal(want.slice(echoAt, echoAt + echo.length), echo);
  const without = want.slice(0, echoAt) + want.slice(echoAt + echo.length);
  if (!(got.startsWith(without.slice(0, firstEcho)) &&
        interleaves(got.slice(firstEcho), without.slice(firstEcho), echo))) {
    assertScreen(got.split("\n"), want.split("\n"));  // shows where
    assert.fail("the screen is not the model's with the line typed ahead echoed once");
  }
  await page.close();
}

// Where the `n`th (from 1) `part` starts in `text`.
function nthIndex(text, part, n) {
  let at = -1;
  for (let i = 0; i < n; i++) at = text.indexOf(part, at + 1);
  return at;
}

// Whether `text` is `a` and `b` merged, each in its own order, blanks aside
// (a screen line shows none at its end, so an echo's line end after a
// blank drops it).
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

// The pastes and the typing ahead, by name, like ENGINE_SCENARIOS.
export const PASTE_SCENARIOS = {
  "every answer pasted at once is answered in order, one per prompt":
    (browser, urls) => pastedAnswers(browser, urls.file),
  "100 KB of signs pasted without a line end, then Enter, is asked again":
    (browser, urls) => longPaste(browser, urls.file, 100_000),
  "1 MiB of signs pasted without a line end, then Enter, is asked again":
    (browser, urls) => longPaste(browser, urls.file, 1 << 20),
  "keys typed while a listing of 1320 codes is drawn are neither lost nor doubled":
    (browser, urls) => typedDuringListing(browser, urls.file),
};

// The two secrets the scenarios below play: 9876 and one by the suite's
// seed rule for the test `name`.
export function secretsFor(name) {
  return ["9876", CODES[chooseSeed(name) % CODES.length]];
}

// The scenarios every engine runs, by name: (browser, urls) where urls has
// file (the lone copy from disk), http (the same copy from a static server)
// and tenTurns (the ten-turn test page from disk), as site.mjs's
// servedCopies() gives them; `secrets` from secretsFor().
export const ENGINE_SCENARIOS = {
  "a whole honest game from file://, then another on the same page":
    (browser, urls, secrets) => honestGames(browser, urls.file, secrets),
  "a whole honest game from a plain static server":
    (browser, urls, secrets) => honestGames(browser, urls.http, secrets.slice(1)),
  "a replayed game typed with Backspace corrections shows the model's screen":
    (browser, urls) => correctedGame(browser, urls.http),
  "Ctrl-D on an empty line is end of input":
    (browser, urls) => ctrlDOnEmptyLine(browser, urls.file),
  "Ctrl-D after part of a line hands that part over":
    (browser, urls) => ctrlDAfterPartOfLine(browser, urls.file),
  "Ctrl-C stops the game and a new one can be played":
    (browser, urls) => ctrlCAndNewGame(browser, urls.file),
  "the prompt after the tenth turn shows before its wait":
    (browser, urls) => tenTurnWait(browser, urls.tenTurns),
  "answers edited with Left, Home and a selection send the line as it stands":
    (browser, urls) => editedGame(browser, urls.file),
  "at 280 px, 390 px and 200% zoom no word or code is cut, nothing scrolls sideways":
    (browser, urls) => wordsWhole(browser, urls.file),
};
