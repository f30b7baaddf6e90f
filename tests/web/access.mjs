// Playing without sight or mouse, whatever the browser (the drivers of
// scenarios.mjs): axe-core's WCAG 2.2 A and AA rules through a game, a game
// with the keyboard alone, a game played from what assistive technology is
// given, every end of a game as it is announced, and the prompt kept in view
// at 200% zoom and 320 px. What must be heard or seen is the toolkit's text
// and the model's game (scenarios.mjs, site.mjs).
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import path from "node:path";
import {
  CLOSING, PROMPT, TEN_TURN_CLOSING, TEXTS, answersFor, asScreen, assertScreen,
  closingShown, endWithEnter, fill, lastGuess, nextQuestion, pattern,
  playHonestly, waitFor, withQuery,
} from "./scenarios.mjs";
import { CLOCK, NPM_DIR, REPLAYED, modelGame, singleCodeLeftGame, until } from "./site.mjs";

// The page's status line after a game's own report (page.js).
export const AGAIN = "The game is over. Press Enter or the button to play again.";
// The game's words on the status line, as a sentence of their own.
export const sentence = (line) => (/[.!?]$/.test(line) ? line : `${line}.`);

// axe-core's rules of WCAG 2.0, 2.1 and 2.2, levels A and AA.
const AXE_OPTIONS = {
  runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22a", "wcag22aa"] },
  resultTypes: ["violations"],
};
const AXE_SOURCE = createRequire(path.join(NPM_DIR, "package.json"))("axe-core").source;

// axe-core's violations on the page, as {id, targets}. Its script is put
// into the page once, through the driver, in every engine alike: its
// puppeteer package puts it in again for every run, and its WebDriver
// package needs a second window.
async function axe(page) {
  if (!await page.evaluate(() => typeof window.axe === "object", null)) {
    await page.evaluate(AXE_SOURCE);
  }
  return page.evaluate((options) => window.axe.run(document, options).then((result) =>
    result.violations.map((v) => ({ id: v.id, targets: v.nodes.map((n) => n.target.join(" ")) }))),
  AXE_OPTIONS);
}

const focused = (page) => page.evaluate(() =>
  document.activeElement?.id || document.activeElement?.tagName || "", null);
const FIELD = "answer";

// The colour schemes axe-core is run in at each stage of a game.
const AXE_SCHEMES = ["light", "dark"];

// axe-core on the page at a stage of the game, in each colour scheme: the
// violations found, as lines.
export async function axeViolations(browser, page, stage) {
  const found = [];
  for (const scheme of AXE_SCHEMES) {
    await page.scheme(scheme);
    for (const v of await axe(page)) {
      found.push(`${stage}, ${scheme}: ${v.id} (${v.targets.length}: ${v.targets.slice(0, 3).join(", ")})`);
    }
  }
  await page.scheme(AXE_SCHEMES[0]);
  return found;
}

// No violation of WCAG 2.2 A and AA rules at the start, after the first
// guess and at the end of a game: the replayed game's first guess answered
// truthfully, then a lie, the shortest way to an end after a listing.
export async function axeThroughout(browser, url) {
  const secret = REPLAYED;
  const page = await browser.open(withQuery(url, `t=${CLOCK}`));
  try {
    const found = [];
    const first = await nextQuestion(page, 1);
    found.push(...await axeViolations(browser, page, "start"));
    await page.type(answersFor(secret)[lastGuess(first)]);
    await page.press("Enter");
    await nextQuestion(page, 2);
    found.push(...await axeViolations(browser, page, "after the first guess"));
    await page.type("-+");
    // The page warns of a lie first; sent again unchanged, it goes.
    await page.press("Enter");
    await page.press("Enter");
    await closingShown(page);
    await endWithEnter(page);
    found.push(...await axeViolations(browser, page, "end"));
    assert.deepEqual(found, []);
  } finally {
    await page.close();
  }
}

// From the loaded page, the field has the keys; Tab leaves it, Shift+Tab
// comes back, and Escape, typed there, does nothing. None of these reaches
// the game: the whole honest game then played shows the model's screen. The
// field shows a focus ring, and after a reload it has the keys again.
export async function keyboardGame(browser, url, secret) {
  const game = modelGame(CLOCK, ["--secret", secret]);
  const page = await browser.open(withQuery(url, `t=${CLOCK}`));
  try {
    await nextQuestion(page, 1);
    assert.equal(await focused(page), FIELD, "the field has the keys at the start");
    await page.press("Tab");
    assert.notEqual(await focused(page), FIELD, "Tab did not leave the field");
    await page.press("Shift-Tab");
    assert.equal(await focused(page), FIELD, "Shift+Tab did not come back to the field");
    await page.press("Escape");
    assert.equal(await focused(page), FIELD);
    const ring = await page.evaluate(() => {
      const style = window.getComputedStyle(document.getElementById("answer"));
      return { style: style.outlineStyle, width: parseFloat(style.outlineWidth) };
    }, null);
    assert.ok(ring.style !== "none" && ring.width >= 2, `focus ring ${JSON.stringify(ring)}`);
    await playHonestly(page, secret);
    assertScreen(await endWithEnter(page), asScreen(game.screen));
    await page.reload();
    await nextQuestion(page, 1);
    assert.equal(await focused(page), FIELD, "the field has the keys after a reload");
  } finally {
    await page.close();
  }
}

// Chromium's accessibility tree of the page (engines.mjs): {byId, nodes},
// its nodes as the DevTools protocol gives them.
async function axTree(page) {
  const nodes = await page.accessibilityTree();
  return { byId: new Map(nodes.map((node) => [node.nodeId, node])), nodes };
}

// The nodes of `role` (and `name`, if given) nearest below `node` (or
// anywhere in the tree), left to right; ignored nodes are looked through.
function axFind(tree, role, name, node = null) {
  const found = [];
  const visit = (at) => {
    if (!at.ignored && at.role?.value === role && (name === undefined || at.name?.value === name)) {
      found.push(at);
      return;
    }
    for (const id of at.childIds ?? []) if (tree.byId.has(id)) visit(tree.byId.get(id));
  };
  if (node) for (const id of node.childIds ?? []) visit(tree.byId.get(id));
  else visit(tree.nodes[0]);
  return found;
}

// The text a node gives assistive technology: its texts in order, a line
// break a blank, blanks collapsed.
function axText(tree, node) {
  const text = (at) => {
    if (at.ignored) return (at.childIds ?? []).map((id) => tree.byId.get(id)).filter(Boolean).map(text).join("");
    if (at.role?.value === "StaticText") return at.name?.value ?? "";
    if (at.role?.value === "LineBreak") return " ";
    return (at.childIds ?? []).map((id) => tree.byId.get(id)).filter(Boolean).map(text).join("");
  };
  return text(node).replace(/\s+/g, " ").trim();
}

// What assistive technology is given in the element of that role: the
// log's paragraphs (one for each wait of the game, its lines joined by
// blanks), or the status line's text.
async function heard(page, role) {
  const tree = await axTree(page);
  const [element] = axFind(tree, role);
  assert.ok(element, `no ${role} in the accessibility tree`);
  if (role === "status") return axText(tree, element);
  return axFind(tree, "paragraph", undefined, element).map((p) => axText(tree, p));
}

// Waits until the status line says `said` (after the log has said the
// game's last words).
async function statusSays(page, said, what = "the end") {
  let now = null;
  await until(async () => (now = await heard(page, "status")) === said,
    () => `status line saying ${JSON.stringify(said)}, ${what}; it says ${JSON.stringify(now)}`);
}

// Waits until the live log holds `ready(lines)`; returns its lines.
async function heardWhen(page, what, ready) {
  let lines = [];
  return until(async () => {
    lines = await heard(page, "log");
    return ready(lines) ? lines : false;
  }, () => `${what} heard; the log ends:\n${lines.slice(-6).join("\n")}`);
}

// What the page announces in the model's honest game for `secret`
// at the frozen second `clock`: {turns, report}, where turns[n] is the lines
// of the (n + 1)th wait for an answer (the rules and the first guess; then
// the count, the listing by its size alone, the guess; the prompt each
// time), and report the game's last words before its closing line.
export function announcedGame(clock, secret) {
  const model = modelGame(clock, ["--secret", secret]).stdout;
  const line = (text) => text.trim();
  const turns = [...model.matchAll(pattern(TEXTS.guess, "g"))].map(([, n, count, code]) => [
    ...(n === "1"
      ? [...TEXTS.rules.split("\n").filter((l) => l !== ""), line(fill(TEXTS.guess, n, count, code))]
      : [line(fill(TEXTS.count, count)), line(TEXTS.listing), `${count} codes listed`,
        line(fill(TEXTS.guess, n, count, code))]),
    PROMPT]);
  // What the game wrote after the last prompt, before its closing line.
  const report = line(model.slice(model.lastIndexOf(TEXTS.prompt) + TEXTS.prompt.length,
    -TEXTS.closing.length));
  return { turns, report };
}

// A whole honest game played from the accessibility tree alone (Chromium's), the page opened as any link opens it
// (no parameter, nothing turned on): each turn's guess is read from the
// live log, which must have said, turn by turn, what the model's game
// writes: the rules and the first guess; then the count, the listing by its
// size alone, the guess; the prompt each time; at the end the game's report
// and its closing line, and the status line the report and how to play
// again; then the game's region holds every listing's codes.
export async function screenReaderGame(browser, url, secret) {
  const { turns, report } = announcedGame(CLOCK, secret);
  assert.ok(turns.length >= 3, "a game with listings");
  const page = await browser.open(withQuery(url, `t=${CLOCK}`));
  try {
    let before = 0;
    for (const [n, expected] of turns.entries()) {
      const lines = await heardWhen(page, `turn ${n + 1}`, (l) => l.length > before);
      assert.deepEqual(lines.slice(before), [expected.join(" ")], `what was announced in turn ${n + 1}`);
      before = lines.length;
      await page.type(answersFor(secret)[lastGuess(lines)]);
      await page.press("Enter");
    }
    assert.match(report, pattern(TEXTS.win, "", [secret]));
    const end = await heardWhen(page, "the end", (l) => l.length > before);
    assert.deepEqual(end.slice(before), [`${report} ${CLOSING}`]);
    await statusSays(page, `${report} ${AGAIN}`);
    // The game's text stays in the tree for a screen reader's own keys:
    // every listing's codes, in order, as the game wrote them (a folded
    // listing's too).
    const tree = await axTree(page);
    const [region] = axFind(tree, "region", "Kodrell game");
    assert.ok(region, "no region named Kodrell game in the accessibility tree");
    const listed = (text) => text.match(/\d{4}\|/g) ?? [];
    const wrote = listed(modelGame(CLOCK, ["--secret", secret]).stdout);
    assert.ok(wrote.length > 0, "the game listed codes");
    assert.deepEqual(listed(axText(tree, region)), wrote, "the listings in the accessibility tree");
    await endWithEnter(page);
  } finally {
    await page.close();
  }
}

// Every other end of a game, as announced: the
// game's last words before its closing line in the log, and those words
// with how to play again on the status line. Three ends on one page (Enter
// plays again; the clock stays frozen at a second where the third guess
// names the one code left), the end after ten guesses on the ten-turn page.
export async function endsAnnounced(browser, urls) {
  const one = singleCodeLeftGame();
  const ends = [
    ["the one code left", ["----", one.answer], fill(TEXTS.win, one.target, 3)],
    ["no code left", ["----", "+"], TEXTS.no_candidate],
    ["a lie", ["-+"], TEXTS.liar],
  ];
  const page = await browser.open(withQuery(urls.file, `t=${one.clock}`));
  try {
    for (const [round, [name, answers, report]] of ends.entries()) {
      const model = modelGame(one.clock, [`--input=${answers.join("\\n")}\\n\\n`]).stdout;
      assert.ok(model.endsWith(report + TEXTS.closing), `${name}: the model's game ends so`);
      for (const [n, answer] of answers.entries()) {
        await waitFor(page, `prompt ${n + 1} of ${name}`, (lines, s) => s.state === "playing" &&
          s.games === round + 1 && lines.at(-1) === PROMPT &&
          lines.filter((l) => l.startsWith(PROMPT)).length === n + 1);
        await page.type(answer);
        await page.press("Enter");
        // The page warns of a lie first; sent again unchanged, it goes.
        if (name === "a lie") await page.press("Enter");
      }
      await closingShown(page);
      const said = await heardWhen(page, name, (l) => l.at(-1)?.endsWith(CLOSING));
      assert.equal(said.at(-1), `${report.trim()} ${CLOSING}`, name);
      await statusSays(page, `${sentence(report.trim())} ${AGAIN}`, name);
      // One Enter hands the game its key and plays again.
      await endWithEnter(page);
    }
  } finally {
    await page.close();
  }
  const ten = await browser.open(withQuery(urls.tenTurns, `t=${CLOCK}`));
  try {
    await nextQuestion(ten, 1);
    await ten.type("--");
    await ten.press("Enter");
    await closingShown(ten, TEN_TURN_CLOSING);
    assert.equal((await heardWhen(ten, "the tenth guess's end",
      (l) => l.at(-1)?.endsWith(TEN_TURN_CLOSING))).at(-1), TEN_TURN_CLOSING);
    await statusSays(ten, `${sentence(TEN_TURN_CLOSING)} ${AGAIN}`);
    await endWithEnter(ten, TEN_TURN_CLOSING);
  } finally {
    await ten.close();
  }
}

// Waits until the open line (the prompt's, where the answer is typed) is
// inside the window, and nothing scrolls sideways.
async function promptInView(page, when) {
  let seen = null;
  await until(async () => {
    seen = await page.evaluate(() => {
      const { top, bottom } = document.querySelector(".open-line").getBoundingClientRect();
      return { top, bottom, height: window.innerHeight, wide: document.documentElement.scrollWidth,
        width: window.innerWidth };
    }, null);
    // Within a pixel: the window scrolls by whole pixels, lines are laid out finer.
    return seen.top >= -1 && seen.bottom <= seen.height + 1 && seen.wide <= seen.width;
  }, () => `prompt in view, ${when}: ${JSON.stringify(seen)}`);
}

// At 200% zoom of a 1280 x 800 screen (640 x 400 CSS pixels), then at 320
// CSS pixels wide (1280 x 1024 at 400%): the prompt's line is in view after
// each guess and while an answer is typed, and nothing scrolls sideways.
export async function zoomedGame(browser, url, secret) {
  const page = await browser.open(url);
  try {
    await page.resize(640, 400);
    let n = 0;
    await playHonestly(page, secret, async (answer) => {
      n += 1;
      if (n === 3) await page.resize(320, 256);
      await promptInView(page, `guess ${n}`);
      await page.type(answer);
      await promptInView(page, `typing answer ${n}`);
    });
    assert.ok(n >= 3, "a game of three guesses or more, the last at 320 px");
    await endWithEnter(page);
  } finally {
    await page.close();
  }
}

// In forced colours (Chromium's emulation), on a touch screen: the
// console's frame, the field's edge, its focus ring and the answer keys'
// edges are drawn.
export async function forcedColours(browser, url) {
  const page = await browser.open(url, { phone: true });
  try {
    await page.forcedColours();
    await nextQuestion(page, 1);
    await page.evaluate(() => document.getElementById("answer").focus(), null);
    const drawn = await page.evaluate(() => {
      const edge = (element, side) => {
        const style = window.getComputedStyle(element);
        return { style: style[`${side}Style`], width: parseFloat(style[`${side}Width`]) };
      };
      return {
        forced: window.matchMedia("(forced-colors: active)").matches,
        frame: edge(document.getElementById("console"), "borderTop"),
        field: edge(document.getElementById("answer"), "borderBottom"),
        ring: edge(document.getElementById("answer"), "outline"),
        keys: Array.from(document.querySelectorAll("#keys button"), (key) => edge(key, "borderTop")),
      };
    }, null);
    assert.ok(drawn.forced, "forced colours are on");
    for (const [what, edge] of [["frame", drawn.frame], ["field", drawn.field], ["focus ring", drawn.ring],
      ...drawn.keys.map((key, i) => [`key ${i + 1}`, key])]) {
      assert.ok(edge.style !== "none" && edge.style !== "hidden" && edge.width >= 1,
        `${what}: ${JSON.stringify(edge)}`);
    }
    assert.equal(drawn.keys.length, 4);
  } finally {
    await page.close();
  }
}

// The "Your game" table as Chromium's accessibility tree gives it after a
// guess answered: its caption the table's name, its column headers, a row
// a guess, each headed by its number, the code read digit by digit (a
// row's cells' names, the empty ones left out).
export async function yourGameTable(browser, url) {
  const page = await browser.open(withQuery(url, `t=${CLOCK}`));
  try {
    await nextQuestion(page, 1);
    await page.type("-");
    await page.press("Enter");
    await nextQuestion(page, 2);
    const tree = await axTree(page);
    const [table] = axFind(tree, "table", "Your game");
    assert.ok(table, "no table named Your game in the accessibility tree");
    const rows = axFind(tree, "row", undefined, table);
    assert.deepEqual(axFind(tree, "columnheader", undefined, table).map((h) => axText(tree, h)),
      ["Guess", "Code", "Answer", "Codes left"]);
    const read = rows.slice(1).map((row) => {
      const parts = [];
      const visit = (at) => {
        const role = at.role?.value;
        if (!at.ignored && ["rowheader", "cell", "gridcell"].includes(role)) {
          const text = at.name?.value || axText(tree, at);
          if (text !== "") parts.push(text);
          return;
        }
        for (const id of at.childIds ?? []) if (tree.byId.has(id)) visit(tree.byId.get(id));
      };
      for (const id of row.childIds ?? []) visit(tree.byId.get(id));
      return parts.join(" ");
    });
    assert.deepEqual(read, ["1 9 1 6 7 - 1260", "2 8 2 0 1"]);
    assert.deepEqual(axFind(tree, "rowheader", undefined, table).map((h) => axText(tree, h)), ["1", "2"]);
  } finally {
    await page.close();
  }
}

// Every engine: axe-core through a game.
export const ACCESS_SCENARIOS = {
  "axe-core finds no WCAG 2.2 A or AA violation at the start, after a guess and at the end":
    (browser, urls) => axeThroughout(browser, urls.file),
};

// Engines whose driver reloads a page and sizes its window (Chromium's and
// Firefox's).
export const KEYBOARD_SCENARIOS = {
  "a whole game with the keyboard alone; Tab, Shift+Tab and Escape never reach it":
    (browser, urls, secrets) => keyboardGame(browser, urls.file, secrets[1]),
  "at 200% zoom and at 320 px the prompt stays in view, nothing scrolls sideways":
    (browser, urls) => zoomedGame(browser, withQuery(urls.file, `t=${CLOCK}`), REPLAYED),
};

// Chromium: its accessibility tree, and forced colours.
export const CHROMIUM_ACCESS_SCENARIOS = {
  "a whole game played from the accessibility tree, each turn announced once, no mode to turn on":
    (browser, urls) => screenReaderGame(browser, urls.file, REPLAYED),
  "every end of a game is announced with how to play again":
    (browser, urls) => endsAnnounced(browser, urls),
  "forced colours draw the console's frame, the field, the focus ring and the keys":
    (browser, urls) => forcedColours(browser, urls.file),
  "Your game is a table in the accessibility tree: its caption, column headers, a row a guess":
    (browser, urls) => yourGameTable(browser, urls.file),
};
