// The page tests' browsers, the one entry to them: ENGINES (at the end)
// says what each engine can do, and launch(engine) starts its browser with
// a driver that gives every scenario the same page (scenarios.mjs tells the
// interface). Two driver libraries:
//   chromium  Debian's Chromium, headless, driven by puppeteer-core over the
//             DevTools protocol;
//   firefox   Debian's firefox-esr, headless, on a fresh temporary profile,
//             driven by puppeteer-core over WebDriver BiDi;
//   webkit    Debian's WebKitGTK through its WebKitWebDriver, driven by
//             selenium-webdriver, on an Xvfb display of its own (WebKitGTK
//             has no headless mode) whose GTK settings xsettingsd holds.
// Every page opened for a game is checked as it loads: a page whose
// scripts the browser refused, or that started no game, fails at once.
// Each driver keeps what went wrong on its pages: requests for anything but
// the page itself, and (through puppeteer) console errors and uncaught
// exceptions.
//
// Every process a driver starts leads a process group of its own, which
// close() ends; so does this process's exit, a failure or a signal
// included. Temporary profiles are removed likewise.
//
// Environment: KODRELL_CHROMIUM (default /usr/bin/chromium), KODRELL_FIREFOX
// (default /usr/bin/firefox-esr), KODRELL_WEBKIT_DRIVER (default
// WebKitWebDriver), KODRELL_XVFB (default Xvfb), KODRELL_XSETTINGSD
// (default xsettingsd).
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { NPM_DIR, STARTUP_MS, WAIT_MS, env, until } from "./site.mjs";

const npm = createRequire(path.join(NPM_DIR, "package.json"));

// Process groups started here and not yet ended, and temporary
// directories not yet removed.
const groups = new Set();
const scratch = new Set();
process.on("exit", () => {
  for (const pgid of groups) killGroup(pgid, "SIGKILL");
  // Nothing may be writing in a directory while it is removed: wait (at
  // most two seconds) for the groups to go. An exit handler cannot await,
  // so this one wait blocks.
  const lapse = new Int32Array(new SharedArrayBuffer(4));
  for (let i = 0; i < 40 && [...groups].some((pgid) => groupMembers(pgid).length > 0); i++) {
    Atomics.wait(lapse, 0, 0, 50);
  }
  for (const dir of scratch) fs.rmSync(dir, { recursive: true, force: true });
});
for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) {
  process.once(signal, () => process.exit(128 + os.constants.signals[signal]));
}

function killGroup(pgid, signal) {
  try {
    process.kill(-pgid, signal);
  } catch {
    // Already gone.
  }
}

// Every live (not zombie) process: {pid, ppid, pgrp, start, name}.
function processes() {
  const all = [];
  for (const pid of fs.readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    } catch {
      continue;
    }
    // pid (comm) state ppid pgrp ... starttime (the 22nd field); comm may
    // hold blanks and parentheses.
    const close = stat.lastIndexOf(")");
    const fields = stat.slice(close + 2).split(" ");
    if (fields[0] === "Z") continue;
    all.push({ pid: Number(pid), ppid: Number(fields[1]), pgrp: Number(fields[2]),
      start: fields[19], name: stat.slice(stat.indexOf("(") + 1, close) });
  }
  return all;
}

function groupMembers(pgid) {
  return processes().filter((p) => p.pgrp === pgid);
}

// The processes this one started, and theirs, down the tree.
function descendants() {
  const all = processes();
  const found = [];
  let parents = new Set([process.pid]);
  while (parents.size > 0) {
    const children = all.filter((p) => parents.has(p.ppid));
    found.push(...children);
    parents = new Set(children.map((p) => p.pid));
  }
  return found;
}

// Those of `list` (from descendants()) that still run, as "pid name".
function stillRunning(list) {
  const now = new Set(processes().map((p) => `${p.pid} ${p.start}`));
  return list.filter((p) => now.has(`${p.pid} ${p.start}`)).map((p) => `${p.pid} ${p.name}`);
}

// The ids of the processes this one has started so far: what
// `closeLeavesNone` is not to count.
export function processesSoFar() {
  return new Set(descendants().map((p) => p.pid));
}

// Checks that `close()` ends every process started since `before`
// (processesSoFar()), of which there must be some (`none` says so).
export async function closeLeavesNone(before, close, none) {
  const running = descendants().filter((p) => !before.has(p.pid));
  assert.ok(running.length > 0, none);
  await close();
  assert.deepEqual(stillRunning(running), []);
}

// Ends a group: SIGTERM, then SIGKILL what is left after two seconds.
export async function endGroup(pgid) {
  const gone = () => groupMembers(pgid).length === 0;
  killGroup(pgid, "SIGTERM");
  await until(gone, `the end of process group ${pgid}`, 2000).catch(() => {});
  killGroup(pgid, "SIGKILL");
  await until(gone, `the end of process group ${pgid}`, 2000).catch(() => {});
  groups.delete(pgid);
}

export function spawnGroup(command, args, options) {
  const child = spawn(command, args, { ...options, detached: true });
  groups.add(child.pid);
  return child;
}

const ownAddress = (url) => url.split("?")[0];

// The keys a scenario presses, by name: each a key, or a modifier held
// down and a key, by the names of the keys' KeyboardEvent.key.
const KEYS = {
  "Enter": ["Enter"], "Backspace": ["Backspace"], "Left": ["ArrowLeft"], "Home": ["Home"],
  "Tab": ["Tab"], "Shift-Tab": ["Shift", "Tab"], "Escape": ["Escape"],
  "Ctrl-A": ["Control", "a"], "Ctrl-C": ["Control", "c"], "Ctrl-D": ["Control", "d"],
  "Ctrl-V": ["Control", "v"], "Ctrl-Z": ["Control", "z"],
};

// Requests the page made, over HTTP(S), for anything but the addresses
// `own` (itself, and the files of its web app where it is one): every fetch
// of a document is in its resource timing, whichever engine runs it.
function foreignResources(own) {
  return performance.getEntriesByType("resource").map((entry) => entry.name)
    .filter((url) => !own.includes(url.split("?")[0]));
}

// Runs in the page: the addresses of the icons it links over HTTP(S),
// without their query.
function linkedIcons() {
  return [...document.querySelectorAll("link[rel~=icon], link[rel=apple-touch-icon]")]
    .map((link) => link.href).filter((href) => /^https?:/.test(href)).map((href) => href.split("?")[0]);
}

// Runs in the page before its own scripts (where the driver can): keeps
// what the browser refuses under the page's policy, which the page itself
// cannot tell when its scripts are refused.
function watchRefusals() {
  window.kodrellRefused = [];
  document.addEventListener("securitypolicyviolation",
    (event) => window.kodrellRefused.push(`${event.effectiveDirective} ${event.blockedURI || "inline"}`));
}

// Runs in the page: how its game stands right after its load, as
// {game (window.kodrell is there), blocked (what the page says the
// browser refused), refused (what watchRefusals saw), loaded}.
function howItStarted() {
  return { game: typeof window.kodrell === "object", blocked: window.kodrell?.blocked ?? [],
    refused: window.kodrellRefused ?? null, loaded: document.readyState === "complete" };
}

// A page opened for a game started one: its scripts ran (window.kodrell is
// set by the page's first script as it is parsed) and the browser refused
// nothing under its policy. Fails at once otherwise, with what was refused.
async function gameStarted(evaluate, url) {
  await until(async () => {
    const seen = await evaluate(howItStarted, null);
    const refused = [...seen.blocked, ...(seen.refused ?? [])];
    assert.deepEqual(refused, [], `${url}: refused under the page's policy`);
    if (seen.game) return true;
    assert.ok(!seen.loaded, `${url} loaded and started no game: none of its scripts ran`);
    return false;
  }, `game started on ${url}`, STARTUP_MS);
}

// Runs in the page: whether prefers-color-scheme says dark (`dark` true)
// or light within `ms`, which it waits for, as a page sees the system's
// setting change.
function schemeShown([dark, ms]) {
  const query = window.matchMedia("(prefers-color-scheme: dark)");
  return new Promise((resolve) => {
    if (query.matches === dark) resolve(true);
    query.addEventListener("change", () => query.matches === dark && resolve(true));
    setTimeout(() => resolve(query.matches === dark), ms);
  });
}

// The colour scheme a browser shows its pages, light at its start, set by
// `apply(scheme)` (the engine's own way) only when it changes. show() sets
// it and waits for the page, seen through `evaluate`, to follow; reset()
// sets it back to light, as a closed page leaves its tab.
function schemeSwitch(apply) {
  let shown = "light";
  const set = async (wanted) => {
    if (wanted !== shown) await apply(wanted);
    shown = wanted;
  };
  return {
    async show(wanted, evaluate) {
      await set(wanted);
      assert.ok(await evaluate(schemeShown, [wanted === "dark", WAIT_MS]), `the page did not turn ${wanted}`);
    },
    reset: () => set("light"),
  };
}

// A fresh temporary directory, removed by removeScratch() or at exit. Its
// name holds this process's id: one left by a process that was killed
// (and could not remove it) is removed by the next that makes one.
const SCRATCH_PREFIX = "kodrell-browser-";
export function makeScratch() {
  for (const name of fs.readdirSync(os.tmpdir())) {
    if (!name.startsWith(SCRATCH_PREFIX)) continue;
    const owner = Number(name.slice(SCRATCH_PREFIX.length).split("-")[0]);
    if (owner > 0 && !fs.existsSync(`/proc/${owner}`)) {
      try {
        fs.rmSync(path.join(os.tmpdir(), name), { recursive: true, force: true });
      } catch (error) {
        // Another user's: theirs to remove.
        if (error.code !== "EACCES" && error.code !== "EPERM") throw error;
      }
    }
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `${SCRATCH_PREFIX}${process.pid}-`));
  scratch.add(dir);
  return dir;
}

export function removeScratch(dir) {
  fs.rmSync(dir, { recursive: true, force: true });
  scratch.delete(dir);
}

// The desktop tab's media in Chromium: reduced motion, so that the cursor
// does not blink (a blinking one kept a waiting page busy); the phone's tab
// and fresh pages ask for none, as a player's would not.
const CHROMIUM_MEDIA = { "prefers-color-scheme": "light", "prefers-reduced-motion": "no-preference",
  "forced-colors": "none" };
const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const DESKTOP = { width: 1280, height: 720 };

// What prefers-color-scheme says in Firefox: 0 dark, 1 light.
const FIREFOX_SCHEME_PREF = "layout.css.prefers-color-scheme.content-override";
const FIREFOX_SCHEMES = { dark: 0, light: 1 };

// puppeteer's launch options for Chromium and Firefox (ENGINES). Firefox shows its
// pages light, and switches them to dark and back as a player's system
// would: WebDriver BiDi emulates no colour scheme, so the preference behind
// prefers-color-scheme is set in the browser's own (chrome) scope, which the
// remote agent reaches only when started with MOZ_REMOTE_ALLOW_SYSTEM_ACCESS.
// That reach is this test's alone: a throwaway profile, a browser that
// listens on 127.0.0.1 for this process.
const PUPPETEER_COMMON = { headless: true, timeout: STARTUP_MS, defaultViewport: DESKTOP };
const chromiumOptions = () => ({ ...PUPPETEER_COMMON, browser: "chrome",
  executablePath: env("KODRELL_CHROMIUM", "/usr/bin/chromium"),
  // No sandbox: the tests may run as root, whom Chromium's sandbox refuses.
  args: ["--no-sandbox"] });
const firefoxOptions = () => ({ ...PUPPETEER_COMMON, browser: "firefox", protocol: "webDriverBiDi",
  executablePath: env("KODRELL_FIREFOX", "/usr/bin/firefox-esr"),
  env: { ...process.env, MOZ_REMOTE_ALLOW_SYSTEM_ACCESS: "1" },
  // Reduced motion: the cursor does not blink.
  extraPrefsFirefox: { [FIREFOX_SCHEME_PREF]: FIREFOX_SCHEMES.light, "ui.prefersReducedMotion": 1 } });

// Chromium or Firefox through puppeteer-core, on a temporary profile (or
// `profile`, a folder of the caller's, kept). Pages are opened in a tab
// kept for them (one for the phone, Chromium's), navigated from page to
// page: a new tab costs more than the page's load. Closing a page leaves
// the tab as a new one would be: storage cleared, the tab's first viewport
// and media, no `init`, a blank document. With {fresh: true} (Chromium's) a
// page gets a browser context of its own, closed with it, as on a first
// visit.
async function launchPuppeteer(engine, { profile = null } = {}) {
  const can = ENGINES[engine];
  const puppeteer = npm("puppeteer-core");
  const dir = profile ?? makeScratch();
  let browser;
  try {
    browser = await puppeteer.launch({ ...can.puppeteer(), userDataDir: dir });
  } catch (error) {
    if (!profile) removeScratch(dir);
    throw error;
  }
  // puppeteer starts the browser as the leader of its own process group.
  const pgid = browser.process().pid;
  groups.add(pgid);
  const problems = [];

  // Without Chromium's emulation, Firefox's scheme, in its chrome scope
  // (firefoxOptions).
  let firefoxSchemes = null;
  if (!can.chromium) {
    const chrome = (await browser.connection.send("browsingContext.getTree", { "moz:scope": "chrome" }))
      .result.contexts[0].context;
    firefoxSchemes = schemeSwitch(async (wanted) => {
      const { result } = await browser.connection.send("script.evaluate", {
        expression: `Services.prefs.setIntPref("${FIREFOX_SCHEME_PREF}", ${FIREFOX_SCHEMES[wanted]})`,
        target: { context: chrome }, awaitPromise: false });
      if (result.type !== "success") throw new Error(`no ${wanted} scheme: ${JSON.stringify(result)}`);
    });
  }

  // A tab whose page reports its problems; a data: URL is the page's own
  // text (the game's wasm is one), not a request that leaves it. `ended`:
  // the requests that ended since the tab's last navigation began, as {url,
  // status} or {url, failure}. In Chromium each tab has a context of its
  // own, its clipboard open to the page (paste()).
  async function newTab(kind) {
    let context = null;
    let page;
    if (can.chromium && !profile) {
      context = await browser.createBrowserContext();
      const session = await browser.target().createCDPSession();
      await session.send("Browser.grantPermissions", { browserContextId: context.id,
        permissions: ["clipboardReadWrite", "clipboardSanitizedWrite"] });
      await session.detach();
      page = await context.newPage();
    } else {
      page = (profile && (await browser.pages())[0]) || await browser.newPage();
    }
    const tab = { context, page, own: [], ended: [],
      viewport: kind === "phone" ? PHONE : DESKTOP,
      media: { ...CHROMIUM_MEDIA, "prefers-reduced-motion": kind === "desktop" ? "reduce" : "no-preference" } };
    page.on("requestfinished", (request) => tab.ended.push({ url: ownAddress(request.url()),
      status: request.response()?.status() }));
    page.on("requestfailed", (request) => tab.ended.push({ url: ownAddress(request.url()),
      failure: request.failure()?.errorText }));
    page.on("console", (message) => {
      if (message.type() === "error") problems.push(`console: ${message.text()}`);
    });
    page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
    page.on("request", (request) => {
      const url = request.url();
      if (tab.own !== null && !tab.own.includes(ownAddress(url)) && !url.startsWith("data:") &&
          url !== "about:blank") {
        problems.push(`request: ${url.slice(0, 200)}`);
      }
    });
    await page.evaluateOnNewDocument(watchRefusals);
    await page.setViewport(tab.viewport);
    if (can.chromium) await setMedia(tab, {});
    return tab;
  }
  // Chromium's emulated media of a tab, `change` applied, through a session
  // of the tab's own (puppeteer's emulation knows no forced colours).
  async function setMedia(tab, change) {
    Object.assign(tab.media, change);
    tab.cdp ??= await tab.page.createCDPSession();
    await tab.cdp.send("Emulation.setEmulatedMedia", { media: "",
      features: Object.entries(tab.media).map(([name, value]) => ({ name, value })) });
  }

  const tabs = {};
  const driver = {
    name: `${can.name} ${await browser.version()}`,
    can,
    problems,
    async close() {
      try {
        await browser.close();
      } finally {
        await endGroup(pgid);
        if (!profile) removeScratch(dir);
      }
    },
    // `phone`: a 390 x 844 touch screen (Chromium's); `init`: a function run
    // before the page's own scripts; `also`: the addresses that the page may
    // ask for besides itself; `game: false`, a page that is not the game's.
    // With a profile of the caller's, every page opens in the browser's one
    // tab, and the page answers goto(url) too.
    async open(url, { phone = false, fresh = false, init = null, also = [], game = true } = {}) {
      assert.ok(!phone || can.chromium, `${engine} emulates no phone`);
      const kind = fresh ? "fresh" : phone ? "phone" : "desktop";
      const tab = kind === "fresh" ? await newTab("fresh") : (tabs[kind] ??= await newTab(kind));
      const { page } = tab;
      const preload = init ? await page.evaluateOnNewDocument(init) : null;
      const navigate = async (to, own = [ownAddress(to), ...also]) => {
        // With a profile of the caller's, the app's files are the page's own.
        tab.own = profile ? null : own;
        tab.ended = [];
        await page.goto(to);
        if (game) await gameStarted((fn, arg) => page.evaluate(fn, arg), to);
      };
      await navigate(url);
      return {
        type: (text) => page.keyboard.type(text),
        async press(key) {
          const [first, second] = KEYS[key];
          if (!second) return page.keyboard.press(first);
          await page.keyboard.down(first);
          await page.keyboard.press(second);
          await page.keyboard.up(first);
        },
        // The button of that accessible name tapped on the touch screen.
        async tap(name) {
          const button = await page.waitForSelector(`::-p-aria([name=${JSON.stringify(name)}][role="button"])`,
            { timeout: WAIT_MS });
          await button.tap();
          await button.dispose();
        },
        // A paste as a player makes one: the text on the clipboard, then Ctrl+V.
        async paste(text) {
          await page.evaluate((data) => navigator.clipboard.writeText(data), text);
          await this.press("Ctrl-V");
        },
        evaluate: (fn, arg) => page.evaluate(fn, arg),
        async reload() {
          tab.ended = [];
          await page.reload();
          if (game) await gameStarted((fn, arg) => page.evaluate(fn, arg), url);
        },
        goto: (to) => navigate(to),
        resize: (width, height) => page.setViewport({ ...tab.viewport, width, height }),
        scheme: (wanted) => (can.chromium
          ? setMedia(tab, { "prefers-color-scheme": wanted }).then(() => page.evaluate(schemeShown, [wanted === "dark", WAIT_MS]))
          : firefoxSchemes.show(wanted, (fn, arg) => page.evaluate(fn, arg))),
        forcedColours: () => setMedia(tab, { "forced-colors": "active" }),
        // The window as drawn, into a PNG file (for the documentation).
        screenshot: (file) => page.screenshot({ path: file }),
        // Chromium's accessibility tree of the page, as the DevTools
        // protocol gives it: its nodes.
        async accessibilityTree() {
          const cdp = await page.createCDPSession();
          try {
            return (await cdp.send("Accessibility.getFullAXTree")).nodes;
          } finally {
            await cdp.detach();
          }
        },
        // A command of the DevTools protocol on the page (Chromium's).
        async devtools(method, params = {}) {
          const cdp = await page.createCDPSession();
          try {
            return await cdp.send(method, params);
          } finally {
            await cdp.detach();
          }
        },
        // Resolves once the browser has loaded each icon that the page links
        // over HTTP(S) since the page's navigation began (it loads one tab
        // icon and one touch icon: a page that links more of a kind would
        // wait in vain), where the engine's loads of them are to be waited
        // for (ENGINES: iconLoads). Firefox loads them after the page's load,
        // through the service worker that controls the page if any; leaving
        // the page cancels the loads still under way, and a cancel that meets
        // the worker's answer is reported as the page's error ("A
        // ServiceWorker intercepted the request and encountered an unexpected
        // error"), which a player, who does not leave within milliseconds of
        // the load, never meets. A cancelled load (NS_BINDING_ABORTED) is the
        // page before's, left too early; any other failure fails at once.
        async iconsLoaded() {
          if (!can.iconLoads) return;
          const icons = await page.evaluate(linkedIcons, null);
          const ended = () => icons.map((link) => tab.ended.find((request) => request.url === link &&
            request.failure !== "NS_BINDING_ABORTED"));
          await until(() => {
            const now = ended();
            const failed = now.find((request) => request && request.status !== 200);
            assert.ok(!failed, `the icon ${failed?.url}: ${failed?.failure ?? `status ${failed?.status}`}`);
            return now.every(Boolean);
          }, () => `load of ${icons.filter((link, i) => !ended()[i]).join(", ")}`, STARTUP_MS);
        },
        async close() {
          for (const address of tab.own ? await page.evaluate(foreignResources, tab.own).catch(() => []) : []) {
            problems.push(`resource: ${address}`);
          }
          if (kind === "fresh") {
            await tab.context.close();
            return;
          }
          await page.evaluate(() => window.localStorage.clear(), null).catch(() => {});
          if (can.chromium) await setMedia(tab, { ...CHROMIUM_MEDIA,
            "prefers-reduced-motion": tab.media["prefers-reduced-motion"] });
          else await firefoxSchemes.reset();
          await page.setViewport(tab.viewport);
          if (preload) await page.removeScriptToEvaluateOnNewDocument(preload.identifier);
          tab.own = [];
          await page.goto("about:blank");
        },
      };
    },
  };
  return driver;
}

// Chromium with a profile on disk in `profile` (an incognito one cannot
// install an app), pages opened in its one tab.
export function launchWithProfile(profile) {
  return launchPuppeteer("chromium", { profile });
}

// A port of 127.0.0.1 that was free a moment ago.
function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer().once("error", reject).listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Whether something accepts connections on `port` of 127.0.0.1.
export function accepting(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, "127.0.0.1", () => { socket.destroy(); resolve(true); });
    socket.once("error", () => resolve(false));
  });
}

// Resolves once something accepts connections on `port` of 127.0.0.1;
// fails at once if `child` (which is to listen there) exits first.
async function listening(port, child, log) {
  await until(async () => {
    if (await accepting(port)) return true;
    if (child.exitCode !== null || child.signalCode !== null) {
      throw new Error(`${child.spawnfile} exited before it listened on port ${port}:\n${log()}`);
    }
    return false;
  }, () => `${child.spawnfile} listening on port ${port}:\n${log()}`, STARTUP_MS);
}

// An Xvfb server on a free display, which it names on file descriptor 3.
export async function startXvfb() {
  const xvfb = spawnGroup(env("KODRELL_XVFB", "Xvfb"),
    ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
    { stdio: ["ignore", "ignore", "pipe", "pipe"] });
  let errors = "";
  xvfb.stderr.on("data", (data) => { errors += data; });
  const display = await new Promise((resolve, reject) => {
    let out = "";
    xvfb.stdio[3].on("data", (data) => {
      out += data;
      if (out.includes("\n")) resolve(`:${out.trim()}`);
    });
    xvfb.once("exit", (code) => reject(new Error(`Xvfb exited with ${code}:\n${errors}`)));
  });
  xvfb.stdio[3].destroy();
  return { display, pgid: xvfb.pid };
}

// An XSETTINGS daemon on `display`, as a desktop runs one, whose settings
// GTK applications follow as they change: the theme, light (Adwaita) or dark
// (Adwaita-dark), which WebKitGTK shows its pages as prefers-color-scheme;
// and no animations, which it shows as reduced motion, so that the cursor
// does not blink (chromiumOptions). Resolves to {pgid, theme(scheme)} once it
// manages the display's settings.
async function startXsettings(display, dir) {
  const file = path.join(dir, "xsettingsd.conf");
  const write = (scheme) => fs.writeFileSync(file,
    `Gtk/EnableAnimations 0\nNet/ThemeName "${scheme === "dark" ? "Adwaita-dark" : "Adwaita"}"\n`);
  write("light");
  const daemon = spawnGroup(env("KODRELL_XSETTINGSD", "xsettingsd"), ["-c", file],
    { stdio: ["ignore", "ignore", "pipe"], env: { ...process.env, DISPLAY: display } });
  let log = "";
  await new Promise((resolve, reject) => {
    const late = setTimeout(() => reject(new Error(
      `xsettingsd did not take the display's settings within ${STARTUP_MS} ms:\n${log}`)), STARTUP_MS);
    daemon.stderr.on("data", (data) => {
      log += data;
      if (log.includes("Took ownership of selection")) resolve(clearTimeout(late));
    });
    daemon.once("exit", (code) => reject(new Error(`xsettingsd exited with ${code}:\n${log}`)));
  });
  return {
    pgid: daemon.pid,
    // Rewrites the settings; SIGHUP has the daemon read and announce them.
    theme(scheme) {
      write(scheme);
      daemon.kill("SIGHUP");
    },
  };
}

async function launchWebKit() {
  const { Builder, By, Key } = npm("selenium-webdriver");
  const pgids = [];
  let config = null;
  const endAll = async () => {
    for (const pgid of pgids.reverse()) await endGroup(pgid);
    if (config) removeScratch(config);
  };
  let driver;
  let settings;
  try {
    const xvfb = await startXvfb();
    pgids.push(xvfb.pgid);
    // A configuration directory of the browser's own (XDG_CONFIG_HOME), so
    // that no user's GTK settings reach it.
    config = makeScratch();
    settings = await startXsettings(xvfb.display, config);
    pgids.push(settings.pgid);
    const port = await freePort();
    const service = spawnGroup(env("KODRELL_WEBKIT_DRIVER", "WebKitWebDriver"), [`--port=${port}`],
      { stdio: ["ignore", "ignore", "pipe"],
        env: { ...process.env, DISPLAY: xvfb.display, XDG_CONFIG_HOME: config } });
    pgids.push(service.pid);
    let log = "";
    service.stderr.on("data", (data) => { log += data; });
    await listening(port, service, () => log);
    // One session, asked for once the driver listens: a failure here is
    // the driver's or the browser's, not a start-up still under way.
    try {
      driver = await new Builder().usingServer(`http://127.0.0.1:${port}`)
        // axe-core's run (access.mjs) may take more than the 30 s a
        // script is given by default on a busy machine.
        .withCapabilities({ browserName: "MiniBrowser", timeouts: { script: 120000 },
          "webkitgtk:browserOptions": { args: ["--automation"] } }).build();
    } catch (error) {
      throw new Error(`no WebKitWebDriver session: ${error.message}\n${log}`);
    }
  } catch (error) {
    await endAll();
    throw error;
  }
  const capabilities = await driver.getCapabilities();
  const problems = [];
  const named = { Enter: Key.ENTER, Backspace: Key.BACK_SPACE, ArrowLeft: Key.ARROW_LEFT, Home: Key.HOME,
    Tab: Key.TAB, Shift: Key.SHIFT, Escape: Key.ESCAPE, Control: Key.CONTROL };
  const schemes = schemeSwitch(settings.theme);
  const evaluate = (fn, arg) => driver.executeScript(fn, arg);
  return {
    name: `${ENGINES.webkit.name} ${capabilities.get("browserVersion")}`,
    can: ENGINES.webkit,
    problems,
    async close() {
      try {
        await driver.quit();
      } finally {
        await endAll();
      }
    },
    // One window, one page at a time: a page is the window's document
    // until it is closed or another is opened (as after a failed scenario).
    async open(url, { also = [], game = true } = {}) {
      const own = [ownAddress(url), ...also];
      await driver.get(url);
      if (game) await gameStarted(evaluate, url);
      return {
        type: (text) => driver.actions().sendKeys(text).perform(),
        press(key) {
          const [first, second] = KEYS[key].map((k) => named[k] ?? k);
          return (second ? driver.actions().keyDown(first).sendKeys(second).keyUp(first)
            : driver.actions().sendKeys(first)).perform();
        },
        evaluate,
        async reload() {
          await driver.navigate().refresh();
          if (game) await gameStarted(evaluate, url);
        },
        // The page opened anew in a frame of width x height, which is its
        // window from then on: MiniBrowser's own window is no narrower than
        // its bar of buttons (some 450 pixels). A page from disk only: the
        // frame's page is written beside it.
        async resize(width, height) {
          assert.match(url, /^file:/, "WebKit resizes only a page from disk");
          await driver.switchTo().defaultContent();
          const framed = new URL(`frame-${width}x${height}.html`, url);
          fs.writeFileSync(framed, "<!DOCTYPE html><html lang=en><meta charset=utf-8><title>Frame</title>" +
            "<body style='margin:0'><iframe title='Kodrell' style='border:0;display:block' " +
            `width=${width} height=${height} src='${new URL(url).href.replace(/'/g, "%27")}'></iframe>`);
          await driver.get(framed.href);
          await driver.switchTo().frame(0);
          await gameStarted(evaluate, url);
          // A click, as a player's, gives the frame and its field the keys.
          await driver.findElement(By.id("answer")).click();
          assert.ok(await evaluate(() => document.activeElement?.id === "answer" && document.hasFocus()),
            `the field in a frame of ${width} x ${height} did not take the keys`);
        },
        scheme: (wanted) => schemes.show(wanted, evaluate),
        // WebDriver classic tells of no load of the page's icons.
        iconsLoaded: async () => {},
        async close() {
          for (const address of await evaluate(foreignResources, own)) {
            problems.push(`resource: ${address}`);
          }
          await evaluate(() => window.localStorage.clear()).catch(() => {});
          await schemes.reset();
          await driver.switchTo().defaultContent();
          await driver.get("about:blank");
        },
      };
    },
  };
}

// What each engine can do, beyond what every one does (open a page at any
// address, type, press the keys of KEYS, evaluate in the page, reload it,
// size its window, show it light and dark), with its name, its launch and
// (through puppeteer) its launch options. The scenarios each engine runs
// follow from it (suite.mjs).
//   preloads    runs a function before the page's own scripts (open's
//               `init`): WebDriver classic cannot
//   keyboard    its driver's Tab moves the focus as a player's does, and it
//               sizes the window of any page (WebKit's, only a page from
//               disk, in a frame)
//   iconLoads   its loads of the page's icons are to be waited for before
//               the page is left (Firefox's; see iconsLoaded)
//   chromium    what only Chromium's DevTools protocol gives: the
//               accessibility tree, forced colours, a phone's touch screen,
//               the clipboard, a profile that installs the web app
export const ENGINES = {
  chromium: { name: "Chromium", launch: () => launchPuppeteer("chromium"), puppeteer: chromiumOptions,
    preloads: true, keyboard: true, iconLoads: false, chromium: true },
  firefox: { name: "Firefox", launch: () => launchPuppeteer("firefox"), puppeteer: firefoxOptions,
    preloads: true, keyboard: true, iconLoads: true, chromium: false },
  webkit: { name: "WebKitGTK", launch: launchWebKit, preloads: false, keyboard: false, iconLoads: false,
    chromium: false },
};

export function launch(engine) {
  const known = ENGINES[engine];
  if (!known) throw new Error(`no engine ${engine}; one of ${Object.keys(ENGINES).join(", ")}`);
  return known.launch();
}
