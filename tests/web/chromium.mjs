// The scenarios' browser driver for Debian's Chromium, through
// playwright-core (see scenarios.mjs for the interface). It also keeps what
// went wrong on any page: console errors, uncaught exceptions, and requests
// for anything but the page itself.
//
// Pages are opened in one tab (and one more for the phone), each in a
// browser context of its own, and navigated from page to page: a new
// context and tab cost twice the CPU of the page's own load (some 2.2 s
// against 1.0 s of CPU, 1.1 s against 0.5 s of time, on the 2-core
// machine). Closing a page leaves the tab as a new one would be: storage
// cleared, the tab's first viewport and media, a blank document. With
// {fresh: true} a page gets a context of its own, closed with it, as on a
// first visit; so does a page opened with {init: fn}, where fn runs before
// the page's own scripts.
//
// The desktop tab asks for reduced motion (the phone's tab and fresh pages
// do not, as a player's would not).
//
// KODRELL_CHROMIUM names the browser (default /usr/bin/chromium).
import { createRequire } from "node:module";
import path from "node:path";
import { NPM_DIR, env } from "./site.mjs";

const { chromium } = createRequire(path.join(NPM_DIR, "package.json"))("playwright-core");
const KEYS = { "Enter": "Enter", "Backspace": "Backspace", "Ctrl-D": "Control+d", "Ctrl-C": "Control+c",
  "Left": "ArrowLeft", "Home": "Home", "Ctrl-A": "Control+a", "Ctrl-Z": "Control+z",
  "Tab": "Tab", "Shift-Tab": "Shift+Tab", "Escape": "Escape" };
// The clipboard, which paste() fills before Ctrl+V.
const CLIPBOARD = ["clipboard-read", "clipboard-write"];
const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
  permissions: CLIPBOARD };
// A new context's media, which a page's emulateMedia changes for its tab.
const MEDIA = { media: null, colorScheme: "light", reducedMotion: "no-preference", forcedColors: "none" };
const DESKTOP = { reducedMotion: "reduce", permissions: CLIPBOARD };

// A playwright page as the scenarios' page (without close).
function driven(page) {
  return {
    raw: page,
    type: (text) => page.keyboard.type(text),
    press: (key) => page.keyboard.press(KEYS[key]),
    tap: (name) => page.getByRole("button", { name, exact: true }).tap(),
    // A paste as a player makes one: the text on the clipboard, then Ctrl+V.
    async paste(text) {
      await page.evaluate((data) => navigator.clipboard.writeText(data), text);
      await page.keyboard.press("Control+v");
    },
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    reload: () => page.reload(),
    resize: (width, height) => page.setViewportSize({ width, height }),
    scheme: (colorScheme) => page.emulateMedia({ colorScheme }),
  };
}

// Chromium with a profile on disk in `profile` (an incognito one cannot
// install an app), one tab: {page (the scenarios' page, its `goto(url)`
// too), problems, close}.
export async function launchWithProfile(profile) {
  const context = await chromium.launchPersistentContext(profile,
    { executablePath: env("KODRELL_CHROMIUM", "/usr/bin/chromium") });
  const problems = [];
  const page = context.pages()[0] ?? await context.newPage();
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(`console: ${message.text()}`);
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  return { page: { ...driven(page), goto: (url) => page.goto(url) }, problems, close: () => context.close() };
}

export async function launch() {
  const browser = await chromium.launch({ executablePath: env("KODRELL_CHROMIUM", "/usr/bin/chromium") });
  const problems = [];
  const tabs = {};

  // A tab in a new context, whose page reports its problems: its own
  // address (the page's, without its query) is the one thing it may ask for.
  async function newTab(options) {
    const context = await browser.newContext(options);
    const page = await context.newPage();
    const tab = { context, page, own: "", viewport: page.viewportSize(),
      media: { ...MEDIA, reducedMotion: options.reducedMotion ?? MEDIA.reducedMotion } };
    page.on("console", (message) => {
      if (message.type() === "error") problems.push(`console: ${message.text()}`);
    });
    page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
    page.on("request", (request) => {
      const url = request.url().split("?")[0];
      if (url !== tab.own && url !== "about:blank") problems.push(`request: ${request.url()}`);
    });
    return tab;
  }

  return {
    problems,
    raw: browser,
    // Colour schemes a page can be switched to (by emulation).
    schemes: ["light", "dark"],
    close: () => browser.close(),
    // Runs a function before the page's own scripts (open's `init`).
    preloads: true,
    async open(url, { phone = false, fresh = false, init = null } = {}) {
      const kind = phone ? "phone" : "desktop";
      const options = phone ? PHONE : DESKTOP;
      fresh ||= init !== null;
      const tab = fresh ? await newTab(phone ? PHONE : init ? DESKTOP : {})
        : (tabs[kind] ??= await newTab(options));
      const { page } = tab;
      if (init) await page.addInitScript(init);
      tab.own = url.split("?")[0];
      await page.goto(url);
      return {
        ...driven(page),
        async close() {
          if (fresh) return tab.context.close();
          await page.evaluate(() => window.localStorage.clear(), null).catch(() => {});
          await page.emulateMedia(tab.media);
          await page.setViewportSize(tab.viewport);
          tab.own = "";
          await page.goto("about:blank");
        },
      };
    },
  };
}
