// The page heard through Orca (orca.mjs), in Chromium and in Firefox ESR,
// each headful on the test's own desktop, with nothing turned on: a whole
// honest game against the model, the page opened with no parameter,
// checked from Orca's speech alone (the rules in order, every turn in order
// with the model's numbers, a listing by its size only and none of its
// codes, the final report and how to play again), the page opened in the
// running browser; and the page opened by an old link (?reader=0) as the
// browser starts, where Orca says the field by its prompt and how to answer
// (when the page opens, or when asked where the focus is) and reads the
// whole game in order too; and the table "Your game", found and read with
// Orca's own browse mode and table keys. The answers are typed as X keys,
// only once Orca has said the turn they answer.
// Environment: see site.mjs and orca.mjs (tests/web/CMakeLists.txt sets it).
import { after, before, describe, test as nodeTest } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import { createRequire } from "node:module";
import { AGAIN, announcedGame } from "./access.mjs";
import { closeLeavesNone, processesSoFar } from "./engines.mjs";
import { startDesktop } from "./orca.mjs";
import { CLOSING, CODES, PROMPT, TEXTS, answersFor, lastGuess, withQuery } from "./scenarios.mjs";
import { CLOCK, PAGE, chooseSeed, failFast, loneCopy, modelGame } from "./site.mjs";

// The page's aids, for the words it says (their meaning is tested in test_aids.mjs).
const aids = createRequire(import.meta.url)("../../web/aids.js");
// The tests stop at the first failure.
const test = failFast(nodeTest);
// The secret by the suite's seed rule for this test, or the next code in
// table order whose game at CLOCK has listings (three waits or more): some
// secrets are found, or left alone, by the second guess.
function secretWithListings(name) {
  const start = chooseSeed(name) % CODES.length;
  for (let i = 0; i < CODES.length; i += 1) {
    const code = CODES[(start + i) % CODES.length];
    if (announcedGame(CLOCK, code).turns.length >= 3) return code;
  }
  throw new Error(`no game at ${CLOCK} has listings`);
}
const secret = secretWithListings("orca test");
const CODE_SET = new Set(CODES);
const FOCUS_MODE = "Focus mode";
const PAGE_TEXT = fs.readFileSync(PAGE, "utf8");
// Orca says the live log's name before what it announces (in Firefox).
const LOG_NAME = PAGE_TEXT.match(/id="announcements"[^>]*aria-label="([^"]+)"/)[1];
// The field's description: how to answer.
const HOW_TO_ANSWER = PAGE_TEXT.match(/<p id="answer-help" hidden>([^<]+)<\/p>/)[1];
// The table "Your game": its caption and column headers.
const TABLE_NAME = PAGE_TEXT.match(/<caption>([^<]+)<\/caption>/)[1];
const COLUMNS = [...PAGE_TEXT.matchAll(/<th scope="col">([^<]+)<\/th>/g)].map((m) => m[1]);
// Orca ends an object's words with a full stop where they end in a letter
// or a digit (a pause); a header it says on entering a column, without.
const paused = (text) => (/[\p{L}\p{N}]$/u.test(text) ? `${text}.` : text);

let folder;
let desktop;
let ownProcesses;

before(async () => {
  folder = loneCopy();
  ownProcesses = processesSoFar();
  desktop = await startDesktop();
});

after(async () => {
  try {
    await desktop?.close();
  } finally {
    folder?.remove();
  }
});

// An utterance's lines, without the live log's name before the first.
const unnamed = (utterance) => utterance.map((line, i) =>
  (i === 0 && line.startsWith(`${LOG_NAME} `) ? line.slice(LOG_NAME.length + 1) : line));

// The lines of `expected` among `utterances`, each at its first saying.
function firstSayings(utterances, expected) {
  const wanted = new Set(expected);
  const heard = [];
  for (const line of utterances.map(unnamed).flat()) {
    if (wanted.has(line) && !heard.includes(line)) heard.push(line);
  }
  return heard;
}

// The codes said in `utterances` that `expected` does not hold: nothing of
// a listing is to be said but its size, no code other than the guess.
function listedCodes(utterances, expected) {
  const spoken = utterances.flat().join("\n").match(/\b\d{4}\b/g) ?? [];
  const allowed = new Set(expected.join("\n").match(/\b\d{4}\b/g) ?? []);
  return spoken.filter((code) => CODE_SET.has(code) && !allowed.has(code));
}

// Waits until Orca has said every line of `expected` since `mark`, then
// checks that they came in that order: the lines of `expected` among what
// was said, each at its first saying, must be `expected` (a line heard
// before one it follows fails at once). Returns the mark after the
// utterance that held the last of them.
async function heardInOrder(what, mark, expected) {
  const said = (await desktop.speech.waitFor(what, mark, (utterances) =>
    expected.every((line) => utterances.some((u) => unnamed(u).includes(line))), {
    wrong: (utterances) => {
      const heard = firstSayings(utterances, expected);
      const at = heard.findIndex((line, i) => line !== expected[i]);
      if (at !== -1) return `${JSON.stringify(heard[at])} heard where the game said ${JSON.stringify(expected[at])}`;
      const codes = listedCodes(utterances.map(unnamed), expected);
      return codes.length > 0 ? `codes of a listing spoken: ${codes.slice(0, 5).join(", ")}` : null;
    },
  })).map(unnamed);
  const heard = firstSayings(said, expected);
  const wrong = heard.findIndex((line, i) => line !== expected[i]);
  if (wrong !== -1) assert.fail(`${what}: out of order from line ${wrong + 1}: heard ` +
    `${JSON.stringify(heard[wrong])} where the game said ${JSON.stringify(expected[wrong])}\n` +
    `heard:    ${heard.map((l) => JSON.stringify(l)).join(", ")}\n` +
    `expected: ${expected.map((l) => JSON.stringify(l)).join(", ")}`);
  assert.deepEqual(listedCodes(said, expected), [], `${what}: codes of a listing were spoken`);
  const last = said.findLastIndex((u) => u.includes(expected.at(-1)));
  return mark + last + 1;
}

for (const engine of ["chromium", "firefox"]) {
  describe(`Orca in ${engine}`, () => {
    test("in a running browser, nothing turned on: a whole honest game, every wait heard whole and in order", async () => {
      const { turns, report } = announcedGame(CLOCK, secret);
      let mark = await desktop.open(engine, withQuery(folder.fileUrl(), `t=${CLOCK}`));
      for (const [n, expected] of turns.entries()) {
        mark = await heardInOrder(`turn ${n + 1}`, mark, expected);
        await desktop.type(`${answersFor(secret)[lastGuess(expected)]}\n`);
      }
      const end = mark;
      mark = await heardInOrder("the end", mark, [report, CLOSING]);
      // Two polite regions: the log's last paragraph and the status line
      // set after it reach Orca in either order.
      await heardInOrder("the status line", end, [`${report} ${AGAIN}`]);
      await desktop.type("\n");
    });

    test("the aids heard: a lie's warning, an answer taken back, Your code's honest answer, the wrong answer", async () => {
      const [first, second] = announcedGame(CLOCK, secret).turns;
      let mark = await desktop.open(engine, withQuery(folder.fileUrl(), `t=${CLOCK}`));
      mark = await heardInOrder("the first turn", mark, first);
      const guess = lastGuess(first);
      const honest = answersFor(secret)[guess];
      await desktop.type("- \n");
      mark = await heardInOrder("the warning", mark, [`${aids.lieReason("- ")} Press Enter again to send it as it is.`]);
      await desktop.press("BackSpace");
      await desktop.press("BackSpace");
      await desktop.type(`${honest}\n`);
      mark = await heardInOrder("the second turn", mark, second);
      await desktop.press("ctrl+z");
      mark = await heardInOrder("the take-back", mark,
        [`Taken back to guess 1, ${guess}, out of ${CODES.length} codes. Answer it again.`]);
      await desktop.press("Tab");
      await desktop.type(secret);
      await desktop.press("Tab");
      await desktop.press("space");
      const words = honest === "" ? aids.answerWords("") : `${honest}, ${aids.answerWords(honest)}`;
      mark = await heardInOrder("the honest answer", mark, [`Your code ${secret} answers guess 1, ${guess}, with ${words}.`]);
      // Back in the field, a lie insisted on ends the game; the wrong answer is named.
      await desktop.press("shift+Tab");
      await desktop.press("shift+Tab");
      await desktop.type("-+\n\n");
      // (Orca says Your code's digits as the focus passes it.)
      const ended = await desktop.speech.waitFor("the liar's end", mark,
        (utterances) => utterances.some((u) => unnamed(u).includes(TEXTS.liar.trim())));
      mark += ended.length;
      // Tab goes to Play again, Your code, Honest answer, Take back, then Which answer was wrong?
      for (let stop = 0; stop < 5; stop += 1) await desktop.press("Tab");
      await desktop.press("space");
      await heardInOrder("the wrong answer", mark, [`Your answer to guess 1, ${guess}, was -+; ` +
        `your code ${secret} answers it with ${words}.`]);
    });

    // Orca says the focused field and its description when the page opens,
    // unless it handles the window's focus only after the page has focused
    // the field (seen on a loaded machine, the page opened as the browser
    // started): it then moves to the field silently, and says only that
    // the page has loaded and "Focus mode". A player who hears that asks
    // where the focus is (Orca's "where am I", KP_Enter), which says the
    // field and its description; the test asks every time.
    test("an old link's ?reader=0 as the browser starts: the field said by its prompt and how to answer; " +
      "the whole game heard in order", async () => {
      const { turns, report } = announcedGame(CLOCK, secret);
      const mark = await desktop.open(engine, withQuery(folder.fileUrl(), `reader=0&t=${CLOCK}`),
        { atStart: true });
      await heardInOrder("the first turn", mark, turns[0]);
      await desktop.speech.waitFor("focus mode in the field", mark,
        (said) => said.some((u) => u.includes(FOCUS_MODE)));
      const asked = desktop.speech.mark;
      await desktop.press("KP_Enter");
      const said = await desktop.speech.waitFor("the field and how to answer", asked,
        (utterances) => utterances.some((u) => u.join(" ").includes(HOW_TO_ANSWER)));
      assert.ok(said.some((u) => u.some((line) => line.includes(PROMPT))),
        `the field's prompt was not said: ${JSON.stringify(said.slice(-6))}`);
      let at = desktop.speech.mark;
      for (const [n, expected] of turns.entries()) {
        if (n > 0) at = await heardInOrder(`turn ${n + 1}`, at, expected);
        await desktop.type(`${answersFor(secret)[lastGuess(expected)]}\n`);
      }
      const end = at;
      at = await heardInOrder("the end", at, [report, CLOSING]);
      // The log's last paragraph and the status line, either first.
      await heardInOrder("the status line", end, [`${report} ${AGAIN}`]);
      await desktop.type("\n");
    });

    // The player leaves the field's focus mode with Orca's own key (Orca+A,
    // Insert being the Orca key), goes to the next table with its browse
    // mode key T and moves through it with its table keys (Alt+Shift and
    // the arrows, Home for the first cell): the page has no mode of its own.
    test("Your game heard as a table: its name, size, column headers, and a guess's row cell by cell", async () => {
      const { turns } = announcedGame(CLOCK, secret);
      const second = modelGame(CLOCK, ["--secret", secret]).turns[1];
      let mark = await desktop.open(engine, withQuery(folder.fileUrl(), `t=${CLOCK}`));
      for (const [n, expected] of turns.slice(0, 2).entries()) {
        mark = await heardInOrder(`turn ${n + 1}`, mark, expected);
        await desktop.type(`${answersFor(secret)[lastGuess(expected)]}\n`);
      }
      await heardInOrder("turn 3", mark, turns[2]);
      const heardOn = async (what, key, expected) => {
        const at = desktop.speech.mark;
        await desktop.press(key);
        await heardInOrder(what, at, expected);
      };
      // Orca moves the browser's caret to each cell it goes to, and the
      // browser tells it so, late on a busy machine: told after a further
      // key, Orca takes it for the player's own move back to that cell.
      // The next key waits for the browser's word, as a player's does.
      const movedTo = async (what, key, expected) => {
        const caret = desktop.speech.caretMoves;
        await heardOn(what, key, expected);
        await desktop.speech.caretMovedSince(caret, what);
      };
      await heardOn("browse mode", "Insert+a", ["Browse mode"]);
      // A row of headers and one a guess, the third not yet answered.
      await movedTo("the table", "t", [TABLE_NAME, `table with 4 rows ${COLUMNS.length} columns`,
        `${COLUMNS[0]} column header.`]);
      for (let column = 2; column <= COLUMNS.length; column += 1) {
        await movedTo(`column header ${column}`, "alt+shift+Right",
          [`${COLUMNS[column - 1]} column header.`, `Row 1, column ${column}.`]);
      }
      await movedTo("the first cell", "alt+shift+Home", [`${COLUMNS[0]} column header.`, "Row 1, column 1."]);
      for (const guess of [1, 2]) {
        await movedTo(`guess ${guess}'s row`, "alt+shift+Down", [`${guess} row header.`, `Row ${guess + 1}, column 1.`]);
      }
      // The second guess's row as the model's game has it. Its code a digit
      // a cell; Chromium gives a row header no column header, so that Orca
      // says the code's header only in Firefox.
      await movedTo("the second guess's code", "alt+shift+Right",
        [...[...second.guess].map((digit) => `${digit}.`), "Row 3, column 2."]);
      await movedTo("the second guess's answer", "alt+shift+Right",
        [COLUMNS[2], paused(second.answer === "" ? "empty" : second.answer), "Row 3, column 3."]);
      await movedTo("the codes left after it", "alt+shift+Right",
        [COLUMNS[3], paused(String(second.left)), "Row 3, column 4."]);
    });
  });
}

test("closing the desktop leaves no process of it", () =>
  closeLeavesNone(ownProcesses, () => {
    const closing = desktop;
    desktop = null;
    return closing.close();
  }, "no process of the desktop was seen"));
