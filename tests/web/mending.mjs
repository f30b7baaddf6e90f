// The aids for a player who errs, played on the page in any engine (the
// driver of scenarios.mjs): the warning before a lie or an answer that
// "Your code" would not give, the honest answer on request, take back,
// "Which answer was wrong?", the "Your game" table, folded listings and
// the end in one step, each against the model's game. Buttons are
// pressed as with the keyboard: focused, then Enter.
import assert from "node:assert/strict";
import { axeViolations } from "./access.mjs";
import { PROMPT, TEXTS, answersFor, closingShown, lastGuess, nextQuestion, waitFor, withQuery } from "./scenarios.mjs";
import { CLOCK, chooseSeed, gameFacts, modelGame, until } from "./site.mjs";

const { codes: CODES, answers: ANSWERS } = gameFacts();

// A small generator for the seeded choices (the seed is the suite's).
const pick = (() => {
  let state = chooseSeed("aids scenarios") >>> 0;
  return (n) => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state % n;
  };
})();

const text = (page) => page.evaluate(() => window.kodrell.text, null);
const content = (page, id) => page.evaluate((name) => document.getElementById(name).textContent, id);
const attribute = (page, id, name) => page.evaluate(([element, which]) =>
  document.getElementById(element).getAttribute(which), [id, name]);
const focus = (page, id) => page.evaluate((name) => document.getElementById(name).focus(), id);
// Types `value` into the field `id`, emptied first.
async function fill(page, id, value) {
  await page.evaluate((name) => {
    const field = document.getElementById(name);
    field.value = "";
    field.focus();
  }, id);
  await page.type(value);
}
// Presses the button named `name` (its text or its aria-label) with the
// keyboard: focused, then Enter.
async function pressButton(page, name) {
  const found = await page.evaluate((wanted) => {
    const button = [...document.querySelectorAll("button")].find((b) =>
      (b.getAttribute("aria-label") ?? b.textContent) === wanted && b.checkVisibility());
    button?.focus();
    return Boolean(button);
  }, name);
  assert.ok(found, `no button named ${JSON.stringify(name)} is shown`);
  await page.press("Enter");
}
// Waits until the element `id` says what `pattern` matches; returns it.
async function says(page, id, pattern) {
  let said = null;
  return until(async () => {
    said = await content(page, id);
    return pattern.test(said) ? { said } : false;
  }, () => `#${id} saying ${pattern}; it says ${JSON.stringify(said)}`).then((found) => found.said);
}
// The model's screen up to the prompt of guess `n`, as the page shows it
// waiting there.
function upToPrompt(screen, n) {
  let at = -1;
  for (let i = 0; i < n; i++) at = screen.indexOf(TEXTS.prompt, at + 1);
  return screen.slice(0, at + TEXTS.prompt.length);
}
const spoken = (answer) => (answer === "" ? "an empty line" : answer);

export async function lieWarned(browser, urls) {
  const page = await browser.open(withQuery(urls.file, `t=${CLOCK}`));
  try {
    await nextQuestion(page, 1);
    assert.equal(await page.evaluate(() => document.getElementById("warning").getAttribute("aria-live"), null),
      "assertive");
    // A line the game asks again for goes at once.
    await page.type("abcde");
    await page.press("Enter");
    await nextQuestion(page, 2);
    assert.equal(await content(page, "warning"), "");
    const asked = await text(page);
    for (const [line, reason] of [["- ", /a space at the end\b/], ["-+", /^Pluses come first\. Did you mean \+-/],
      ["+++-", /^Three pluses and a minus cannot be\b/]]) {
      await fill(page, "answer", line);
      await page.press("Enter");
      assert.match(await says(page, "warning", /Press Enter again to send it as it is\.$/), reason, line);
      assert.equal(await page.evaluate(() => document.getElementById("answer").value, null), line);
      assert.equal(await text(page), asked, `${JSON.stringify(line)} reached the game's text`);
    }
    await page.press("Enter");
    await closingShown(page);
    assert.equal(await text(page), modelGame(CLOCK, ["--input=abcde\\n+++-\\n"]).screen);
  } finally {
    await page.close();
  }
}

export async function yourCode(browser, urls) {
  const page = await browser.open(withQuery(urls.file, `t=${CLOCK}`));
  try {
    const lines = await nextQuestion(page, 1);
    const guess = lastGuess(lines);
    for (const [typed, reason] of [["0123", /does not begin with 0/], ["2442", /4 stands twice/], ["24x8", /"x" is not a digit/]]) {
      await fill(page, "code", typed);
      assert.match(await says(page, "code-problem", /./), reason, typed);
      assert.equal(await attribute(page, "code", "aria-invalid"), "true", typed);
    }
    await fill(page, "code", "2468");
    assert.equal(await attribute(page, "code", "aria-invalid"), null);
    assert.equal(await page.evaluate(() => document.getElementById("code-problem").checkVisibility(), null), false);
    const honest = answersFor("2468")[guess];
    await pressButton(page, "Honest answer");
    assert.match(await says(page, "aid-says", /./),
      new RegExp(`^Your code 2468 answers guess 1, ${guess}, with ${spoken(honest).replace(/[+]/g, "\\+")}[,:]`));
    const wrong = ANSWERS.filter((answer) => answer !== honest && answer !== "++++")[pick(12)];
    await focus(page, "answer");
    await page.type(wrong);
    await page.press("Enter");
    await says(page, "warning", new RegExp(`^Your code 2468 answers ${guess} with `));
    assert.ok((await text(page)).endsWith(PROMPT + " "), "the answer reached the game");
    await page.press("Enter");
    await nextQuestion(page, 2);
    assert.ok((await text(page)).includes(`${TEXTS.prompt}${wrong}\n`));
    // Never stored, never sent: the page keeps nothing and asks for nothing.
    assert.deepEqual(await page.evaluate(() => [localStorage.length, sessionStorage.length, document.cookie], null),
      [0, 0, ""]);
    assert.equal(await attribute(page, "code", "autocomplete"), "off");
  } finally {
    await page.close();
  }
}

// A player of `secret` who answers the page's every guess truly but guess
// slip[0], answered slip[1] (sent again when the page warns), until the
// closing text; returns the game's text at each prompt, by guess number.
async function playWithSlip(page, secret, slip) {
  const waits = [];
  for (let n = 1; ; n++) {
    const lines = await nextQuestion(page, n);
    if (!lines.at(-1).startsWith(PROMPT)) return waits;
    waits[n] = await text(page);
    const answer = slip?.[0] === n ? slip[1] : answersFor(secret)[lastGuess(lines)];
    await page.type(answer);
    await page.press("Enter");
    if (await says(page, "warning", /^$|again to send/) !== "") await page.press("Enter");
  }
}

export async function takenBack(browser, urls) {
  // Where the driver runs a script before the page's, the clock moves on
  // between readings: each guess is drawn anew, and a replay with other
  // readings would show other guesses. Elsewhere it is frozen.
  const moving = () => {
    // CLOCK's second, written out: a function run in the page closes over nothing.
    let now = 1700000000000;
    Date.now = () => (now += 7000);
  };
  const secret = CODES[pick(CODES.length)];
  const page = browser.can.preloads ? await browser.open(urls.file, { init: moving })
    : await browser.open(withQuery(urls.file, `t=${CLOCK}`));
  try {
    const waits = await playWithSlip(page, secret, [2, "- "]);
    const games = await page.evaluate(() => window.kodrell.games, null);
    assert.equal(waits.length, 3, "the lie at guess 2 ends the game");
    for (let n = waits.length - 1; n >= 1; n--) {
      if (n % 2 === 0) {
        await pressButton(page, "Take back");
      } else {
        await focus(page, "answer");
        await page.press("Ctrl-Z");
      }
      await says(page, "aid-says", new RegExp(`^Taken back to guess ${n}, `));
      assert.equal(await text(page), waits[n], `taken back to guess ${n}`);
      assert.deepEqual(await page.evaluate(() => [window.kodrell.state, window.kodrell.reading, window.kodrell.games,
        document.querySelectorAll("#your-game tbody tr").length, document.activeElement.id], null),
      ["playing", true, games, n, "answer"]);
      // The game goes on from there as any game does.
      if (n === 2) {
        await page.type(answersFor(secret)[lastGuess(waits[n].split("\n"))]);
        await page.press("Enter");
        await nextQuestion(page, 3);
        await pressButton(page, "Take back");
        await says(page, "aid-says", /^Taken back to guess 2, /);
        assert.equal(await text(page), waits[2]);
      }
    }
    await pressButton(page, "Take back");
    await says(page, "aid-says", /^There is no answer to take back\.$/);
  } finally {
    await page.close();
  }
}

// Games on the frozen clock whose one slip leads to each end: {kind:
// {secret, slip, game}}, the model's.
function slippedGames() {
  const games = {};
  for (let tries = 0; tries < 200 && Object.keys(games).length < 3; tries++) {
    const secret = CODES[pick(CODES.length)];
    const honest = modelGame(CLOCK, ["--secret", secret]);
    const turn = 1 + pick(Math.min(3, honest.turns.length));
    const right = honest.turns[turn - 1].answer;
    const slip = games.liar ? ANSWERS.filter((answer) => answer !== right && answer !== "++++")[pick(12)] : "-+";
    const game = modelGame(CLOCK, ["--secret", secret, `--slip=${turn}=${slip}`]);
    if (["none", "found", "liar"].includes(game.end.kind)) games[game.end.kind] ??= { secret, slip: [turn, slip], right, game };
  }
  assert.deepEqual(Object.keys(games).sort(), ["found", "liar", "none"]);
  return games;
}

// The "Your game" table as drawn: a row a guess, its cells' text.
const table = (page) => page.evaluate(() => [...document.querySelectorAll("#your-game tbody tr")].map((row) =>
  [...row.cells].map((cell) => cell.textContent)), null);

export async function wrongAnswerNamed(browser, urls) {
  const results = { found: /^Found in \d+ guesses\./, none: /^No code fits your answers\./, liar: /^An answer that cannot be\./ };
  for (const [kind, { secret, slip: [turn, sent], right, game }] of Object.entries(slippedGames())) {
    const page = await browser.open(withQuery(urls.file, `t=${CLOCK}`));
    try {
      await playWithSlip(page, secret, [turn, sent]);
      assert.equal(await text(page), game.screen.slice(0, -1), kind);
      assert.deepEqual(await table(page), game.turns.map((t) => [String(t.number), t.guess,
        t.answer === "" ? "empty" : t.answer, t.left === null ? "" : String(t.left)]), kind);
      assert.match(await content(page, "result"), results[kind], kind);
      // With no code yet, the button asks for it: the focus goes to the field, which says why.
      await pressButton(page, "Which answer was wrong?");
      assert.deepEqual(await page.evaluate(() => [document.activeElement.id,
        document.getElementById("code-problem").textContent], null), ["code", "Type your code first: four different " +
        "digits, the first not 0."], kind);
      // The one code left fits every answer.
      if (kind === "found") {
        await fill(page, "code", game.end.code);
        await pressButton(page, "Which answer was wrong?");
        assert.equal(await says(page, "aid-says", /./), `Every answer fits your code ${game.end.code}.`);
      }
      await fill(page, "code", secret);
      await pressButton(page, "Which answer was wrong?");
      const guess = game.turns[turn - 1].guess;
      const named = `Your answer to guess ${turn}, ${guess}, was ${spoken(sent)}; ` +
        `your code ${secret} answers it with ${spoken(right)}`;
      assert.ok((await says(page, "aid-says", /./)).startsWith(named), `${kind}: ${await content(page, "aid-says")}`);
      await pressButton(page, `Take back to guess ${turn}`);
      await says(page, "aid-says", new RegExp(`^Taken back to guess ${turn}, ${guess}, `));
      assert.equal(await text(page), upToPrompt(game.screen, turn), kind);
      assert.deepEqual(await table(page), [...game.turns.slice(0, turn - 1).map((t) => [String(t.number), t.guess,
        t.answer === "" ? "empty" : t.answer, String(t.left)]), [String(turn), guess, "", ""]], kind);
    } finally {
      await page.close();
    }
  }
}

export async function aidsAxe(browser, urls) {
  const page = await browser.open(withQuery(urls.file, `t=${CLOCK}`));
  try {
    await nextQuestion(page, 1);
    await fill(page, "code", "0123");
    await focus(page, "answer");
    await page.type("-+");
    await page.press("Enter");
    await says(page, "warning", /./);
    const found = await axeViolations(browser, page, "a warning and a refused code");
    await page.press("Enter");
    await closingShown(page);
    await fill(page, "code", "2468");
    await pressButton(page, "Which answer was wrong?");
    await says(page, "aid-says", /./);
    found.push(...await axeViolations(browser, page, "a lie's end, its wrong answer named"));
    assert.deepEqual(found, []);
  } finally {
    await page.close();
  }
}

export async function endInOneStep(browser, urls, { phones = [false] } = {}) {
  for (const phone of phones) {
    const page = await browser.open(withQuery(urls.file, `t=${CLOCK}`), { phone });
    try {
      // WebKit's driver frames the page in MiniBrowser's window, shorter
      // than 800 pixels on the test's display: there the window is taken
      // as it is.
      const framed = browser.name?.startsWith("WebKitGTK");
      if (!phone && !framed) await page.resize(1280, 800);
      await nextQuestion(page, 1);
      if (phone) {
        // The page's answer keys, as a phone's player types.
        await page.tap("-");
        await page.tap("+");
        await page.tap("Enter");
        await page.tap("Enter");
      } else {
        await page.type("-+");
        await page.press("Enter");
        await page.press("Enter");
      }
      await closingShown(page);
      const where = phone ? "390 x 844" : framed ? "MiniBrowser's window" : "1280 x 800";
      assert.equal(await says(page, "status", /./), `${TEXTS.liar.trim()}. The game is over. ` +
        "Press Enter or the button to play again.", where);
      const again = await page.evaluate(() => {
        const box = document.getElementById("again").getBoundingClientRect();
        return { top: box.top, bottom: box.bottom, height: window.innerHeight, shown: box.height > 0 };
      }, null);
      // Within a pixel: the window scrolls by whole pixels, lines are laid out finer.
      assert.ok(again.shown && again.top >= 0 && again.bottom <= again.height + 1, `${where}: ${JSON.stringify(again)}`);
      const games = await page.evaluate(() => window.kodrell.games, null);
      if (phone) await page.tap("Enter");
      else await page.press("Enter");
      await waitFor(page, "the next game", (lines, s) => s.games === games + 1 && s.state === "playing" &&
        lines.at(-1) === PROMPT);
      assert.equal(await page.evaluate(() => window.kodrell.status, null), 0, where);
    } finally {
      await page.close();
    }
  }
}

export async function listingFolded(browser, urls) {
  const page = await browser.open(withQuery(urls.file, `t=${CLOCK}`));
  try {
    await nextQuestion(page, 1);
    await page.type("-");
    await page.press("Enter");
    // waitFor reads the screen only while what is drawn is window.kodrell.text.
    await nextQuestion(page, 2);
    const listings = () => page.evaluate(() => [...document.querySelectorAll("#transcript .listing")].map((listing) =>
      ({ codes: listing.textContent.split("|").length - 1, cut: listing.scrollHeight > listing.clientHeight + 1 })), null);
    assert.deepEqual(await listings(), [{ codes: 1260, cut: true }]);
    const expanded = () => page.evaluate(() => document.querySelector(".unfold").getAttribute("aria-expanded"), null);
    assert.equal(await expanded(), "false");
    await pressButton(page, "Show all 1260 codes of the list");
    assert.deepEqual(await listings(), [{ codes: 1260, cut: false }]);
    assert.equal(await expanded(), "true");
    await pressButton(page, "Fold 1260 codes of the list");
    assert.deepEqual(await listings(), [{ codes: 1260, cut: true }]);
    await focus(page, "answer");
    // An answer that leaves 11 codes: one row, fit for any window.
    await page.type("+++");
    await page.press("Enter");
    await nextQuestion(page, 3);
    // A listing that fits is left as it is.
    assert.deepEqual((await listings()).map((l) => l.cut), [true, false]);
    assert.equal(await page.evaluate(() => document.querySelectorAll(".unfold").length, null), 1);
  } finally {
    await page.close();
  }
}

// A take-back whose replay would differ (the page's second game module,
// the replay, reads every clock reading a day later than it is handed:
// a function run before the page's scripts, where the driver can) is
// refused, and the game stays as it is and goes on.
export async function replayRefused(browser, urls) {
  const skewed = () => {
    let factory;
    let made = 0;
    const later = (module) => ({ ...module, kodrellNow: () => module.kodrellNow() + 86400000 });
    Object.defineProperty(window, "KodrellGame", {
      configurable: true,
      get: () => factory && ((module) => factory((made += 1) === 2 ? later(module) : module)),
      set: (real) => { factory = real; },
    });
  };
  const page = await browser.open(withQuery(urls.file, `t=${CLOCK}`), { init: skewed });
  try {
    await nextQuestion(page, 1);
    await page.type("-");
    await page.press("Enter");
    await nextQuestion(page, 2);
    const before = await page.evaluate(() => [window.kodrell.text, window.kodrell.games], null);
    await pressButton(page, "Take back");
    assert.equal(await says(page, "aid-says", /./), "The game would not replay as it was, so it stays as it is.");
    assert.deepEqual(await page.evaluate(() => [window.kodrell.text, window.kodrell.games], null), before);
    // The game goes on as it was.
    await focus(page, "answer");
    await page.type("+");
    await page.press("Enter");
    await nextQuestion(page, 3);
  } finally {
    await page.close();
  }
}

// Every engine.
export const AIDS_SCENARIOS = {
  "a lie is warned in a live region, kept in the field, and goes when sent again unchanged": lieWarned,
  "Your code: refused with a reason, the honest answer on request, a differing answer warned once": yourCode,
  "take back, by the button and by Ctrl+Z, to the first guess, also from an end": takenBack,
  "Your game is the model's game row for row; Which answer was wrong? names the slip for each end":
    wrongAnswerNamed,
  "axe-core finds nothing on the aids, warning, result and table shown, light and dark": aidsAxe,
  "the end in one step: Play again in view at 1280 x 800, sentences apart, one Enter": endInOneStep,
  "a listing of more than a screen is folded, its text kept, and unfolds by its control": listingFolded,
};
