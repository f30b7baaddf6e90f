// What the page lets itself do and what it says unasked, whatever the
// browser (the drivers of scenarios.mjs):
// - whole honest games, screen reader mode off and on, in which the browser
//   refuses nothing under the page's Content-Security-Policy (its
//   securitypolicyviolation events, which the page keeps in
//   window.kodrell.blocked from its first script on);
// - where the driver runs a script before the page's (Chromium, Firefox),
//   everything any live region on the page is given in those games, as a
//   screen reader hears it: the regions marked aria-live and those of the
//   roles log, status and alert, the page's own and any other (xterm.js has
//   one). With the mode on only the page's log and its status line speak,
//   with it off only the status line; and the terminal's rows for assistive
//   technology are never rewritten, more than a few at once, while shown;
// - in Chromium, the terminal's field described, in its accessibility tree,
//   by the way to screen reader mode, which is neither shown nor typed.
import assert from "node:assert/strict";
import {
  PROMPT, endWithEnter, nextQuestion, playHonestly, screen, withQuery, wonBy,
} from "./scenarios.mjs";

// Runs in the page before its own scripts: keeps, in window.kodrellHeard,
// each text added to a live region, as {region, politeness, text}.
function hearLiveRegions() {
  const heard = [];
  window.kodrellHeard = heard;
  const IMPLICIT = { log: "polite", status: "polite", alert: "assertive" };
  // The live region `node` is in, as [element, politeness], or null.
  const regionOf = (node) => {
    for (let at = node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement; at;
      at = at.parentElement) {
      const live = at.getAttribute("aria-live");
      if (live === "off") return null;
      const politeness = live ?? IMPLICIT[at.getAttribute("role")];
      if (politeness) return [at, politeness];
    }
    return null;
  };
  const name = (element) => (element.id ? `#${element.id}`
    : `${element.tagName.toLowerCase()}${[...element.classList].map((c) => `.${c}`).join("")}`);
  // Rewrites of the terminal's rows for assistive technology while they are
  // shown, more than a few rows at once: a flood of changes, amid which a
  // screen reader drops an announcement (web/page.js).
  // Drawings of the screen (counted once the test hooks them): how many
  // there were, how many when the rows were last built, and how many they
  // had followed at their last redraw.
  const floods = [];
  window.kodrellRowFloods = floods;
  const draws = { drawn: 0, built: 0, redrawn: 0 };
  window.kodrellDraws = draws;
  let lastTree = null;
  const FLOOD_ROWS = 5;
  new MutationObserver((records) => {
    const rows = new Set(records.map((record) => record.target)
      .filter((node) => node.isConnected && node.parentElement?.matches(".xterm-accessibility-tree")));
    const tree = document.querySelector(".xterm-accessibility-tree");
    if (tree !== lastTree) draws.built = draws.drawn;
    lastTree = tree;
    if (rows.size > 0) draws.redrawn = draws.drawn;
    if (rows.size > FLOOD_ROWS && tree && window.getComputedStyle(tree).visibility !== "hidden") {
      floods.push(`${rows.size} rows, the first ${JSON.stringify([...rows][0].textContent.slice(0, 40))}`);
    }
    for (const record of records) {
      // Text given to a node no longer in the page reaches no one.
      if (!record.target.isConnected) continue;
      const text = (record.type === "characterData" ? record.target.data
        : [...record.addedNodes].map((node) => node.textContent).join(" ")).trim();
      const region = text === "" ? null : regionOf(record.target);
      if (region) heard.push({ region: name(region[0]), politeness: region[1], text });
    }
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

// What `heard` holds from regions other than `allowed`, one line a region:
// how often it spoke, the most codes it read at once, and its first words.
function strangers(heard, allowed) {
  const by = new Map();
  for (const entry of heard.filter((e) => !allowed.includes(e.region))) {
    const key = `${entry.region} (${entry.politeness})`;
    by.set(key, [...(by.get(key) ?? []), entry.text]);
  }
  return [...by].map(([region, texts]) => `${region}: ${texts.length} announcements, up to ` +
    `${Math.max(...texts.map((t) => (t.match(/\d{4}\|/g) ?? []).length))} codes in one, ` +
    `first ${JSON.stringify(texts[0].slice(0, 60))}`);
}

// Waits until the page's log has read out its first paragraph (the rules
// and the first guess), as window.kodrellHeard records it.
async function firstAnnouncement(page, timeout = 60000) {
  const end = Date.now() + timeout;
  while (!(await page.evaluate(() => window.kodrellHeard.some((e) => e.region === "#announcements"), null))) {
    if (Date.now() > end) assert.fail(`the log read out nothing within ${timeout} ms of the page opening`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Screen reader mode turned off and on again from the keyboard (Escape to
// its box, Space twice, Shift+Tab back), as the terminal's field tells a
// player to; then waits until the screen has been drawn since the rows for
// assistive technology were built anew (turning the mode on draws it), and
// the rows have followed every drawing (xterm.js redraws them within a
// second).
async function readerOffAndOn(page, timeout = 30000) {
  await page.evaluate(() => {
    window.kodrell.term.onRender(() => { window.kodrellDraws.drawn += 1; });
  }, null);
  for (const key of ["Escape", "Space", "Space", "Shift-Tab"]) await page.press(key);
  const end = Date.now() + timeout;
  for (;;) {
    const { drawn, built, redrawn } = await page.evaluate(() => window.kodrellDraws, null);
    if (drawn > built && redrawn === drawn) return;
    if (Date.now() > end) assert.fail(`rows not redrawn within ${timeout} ms: ${redrawn} of ${drawn} drawings`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// An honest game won with screen reader mode off from disk, then one with
// it on from the server (turned off and on again after the first turn is
// read out): nothing refused under the page's policy, and (where the
// driver preloads) no live region spoke but the page's own, which did
// speak in screen reader mode, and no rows were rewritten while shown.
export async function policyAndLiveRegions(browser, urls, secrets) {
  for (const [reader, url] of [[false, urls.file], [true, urls.http]]) {
    const mode = `screen reader mode ${reader ? "on" : "off"}`;
    const page = await browser.open(withQuery(url, `reader=${reader ? 1 : 0}`),
      browser.preloads ? { init: hearLiveRegions } : {});
    try {
      // A player in screen reader mode answers once the turn has been read
      // out; a paragraph that waits for the browser to be idle may not come
      // while answers are typed as fast as the prompt shows.
      if (reader && browser.preloads) {
        await firstAnnouncement(page);
        await readerOffAndOn(page);
      }
      const lines = await playHonestly(page, secrets[1]);
      assert.match(lines.at(-3), wonBy(secrets[1]));
      await endWithEnter(page);
      assert.deepEqual(await page.evaluate(() => window.kodrell.blocked, null), [],
        `refused under the page's policy, ${mode}`);
      if (browser.preloads) {
        const heard = await page.evaluate(() => window.kodrellHeard, null);
        const allowed = reader ? ["#announcements", "#status"] : ["#status"];
        assert.deepEqual(strangers(heard, allowed), [], `live regions that spoke, ${mode}`);
        assert.ok(heard.some((e) => e.region === "#status"), `the status line said nothing, ${mode}`);
        if (reader) assert.ok(heard.some((e) => e.region === "#announcements"), "the log said nothing");
        assert.deepEqual(await page.evaluate(() => window.kodrellRowFloods, null), [],
          `rows for assistive technology rewritten while shown, ${mode}`);
      }
    } finally {
      await page.close();
    }
  }
}

// The terminal's field, as Chromium's accessibility tree gives it when the
// page opens: the focused text box, its name and its description.
async function focusedField(page) {
  const cdp = await page.raw.context().newCDPSession(page.raw);
  try {
    const { nodes } = await cdp.send("Accessibility.getFullAXTree");
    const focused = nodes.filter((node) => node.role?.value === "textbox" &&
      node.properties?.some((p) => p.name === "focused" && p.value.value === true));
    assert.equal(focused.length, 1, "one focused text box");
    return { name: focused[0].name?.value, description: focused[0].description?.value };
  } finally {
    await cdp.detach();
  }
}

// With screen reader mode off and on, the first thing a screen reader reads
// of the focused terminal is the way to the mode: Escape, then Space, or
// ?reader=1. The hint is not on the screen, nor in the game's line.
export async function readerHint(browser, url) {
  for (const reader of [0, 1]) {
    const page = await browser.open(withQuery(url, `reader=${reader}`));
    try {
      const lines = await nextQuestion(page, 1);
      const field = await focusedField(page);
      assert.match(field.description ?? "", /Escape, then Space.*\?reader=1/,
        `the field's description (screen reader mode ${reader ? "on" : "off"}): ${JSON.stringify(field)}`);
      const hint = await page.evaluate(() => {
        const element = document.getElementById("reader-hint");
        return { text: element.textContent, shown: element.checkVisibility() };
      }, null);
      assert.equal(field.description, hint.text);
      assert.equal(hint.shown, false, "the hint is shown on the page");
      assert.equal(lines.at(-1), PROMPT, "something was typed at the first prompt");
      assert.ok(!(await screen(page)).join("\n").includes("reader=1"), "the hint is on the screen");
    } finally {
      await page.close();
    }
  }
}

// Every engine.
export const POLICY_SCENARIOS = {
  "nothing refused under the page's policy, no stray live region, through games":
    policyAndLiveRegions,
};

// Chromium: its accessibility tree.
export const CHROMIUM_POLICY_SCENARIOS = {
  "the terminal's field is described by the way to screen reader mode":
    (browser, urls) => readerHint(browser, urls.file),
};
