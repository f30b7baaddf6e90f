// The aids for a player who errs (web/aids.js), with no browser: against
// the game itself, built for node (KODRELL_WEB_NODE_GAME) and run here one
// game after another as the page runs it, and against the Python model
// (kodrell_toolkit, through site.mjs).
// Environment: see site.mjs, and KODRELL_WEB_NODE_GAME (tests/web/CMakeLists.txt sets it).
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { CLOCK, chooseSeed, env, gameFacts, modelGame } from "./site.mjs";

const require = createRequire(import.meta.url);
const aids = require("../../web/aids.js");
const factory = require(env("KODRELL_WEB_NODE_GAME"));
const utf8 = new TextEncoder();

// A small generator for the seeded choices (the seed is the suite's).
function random(seed) {
  let state = seed >>> 0;
  return (n) => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state % n;
  };
}
const pick = random(chooseSeed("aids test"));
// The codes the player holds in the games that the test plays on the game
// itself: 2468, and two drawn. `facts.honest` has their true answers.
const HELD = ["2468", aids.CODES[pick(aids.CODES.length)], aids.CODES[pick(aids.CODES.length)]];
const facts = gameFacts(HELD);

const EVENTS = ["uncaughtException", "unhandledRejection"];

// One game of the node build. At each of its reads `next(text)` gives what
// to hand over (a line with its line end; "" is the end of input), or null
// to leave the game waiting there. The clock reads clock(i) at its i-th
// reading. Resolves to {text (as a console shows it: what the game wrote,
// each hand-over where it was taken), readings, status (null: it waits)}.
function play(next, clock = () => CLOCK * 1000) {
  return new Promise((resolve, reject) => {
    let text = "";
    const readings = [];
    const before = EVENTS.map((event) => process.listeners(event));
    factory({
      kodrellRead: () => {
        const given = next(text);
        if (given === null) {
          resolve({ text, readings, status: null });
          return new Promise(() => {});
        }
        text += given;
        return utf8.encode(given);
      },
      kodrellWrite: (fd, bytes) => {
        if (fd !== 1) reject(new Error(`the game wrote to ${fd}: ${Buffer.from(bytes)}`));
        text += Buffer.from(bytes).toString("latin1");
      },
      kodrellNow: () => {
        readings.push(clock(readings.length));
        return readings[readings.length - 1];
      },
      printErr: (message) => reject(new Error(message)),
      onExit: (status) => resolve({ text, readings, status }),
      quit: (status, toThrow) => {
        throw toThrow;
      },
    }).catch(reject);
    // The runtime's own handlers would keep each game's memory.
    EVENTS.forEach((event, i) => {
      for (const listener of process.listeners(event)) {
        if (!before[i].includes(listener)) process.removeListener(event, listener);
      }
    });
  });
}

// The hand-overs of `list`, one a read, then the game waits.
const handing = (list) => {
  let i = 0;
  return () => (i < list.length ? list[i++] : null);
};

// Lines of up to four characters over an alphabet.
function linesOver(alphabet, longest = 4) {
  let lines = [""];
  const all = [""];
  for (let n = 1; n <= longest; n++) {
    lines = lines.flatMap((line) => [...alphabet].map((char) => line + char));
    all.push(...lines);
  }
  return all;
}

test("a line is warned exactly when the game would call it a lie", async () => {
  const prompt = facts.texts.prompt;
  const lines = [...linesOver("+- x"), "+\u2212", "\u2212", "\u00e9-", "++\u00e9", "+++\u00e9", "-\t", "-\r"];
  for (const line of lines) {
    const { text } = await play(handing([`${line}\n`, "++++\n", "\n"]));
    const after = text.slice(text.indexOf(prompt) + prompt.length + line.length + 1);
    const game = after.startsWith(facts.texts.rejection) ? "asks again"
      : after.startsWith(facts.texts.liar) ? "a lie" : "takes it";
    const reason = aids.lieReason(line);
    const page = !aids.passes(line) ? "asks again" : reason === null ? "takes it" : "a lie";
    assert.equal(page, game, `${JSON.stringify(line)}: the page says "${reason}"`);
  }
});

test("the warning names the fault, and the answer it offers means the same", () => {
  const cases = [
    ["-+", /^Pluses come first\./, "+-"],
    ["+-+", /^Pluses come first\./, "++-"],
    ["- ", /a space at the end\b/, "-"],
    [" -", /a space at the start\b/, "-"],
    ["+ -", /a space between the signs\b/, "+-"],
    [" - ", /spaces at the start and at the end\b/, "-"],
    ["--- ", /a space at the end\b/, "---"],
    ["+++-", /^Three pluses and a minus cannot be\b.* no other place|^Three pluses and a minus cannot be/, null],
    ["-+++", /^Three pluses and a minus cannot be/, null],
    ["+x", /holds "x"/, null],
    ["+\u2212", /holds "\u2212", a dash that is not the keyboard's minus/, null],
    ["-\t", /holds a tab\b/, null],
  ];
  for (const [line, reason, offered] of cases) {
    const said = aids.lieReason(line);
    assert.match(said, reason, JSON.stringify(line));
    assert.equal(said.match(/Did you mean ([+-]+),/)?.[1] ?? null, offered, `${JSON.stringify(line)}: ${said}`);
  }
  // Whatever is offered has the line's signs, pluses first, and the game takes it.
  for (const line of linesOver("+- x")) {
    const offered = aids.lieReason(line)?.match(/Did you mean ([+-]*),/)?.[1];
    if (offered === undefined) continue;
    assert.ok(facts.answers.includes(offered), `${JSON.stringify(line)}: offers ${offered}`);
    assert.equal(offered, line.replace(/[^+]/g, "") + line.replace(/[^-]/g, ""), JSON.stringify(line));
  }
});

test("the honest answer is the model's, and a code is one the game's table holds", () => {
  for (const [secret, answers] of Object.entries(facts.honest)) {
    for (const guess of facts.codes) assert.equal(aids.score(secret, guess), answers[guess], `${secret} to ${guess}`);
  }
  const table = new Set(facts.codes);
  for (let n = 0; n < 10000; n++) {
    const text = String(n).padStart(4, "0");
    assert.equal(aids.codeProblem(text) === null, table.has(text), text);
  }
  const refused = [
    ["", /has four digits; this has none/], ["123", /this has 3\b/], ["12345", /this has 5\b/],
    ["0123", /does not begin with 0/], ["2462", /2 stands twice/], ["12a4", /"a" is not a digit/],
    ["12 4", /a space is not a digit/], ["\uff11234", /is not a digit/],
  ];
  for (const [text, reason] of refused) assert.match(aids.codeProblem(text), reason, JSON.stringify(text));
});

// The model's turns as the reader gives them.
const modelTurns = (game) => game.turns.map(({ number, guess, outOf, rejected, answer, left }) =>
  ({ number, guess, outOf, rejected, answer, left }));
const readTurns = (reading) => reading.turns.map(({ number, guess, outOf, rejected, answer, left }) =>
  ({ number, guess, outOf, rejected, answer, left }));

// An honest game for `secret`, slipping at guess `slip[0]` with `slip[1]`.
const modelPlay = (secret, slip, clock = CLOCK) =>
  modelGame(clock, ["--secret", secret, ...(slip ? [`--slip=${slip[0]}=${slip[1]}`] : [])]);

// Seeded games that slip once, one for each end it can lead to: {end
// kind: {secret, slip, game}}. The lie and the false win are chosen, the
// other ends come as the slips fall.
function slippedGames() {
  const games = {};
  const codes = facts.codes;
  for (let tries = 0; tries < 200 && Object.keys(games).length < 4; tries++) {
    const secret = codes[pick(codes.length)];
    const honest = modelPlay(secret);
    const turn = 1 + pick(Math.min(3, honest.turns.length));
    const sent = honest.turns[turn - 1].answer;
    const kinds = ["none", "found"].filter((kind) => !games[kind]);
    const slip = !games.liar ? "-+" : !games.win && sent !== "++++" ? "++++"
      : aids.ANSWERS.filter((a) => a !== sent && a !== "++++")[pick(12)];
    const game = modelPlay(secret, [turn, slip]);
    if (slip === "-+" || slip === "++++" || kinds.includes(game.end.kind)) {
      games[game.end.kind] ??= { secret, slip: [turn, slip], honest: sent, game };
    }
  }
  assert.deepEqual(Object.keys(games).sort(), ["found", "liar", "none", "win"], "games for each end");
  return games;
}
const slipped = slippedGames();

test("the game's text reads as the model's turns and end, whatever the end", () => {
  const games = {
    "a win": modelPlay(facts.codes[pick(facts.codes.length)]),
    ...Object.fromEntries(Object.entries(slipped).map(([kind, { game }]) => [`a slip to ${kind}`, game])),
    "ten turns": modelGame(CLOCK, ["--first-guess", "10", "--input=--\\n\\n"]),
    "refused lines on the way": modelGame(CLOCK, ["--input=abcde\\n-\\n \\n+\\n-\\r\\n+-+\\n\\n"]),
    "the input ends after a line": modelGame(CLOCK, ["--input=-\\n"]),
    "the input ends inside a line": modelGame(CLOCK, ["--input=+\\n+-"]),
    "the input ends on a refused line": modelGame(CLOCK, ["--input=-\\nabc"]),
  };
  for (const [name, game] of Object.entries(games)) {
    const reading = aids.readGame(game.screen);
    assert.deepEqual(readTurns(reading), modelTurns(game), name);
    assert.deepEqual(reading.end, game.end, name);
    assert.equal(reading.read, game.screen.length, `${name}: all of the text is read`);
  }
  // At each wait for an answer, the game so far, its last turn waiting.
  for (const name of ["a win", "refused lines on the way"]) {
    const game = games[name];
    const prompt = facts.texts.prompt;
    for (let at = game.screen.indexOf(prompt); at >= 0; at = game.screen.indexOf(prompt, at + 1)) {
      const reading = aids.readGame(game.screen.slice(0, at + prompt.length));
      const turns = modelTurns(game).slice(0, reading.turns.length);
      const last = turns[turns.length - 1];
      turns[turns.length - 1] = { ...last, rejected: reading.turns[turns.length - 1].rejected, answer: null, left: null };
      assert.deepEqual(readTurns(reading), turns, `${name}, at ${at}`);
      assert.ok(last.rejected.join("\n").startsWith(reading.turns[turns.length - 1].rejected.join("\n")));
      assert.equal(reading.end, null);
    }
  }
});

test("which answer was wrong: the slip and its honest answer, whatever the end", () => {
  for (const [kind, { secret, slip: [turn, sent], honest, game }] of Object.entries(slipped)) {
    const guess = game.turns[turn - 1].guess;
    assert.deepEqual(aids.wrongAnswer(aids.readGame(game.screen), secret), { number: turn, guess, sent, honest },
      `a slip to ${kind}`);
  }
  // Ten turns: the tenth answer wrong, and then right.
  const tenth = modelGame(CLOCK, ["--first-guess", "10", "--input=--\\n\\n"]);
  const guess = tenth.turns[0].guess;
  const fitting = facts.codes.find((code) => aids.score(code, guess) === "--");
  const unfitting = facts.codes.find((code) => aids.score(code, guess) === "+");
  assert.deepEqual(aids.wrongAnswer(aids.readGame(tenth.screen), unfitting), { number: 10, guess, sent: "--", honest: "+" });
  assert.equal(aids.wrongAnswer(aids.readGame(tenth.screen), fitting), null);
  // An honest game has no wrong answer.
  const secret = facts.codes[pick(facts.codes.length)];
  assert.equal(aids.wrongAnswer(aids.readGame(modelPlay(secret).screen), secret), null);
});

// A player holding `secret` who answers each guess of the game truly (but
// guess slip[0], answered slip[1]), and at guess `refused` first sends a
// line the game asks again for; and presses Enter once the game has ended.
function player(secret, slip, refused = 2) {
  const { prompt, rejection } = facts.texts;
  return (text) => {
    if (!text.endsWith(prompt)) return "\n";
    const guesses = [...text.matchAll(/ feasible solution is: (\d{4})\n/g)];
    if (guesses.length === refused && !text.endsWith(rejection + prompt)) return "abcde\n";
    const answer = slip?.[0] === guesses.length ? slip[1] : facts.honest[secret][guesses.at(-1)[1]];
    return `${answer}\n`;
  };
}

test("take back replays the game to the guess before, again and again, from every end", async () => {
  const games = {};
  for (let tries = 0; tries < 100 && Object.keys(games).length < 4; tries++) {
    // The clock moves between guesses, so that each guess is drawn anew.
    const clock = (i) => (CLOCK + 1000 * tries + 13 * i) * 1000 + 250;
    const secret = HELD[tries % HELD.length];
    const slip = [null, [2, "- "], [2 + pick(2), aids.ANSWERS[pick(13)]]][tries % 3];
    const game = await play(player(secret, slip), clock);
    const { kind } = aids.readGame(game.text).end;
    games[kind] ??= game;
  }
  assert.deepEqual(Object.keys(games).sort(), ["found", "liar", "none", "win"], "games for each end");
  for (const [kind, game] of Object.entries(games)) {
    const original = aids.readGame(game.text).turns;
    let { text, readings } = game;
    let taken = 0;
    for (let plan = aids.takeBack(aids.readGame(text), readings); plan;
      plan = aids.takeBack(aids.readGame(text), readings)) {
      ({ text, readings } = await play(handing(plan.handOvers), (i) => plan.clock[i] ?? 0));
      const where = `${kind}, taken back to guess ${plan.number}`;
      assert.equal(text, plan.text, where);
      assert.deepEqual(readings, plan.clock, `${where}: the clock read as before`);
      const { turns, end } = aids.readGame(text);
      const was = original[plan.number - 1];
      assert.deepEqual([end, turns.length, turns.at(-1).answer], [null, plan.number, null], where);
      assert.deepEqual([turns.at(-1).guess, turns.at(-1).outOf], [was.guess, was.outOf], where);
      taken++;
    }
    assert.equal(taken, original.filter((turn) => turn.answer !== null).length, `${kind}: taken back to guess 1`);
  }
});
