// The scenarios' browser drivers for Firefox and WebKit (see scenarios.mjs
// for the interface; chromium.mjs is Chromium's):
//   firefox  Debian's firefox-esr, headless, on a fresh temporary profile,
//            driven by puppeteer-core over WebDriver BiDi;
//   webkit   Debian's WebKitGTK through its WebKitWebDriver, driven by
//            selenium-webdriver, on an Xvfb display of its own (WebKitGTK has
//            no headless mode) whose GTK settings xsettingsd holds.
// Both show pages light, and dark on page.scheme("dark"), as a player's
// system switching its theme would.
// Each keeps what went wrong on its pages: requests for anything but the
// page itself (the page's resource timing in both, and Firefox's network
// events), and in Firefox console errors and uncaught exceptions.
//
// Every process a driver starts leads a process group of its own, which
// close() ends; so does this process's exit, a failure or a signal
// included. Firefox's profile is removed likewise.
//
// Environment: KODRELL_FIREFOX (default /usr/bin/firefox-esr),
// KODRELL_WEBKIT_DRIVER (default WebKitWebDriver), KODRELL_XVFB (default Xvfb),
// KODRELL_XSETTINGSD (default xsettingsd).
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { NPM_DIR, env } from "./site.mjs";

const npm = createRequire(path.join(NPM_DIR, "package.json"));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Process groups started here and not yet ended, and temporary
// directories not yet removed.
const groups = new Set();
const scratch = new Set();
process.on("exit", () => {
  for (const pgid of groups) killGroup(pgid, "SIGKILL");
  // Nothing may be writing in a directory while it is removed: wait (at
  // most two seconds; an exit handler cannot sleep) for the groups to go.
  const end = Date.now() + 2000;
  while (Date.now() < end && [...groups].some((pgid) => groupMembers(pgid).length > 0)) {
    // Busy wait.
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
export function descendants() {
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
export function stillRunning(list) {
  const now = new Set(processes().map((p) => `${p.pid} ${p.start}`));
  return list.filter((p) => now.has(`${p.pid} ${p.start}`)).map((p) => `${p.pid} ${p.name}`);
}

// Ends a group: SIGTERM, then SIGKILL what is left after two seconds.
export async function endGroup(pgid) {
  killGroup(pgid, "SIGTERM");
  for (let i = 0; i < 40 && groupMembers(pgid).length > 0; i++) await sleep(50);
  killGroup(pgid, "SIGKILL");
  for (let i = 0; i < 40 && groupMembers(pgid).length > 0; i++) await sleep(50);
  groups.delete(pgid);
}

export function spawnGroup(command, args, options) {
  const child = spawn(command, args, { ...options, detached: true });
  groups.add(child.pid);
  return child;
}

// Requests the page made, over HTTP(S), for anything but the addresses
// `own` (itself, and the files of its web app where it is one): every fetch
// of a document is in its resource timing, whichever engine runs it.
function foreignResources(own) {
  return performance.getEntriesByType("resource").map((entry) => entry.name)
    .filter((url) => !own.includes(url.split("?")[0]));
}

const ownAddress = (url) => url.split("?")[0];

// Runs in the page: the addresses of the icons it links over HTTP(S),
// without their query.
function linkedIcons() {
  return [...document.querySelectorAll("link[rel~=icon], link[rel=apple-touch-icon]")]
    .map((link) => link.href).filter((href) => /^https?:/.test(href)).map((href) => href.split("?")[0]);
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
      assert.ok(await evaluate(schemeShown, [wanted === "dark", 15000]), `the page did not turn ${wanted}`);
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

// What prefers-color-scheme says in Firefox: 0 dark, 1 light.
const FIREFOX_SCHEME_PREF = "layout.css.prefers-color-scheme.content-override";
const FIREFOX_SCHEMES = { dark: 0, light: 1 };

// Firefox shows its pages light, and switches them to dark and back as a
// player's system would: WebDriver BiDi emulates no colour scheme, so the
// preference behind prefers-color-scheme is set in the browser's own
// (chrome) scope, which the remote agent reaches only when started with
// MOZ_REMOTE_ALLOW_SYSTEM_ACCESS. That reach is this test's alone: a
// throwaway profile, a browser that listens on 127.0.0.1 for this process.
async function launchFirefox() {
  const puppeteer = npm("puppeteer-core");
  const profile = makeScratch();
  const problems = [];
  let browser;
  try {
    browser = await puppeteer.launch({
      browser: "firefox",
      protocol: "webDriverBiDi",
      executablePath: env("KODRELL_FIREFOX", "/usr/bin/firefox-esr"),
      headless: true,
      userDataDir: profile,
      timeout: STARTUP_MS,
      env: { ...process.env, MOZ_REMOTE_ALLOW_SYSTEM_ACCESS: "1" },
      // Reduced motion: the cursor does not blink (a blinking one kept a
      // waiting page at some 40% of a core; chromium.mjs).
      extraPrefsFirefox: { [FIREFOX_SCHEME_PREF]: FIREFOX_SCHEMES.light, "ui.prefersReducedMotion": 1 },
    });
  } catch (error) {
    removeScratch(profile);
    throw error;
  }
  // puppeteer starts Firefox as the leader of its own process group.
  const pgid = browser.process().pid;
  groups.add(pgid);
  // The tab that pages are opened in, at first use. Its page reports its
  // problems; a data: URL is the page's own text (the game's wasm is one),
  // not a request that leaves it.
  let tab = null;
  async function newTab() {
    const page = await browser.newPage();
    // `ended`: the requests that ended since the tab's last navigation began,
    // as {url, status} or {url, failure}.
    const opened = { page, own: [], viewport: page.viewport(), ended: [] };
    page.on("requestfinished", (request) => opened.ended.push({ url: ownAddress(request.url()),
      status: request.response()?.status() }));
    page.on("requestfailed", (request) => opened.ended.push({ url: ownAddress(request.url()),
      failure: request.failure()?.errorText }));
    page.on("console", (message) => {
      if (message.type() === "error") problems.push(`console: ${message.text()}`);
    });
    page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
    page.on("request", (request) => {
      const url = request.url();
      if (!opened.own.includes(ownAddress(url)) && !url.startsWith("data:") && url !== "about:blank") {
        problems.push(`request: ${url.slice(0, 200)}`);
      }
    });
    return opened;
  }
  // The browser's window, where its preferences can be set.
  const chrome = (await browser.connection.send("browsingContext.getTree", { "moz:scope": "chrome" }))
    .result.contexts[0].context;
  const schemes = schemeSwitch(async (wanted) => {
    const { result } = await browser.connection.send("script.evaluate", {
      expression: `Services.prefs.setIntPref("${FIREFOX_SCHEME_PREF}", ${FIREFOX_SCHEMES[wanted]})`,
      target: { context: chrome }, awaitPromise: false });
    if (result.type !== "success") throw new Error(`no ${wanted} scheme: ${JSON.stringify(result)}`);
  });
  return {
    name: `Firefox ${await browser.version()}`,
    problems,
    raw: browser,
    schemes: ["light", "dark"],
    async close() {
      try {
        await browser.close();
      } finally {
        await endGroup(pgid);
        removeScratch(profile);
      }
    },
    // Runs a function before the page's own scripts (open's `init`).
    preloads: true,
    // One tab, navigated from page to page (a new one costs more than the
    // page's load; chromium.mjs); closing a page leaves it as a new tab:
    // storage cleared, the first viewport, a blank document, no `init`.
    // `also`: the addresses that the page may ask for besides itself.
    async open(url, { init = null, also = [] } = {}) {
      tab ??= await newTab();
      const { page } = tab;
      const own = [ownAddress(url), ...also];
      tab.own = own;
      const preload = init ? await page.evaluateOnNewDocument(init) : null;
      tab.ended = [];
      await page.goto(url);
      const keys = { "Enter": ["Enter"], "Backspace": ["Backspace"],
        "Ctrl-D": ["Control", "d"], "Ctrl-C": ["Control", "c"], "Ctrl-A": ["Control", "a"],
        "Ctrl-Z": ["Control", "z"], "Left": ["ArrowLeft"], "Home": ["Home"],
        "Tab": ["Tab"], "Shift-Tab": ["Shift", "Tab"], "Escape": ["Escape"] };
      return {
        raw: page,
        type: (text) => page.keyboard.type(text),
        async press(key) {
          const [first, second] = keys[key];
          if (!second) return page.keyboard.press(first);
          await page.keyboard.down(first);
          await page.keyboard.press(second);
          await page.keyboard.up(first);
        },
        evaluate: (fn, arg) => page.evaluate(fn, arg),
        reload() {
          tab.ended = [];
          return page.reload();
        },
        resize: (width, height) => page.setViewport({ width, height }),
        scheme: (wanted) => schemes.show(wanted, (fn, arg) => page.evaluate(fn, arg)),
        // Resolves once Firefox has loaded each icon that the page links
        // over HTTP(S) since the page's navigation began (it loads one tab
        // icon and one touch icon: a page that links more of a kind would
        // wait in vain). Firefox loads them after the page's load, through
        // the service worker that controls the page if any; leaving the page
        // cancels the loads still under way, and a cancel that meets the
        // worker's answer is reported as the page's error ("A ServiceWorker
        // intercepted the request and encountered an unexpected error"),
        // which a player, who does not leave within milliseconds of the
        // load, never meets. A cancelled load (NS_BINDING_ABORTED) is the
        // page before's, left too early; any other failure fails at once.
        async iconsLoaded(timeout = 30000) {
          const icons = await page.evaluate(linkedIcons, null);
          const end = Date.now() + timeout;
          for (;;) {
            const ended = icons.map((url) => tab.ended.find((request) => request.url === url &&
              request.failure !== "NS_BINDING_ABORTED"));
            const failed = ended.find((request) => request && request.status !== 200);
            assert.ok(!failed, `the icon ${failed?.url}: ${failed?.failure ?? `status ${failed?.status}`}`);
            if (ended.every(Boolean)) return;
            if (Date.now() > end) {
              assert.fail(`Firefox did not load ${icons.filter((url, i) => !ended[i]).join(", ")} within ${timeout} ms`);
            }
            await sleep(50);
          }
        },
        async close() {
          for (const url of await page.evaluate(foreignResources, own)) {
            problems.push(`resource: ${url}`);
          }
          await page.evaluate(() => window.localStorage.clear(), null).catch(() => {});
          await schemes.reset();
          await page.setViewport(tab.viewport);
          if (preload) await page.removeScriptToEvaluateOnNewDocument(preload.identifier);
          tab.own = [];
          await page.goto("about:blank");
        },
      };
    },
  };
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

// Resolves once something accepts connections on `port` of 127.0.0.1;
// rejects if `child` (which is to listen there) exits first, or after
// STARTUP_MS, the time a browser or driver is given to start on a busy
// 2-core machine (where a second or two becomes ten and more).
export const STARTUP_MS = 60000;
async function listening(port, child, log) {
  const end = Date.now() + STARTUP_MS;
  for (;;) {
    const accepted = await new Promise((resolve) => {
      const socket = net.connect(port, "127.0.0.1", () => { socket.destroy(); resolve(true); });
      socket.once("error", () => resolve(false));
    });
    if (accepted) return;
    if (child.exitCode !== null || child.signalCode !== null) {
      throw new Error(`${child.spawnfile} exited before it listened on port ${port}:\n${log()}`);
    }
    if (Date.now() > end) {
      throw new Error(`${child.spawnfile} did not listen on port ${port} within ${STARTUP_MS} ms:\n${log()}`);
    }
    await sleep(50);
  }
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
// does not blink (chromium.mjs). Resolves to {pgid, theme(scheme)} once it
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
  const keys = { "Enter": Key.ENTER, "Backspace": Key.BACK_SPACE, "Left": Key.ARROW_LEFT, "Home": Key.HOME };
  const chords = { "Ctrl-D": "d", "Ctrl-C": "c", "Ctrl-A": "a", "Ctrl-Z": "z" };
  const schemes = schemeSwitch(settings.theme);
  return {
    name: `WebKitGTK ${capabilities.get("browserVersion")}`,
    problems,
    raw: driver,
    schemes: ["light", "dark"],
    // WebDriver classic runs nothing before a page's scripts.
    preloads: false,
    async close() {
      try {
        await driver.quit();
      } finally {
        await endAll();
      }
    },
    // One window, one page at a time: a page is the window's document
    // until it is closed or another is opened (as after a failed scenario).
    async open(url, { also = [] } = {}) {
      const own = [ownAddress(url), ...also];
      await driver.get(url);
      return {
        raw: driver,
        type: (text) => driver.actions().sendKeys(text).perform(),
        press: (key) => (key in chords
          ? driver.actions().keyDown(Key.CONTROL).sendKeys(chords[key]).keyUp(Key.CONTROL).perform()
          : driver.actions().sendKeys(keys[key]).perform()),
        evaluate: (fn, arg) => driver.executeScript(fn, arg),
        reload: () => driver.navigate().refresh(),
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
          await driver.wait(() => driver.executeScript(() => window.kodrell !== undefined), STARTUP_MS);
          // A click, as a player's, gives the frame and its field the keys.
          await driver.findElement(By.id("answer")).click();
          assert.ok(await driver.executeScript(() => document.activeElement?.id === "answer" && document.hasFocus()),
            `the field in a frame of ${width} x ${height} did not take the keys`);
        },
        scheme: (wanted) => schemes.show(wanted, (fn, arg) => driver.executeScript(fn, arg)),
        async close() {
          for (const url of await driver.executeScript(foreignResources, own)) {
            problems.push(`resource: ${url}`);
          }
          await driver.executeScript(() => window.localStorage.clear()).catch(() => {});
          await schemes.reset();
          await driver.switchTo().defaultContent();
          await driver.get("about:blank");
        },
      };
    },
  };
}

export const ENGINES = { firefox: launchFirefox, webkit: launchWebKit };

export function launch(engine) {
  const start = ENGINES[engine];
  if (!start) throw new Error(`no engine ${engine}; one of ${Object.keys(ENGINES).join(", ")}`);
  return start();
}
