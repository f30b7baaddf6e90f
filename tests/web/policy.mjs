// What the page lets itself do and what it says unasked, whatever the
// browser (the drivers of scenarios.mjs):
// - whole honest games, the page opened with no parameter and with an old
//   link's ?reader=0, in which the browser refuses nothing under the page's
//   Content-Security-Policy (its securitypolicyviolation events, which the
//   page keeps in window.kodrell.blocked from its first script on);
// - where the driver runs a script before the page's (Chromium, Firefox),
//   everything any live region on the page is given in those games, as a
//   screen reader hears it: the regions marked aria-live and those of the
//   roles log, status and alert, the page's own and any other. Only the
//   page's log and its status line speak, and both do;
// - in Chromium, the field named, in its accessibility tree, by the prompt
//   and described by how to answer, a text neither shown nor typed.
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
  new MutationObserver((records) => {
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

// An honest game won from disk with no parameter, then one from the server
// with an old link's ?reader=0 (which changes nothing): nothing refused
// under the page's policy, and (where the driver preloads) the page's log
// read out the game's first turn before it was answered, and no live
// region spoke but the log and the status line.
export async function policyAndLiveRegions(browser, urls, secrets) {
  for (const [query, url] of [["", urls.file], ["reader=0", urls.http]]) {
    const opened = query === "" ? "no parameter" : `?${query}`;
    const page = await browser.open(withQuery(url, query), browser.preloads ? { init: hearLiveRegions } : {});
    try {
      // A player who hears the page answers once the turn has been read out.
      if (browser.preloads) await firstAnnouncement(page);
      const lines = await playHonestly(page, secrets[1]);
      assert.match(lines.at(-3), wonBy(secrets[1]));
      await endWithEnter(page);
      assert.deepEqual(await page.evaluate(() => window.kodrell.blocked, null), [],
        `refused under the page's policy, ${opened}`);
      if (browser.preloads) {
        const heard = await page.evaluate(() => window.kodrellHeard, null);
        assert.deepEqual(strangers(heard, ["#announcements", "#status"]), [], `live regions that spoke, ${opened}`);
        assert.ok(heard.some((e) => e.region === "#status"), `the status line said nothing, ${opened}`);
        assert.ok(heard.some((e) => e.region === "#announcements"), `the log said nothing, ${opened}`);
      }
    } finally {
      await page.close();
    }
  }
}

// The answer's field, as Chromium's accessibility tree gives it: the
// focused text box, its name and its description.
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

// With no parameter and with ?reader=1 (an old link), the focused field a
// screen reader meets is named by the prompt and described by how to
// answer: the signs and Enter. The description is not on the screen, nor
// in the game's line.
export async function fieldNamed(browser, url) {
  for (const query of ["", "reader=1"]) {
    const page = await browser.open(withQuery(url, query));
    try {
      const lines = await nextQuestion(page, 1);
      const field = await focusedField(page);
      const opened = query === "" ? "no parameter" : `?${query}`;
      assert.equal(field.name, PROMPT, `the field's name (${opened})`);
      assert.match(field.description ?? "", /\+.*-.*Enter/, `the field's description (${opened})`);
      const help = await page.evaluate(() => {
        const element = document.getElementById("answer-help");
        return { text: element.textContent, shown: element.checkVisibility() };
      }, null);
      assert.equal(field.description, help.text);
      assert.equal(help.shown, false, "the description is shown on the page");
      assert.equal(lines.at(-1), PROMPT, "something was typed at the first prompt");
      assert.ok(!(await screen(page)).join("\n").includes(help.text), "the description is on the screen");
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
  "the field is named by the prompt and described by how to answer":
    (browser, urls) => fieldNamed(browser, urls.file),
};
