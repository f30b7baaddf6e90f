// The page heard through a real screen reader: a desktop session of the
// test's own (an Xvfb display, a private D-Bus session bus, the AT-SPI bus
// and Debian's Orca on them), the page in a headful browser on it, the
// answers typed as X keys (xdotool), and what Orca says read from its debug
// log, each `SPEECH OUTPUT:` line. No speech engine is needed: Orca writes
// what it would say to the log before it hands it to one, and it is given
// none (an address where no speech-dispatcher listens, and a command for
// starting one that fails).
//
// Every process started here leads a process group of its own (engines.mjs),
// ended by its id when the desktop closes, and at this process's exit,
// a failure or a signal included.
//
// Run as a program, it prints what Orca says in Chromium from the page's
// opening through the first turn of a replayed game:
//   KODRELL_WEB_PAGE=... KODRELL_WEB_TEST_NPM=... PYTHONPATH=. node tests/web/orca.mjs
//
// Environment: KODRELL_CHROMIUM, KODRELL_FIREFOX, KODRELL_XVFB (engines.mjs),
// KODRELL_ORCA (default orca), KODRELL_XDOTOOL (default xdotool),
// KODRELL_AT_SPI_BUS_LAUNCHER (default /usr/libexec/at-spi-bus-launcher),
// KODRELL_DBUS_RUN_SESSION (default dbus-run-session); KODRELL_ORCA_LOG, if
// set, a file where Orca's whole debug log is kept when the desktop closes.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import readline from "node:readline";
import { StringDecoder } from "node:string_decoder";
import { pathToFileURL } from "node:url";
import { promisify } from "node:util";
import { endGroup, makeScratch, removeScratch, spawnGroup, startXvfb } from "./engines.mjs";
import { CLOCK, REPLAYED, STARTUP_MS, env, until } from "./site.mjs";

const run = promisify(execFile);
// xdotool with `args` on the desktop of `environment`.
const xdotool = (environment, ...args) => run(env("KODRELL_XDOTOOL", "xdotool"), args, { env: environment });

// How long Orca is given to say what is awaited: on a loaded 2-core machine
// a page's load and Orca's handling of its events take ten times as long as
// on an idle one. A wait ends sooner, failing, once Orca has said nothing
// more for QUIET_MS: a page that has shown its turn has been spoken by
// then, on a busy machine too.
export const SPEECH_MS = 90000;
export const QUIET_MS = 20000;

// Orca, its debug log made line-buffered: Orca opens it with Python's
// default (block) buffering, so that what it says reaches the file only
// kilobytes later; here the same program runs with that one file opened a
// line at a time.
const ORCA_LINE_BUFFERED = [
  "import builtins, runpy, sys",
  "plain = builtins.open",
  "def line_buffered(file, mode='r', *rest, **named):",
  "    if file == sys.argv[-1] and mode == 'w':",
  "        return plain(file, mode, 1)",
  "    return plain(file, mode, *rest, **named)",
  "builtins.open = line_buffered",
  "runpy.run_path(sys.argv[1], run_name='__main__')",
].join("\n");

// What Orca says, from its debug log as it grows: its utterances, in order,
// each as its lines (an utterance holds a line break where the text spoken
// does). `since` marks a place in them. Also, from the events Orca logs,
// each page a browser has said is loaded and how many caret moves it has
// told Orca of.
class SpeechLog {
  constructor(file) {
    this.file = file;
    this.offset = 0;
    this.rest = "";
    this.decoder = new StringDecoder("utf8");
    this.utterances = [];
    this.loaded = [];
    this.carets = 0;
  }

  // Reads what the log gained. An utterance is `... - SPEECH OUTPUT: 'TEXT'`
  // followed by the voice; Orca writes a line break in TEXT as a line break
  // and 18 blanks.
  update() {
    const fd = fs.openSync(this.file, "r");
    try {
      const size = fs.fstatSync(fd).size;
      if (size <= this.offset) return;
      const chunk = Buffer.alloc(size - this.offset);
      fs.readSync(fd, chunk, 0, chunk.length, this.offset);
      this.offset = size;
      this.rest += this.decoder.write(chunk);
    } finally {
      fs.closeSync(fd);
    }
    const lines = this.rest.split("\n");
    this.rest = lines.pop();
    for (const line of lines) {
      const load = line.match(/ - EVENT MANAGER: document:load-complete for \[document web \| (.*?)\] in /);
      if (load) this.loaded.push({ name: load[1], after: this.utterances.length });
      if (line.includes(" - EVENT MANAGER: Dequeued object:text-caret-moved ")) this.carets += 1;
      const start = line.indexOf(" - SPEECH OUTPUT: '");
      if (start !== -1) {
        this.open = [line.slice(start + " - SPEECH OUTPUT: '".length)];
      } else if (this.open && line.startsWith(" ".repeat(18))) {
        this.open.push(line.slice(18));
      } else {
        this.open = null;
        continue;
      }
      // The voice, if any, follows the closing quote, on the utterance's
      // last line: a voice's name (" voice=uppercase"), then its settings
      // as one {...}, as a list [{...}] (a table's header, spoken as
      // Orca moves to a new column) or None; a button's name comes
      // without one.
      const done = this.open.join("\n").match(/^([\s\S]*)'(?: voice=\w+)?(?: ?(?:\{[^\n]*\}|\[[^\n]*\]|None))?$/);
      if (done) {
        this.utterances.push(done[1].split("\n").map((l) => l.trim()).filter((l) => l !== ""));
        this.open = null;
      }
    }
  }

  since(mark = 0) {
    this.update();
    return this.utterances.slice(mark);
  }

  // How many pages browsers have told Orca were loaded: a mark for `loadsOf`.
  get loadMark() {
    this.update();
    return this.loaded.length;
  }

  // How many times since `loadMark` a browser has told Orca that the
  // document named `name` has loaded.
  loadsOf(name, loadMark) {
    this.update();
    return this.loaded.slice(loadMark).filter((load) => load.name === name).length;
  }

  // How many times a browser has told Orca that the caret moved.
  get caretMoves() {
    this.update();
    return this.carets;
  }

  // Resolves once the caret has moved more than `count` times
  // (`caretMoves` before a key).
  caretMovedSince(count, what) {
    return until(() => this.caretMoves > count,
      `the browser telling Orca that the caret moved, for ${what}`, SPEECH_MS);
  }

  get mark() {
    this.update();
    return this.utterances.length;
  }

  // Waits until `ready(utterances since mark)` holds; returns those
  // utterances. Fails with the end of what was said: after `timeout`, once
  // Orca has said nothing more for `quiet` ms (null: no such end, for a
  // program still starting), or at once when `wrong(utterances)` gives a
  // complaint.
  async waitFor(what, mark, ready, { timeout = SPEECH_MS, quiet = QUIET_MS, wrong = () => null } = {}) {
    let said = [];
    let last = { count: -1, at: Date.now() };
    // What Orca said last, and each page loaded meanwhile: a page said to
    // be loaded again makes Orca read it from the top, if in browse mode.
    const told = () => {
      const last = said.slice(-12).map((u) => `  ${JSON.stringify(u)}`).join("\n");
      const loads = this.loaded.filter((load) => load.after >= mark)
        .map((load) => `${JSON.stringify(load.name)} (after ${load.after - mark} utterances)`);
      return `; it said:\n${last}` +
        (loads.length === 0 ? "" : `\nand was told meanwhile that these pages had loaded: ${loads.join(", ")}`);
    };
    return until(() => {
      said = this.since(mark);
      if (ready(said)) return said;
      const complaint = wrong(said);
      if (complaint) assert.fail(`Orca, for ${what}: ${complaint}${told()}`);
      if (said.length !== last.count) last = { count: said.length, at: Date.now() };
      else if (quiet !== null && Date.now() - last.at >= quiet) {
        assert.fail(`Orca did not say ${what}, and has said nothing more for ${quiet} ms${told()}`);
      }
      return false;
    }, () => `Orca saying ${what}${told()}`, timeout);
  }
}

// Resolves once `command args` succeeds (a bus name answers), polling.
function succeeds(what, command, args, options, child) {
  let failure = null;
  return until(async () => {
    try {
      await run(command, args, options);
      return true;
    } catch (error) {
      failure = error;
      if (child && (child.exitCode !== null || child.signalCode !== null)) {
        throw new Error(`${what}: ${child.spawnfile} exited`);
      }
      return false;
    }
  }, () => `${what} ready: ${failure?.message}`, STARTUP_MS);
}

// The desktop: Xvfb, a private session bus, the AT-SPI bus and Orca, with
// a scratch directory for their settings, Orca's log and the browsers'
// profiles. Resolves to {speech, environment, open(engine, url), close()}.
export async function startDesktop() {
  const pgids = [];
  const dir = makeScratch();
  const endAll = async () => {
    for (const pgid of pgids.reverse()) await endGroup(pgid);
    const keep = process.env.KODRELL_ORCA_LOG;
    if (keep && fs.existsSync(path.join(dir, "orca.log"))) fs.copyFileSync(path.join(dir, "orca.log"), keep);
    removeScratch(dir);
  };
  try {
    const xvfb = await startXvfb();
    pgids.push(xvfb.pgid);
    const runtime = path.join(dir, "runtime");
    fs.mkdirSync(runtime, { mode: 0o700 });
    const base = { ...process.env, DISPLAY: xvfb.display, XDG_RUNTIME_DIR: runtime,
      XDG_CONFIG_HOME: path.join(dir, "config"), XDG_CACHE_HOME: path.join(dir, "cache"),
      // No speech engine: nowhere to connect to, and none started.
      SPEECHD_ADDRESS: `unix_socket:${path.join(dir, "no-speech-dispatcher")}`, SPEECHD_CMD: "/bin/false",
      // The browsers' GTK talks to the AT-SPI bus, whatever the caller's
      // environment says.
      NO_AT_BRIDGE: "0" };
    delete base.DBUS_SESSION_BUS_ADDRESS;
    // The private session bus lives as long as its holder, `cat`, which
    // ends with its input: at the latest when this process goes.
    const bus = spawnGroup(env("KODRELL_DBUS_RUN_SESSION", "dbus-run-session"),
      ["--", "sh", "-c", 'echo "$DBUS_SESSION_BUS_ADDRESS"; exec cat'],
      { stdio: ["pipe", "pipe", "ignore"], env: base });
    pgids.push(bus.pid);
    const address = await new Promise((resolve, reject) => {
      readline.createInterface({ input: bus.stdout }).once("line", resolve);
      bus.once("exit", (code) => reject(new Error(`dbus-run-session exited with ${code}`)));
    });
    const environment = { ...base, DBUS_SESSION_BUS_ADDRESS: address };
    const launcher = spawnGroup(env("KODRELL_AT_SPI_BUS_LAUNCHER", "/usr/libexec/at-spi-bus-launcher"),
      ["--launch-immediately"], { stdio: "ignore", env: environment });
    pgids.push(launcher.pid);
    await succeeds("the AT-SPI bus", "dbus-send", ["--session", "--print-reply", "--dest=org.a11y.Bus",
      "/org/a11y/bus", "org.a11y.Bus.GetAddress"], { env: environment }, launcher);
    const log = path.join(dir, "orca.log");
    const prefs = path.join(dir, "orca");
    fs.mkdirSync(prefs);
    // Orca is a script of Debian's Python (its #! line), run here by it.
    const orcaProgram = await run("sh", ["-c", 'command -v "$1"', "sh", env("KODRELL_ORCA", "orca")]);
    // What Orca prints, which tells why it would not start: it refuses to
    // while another Orca of the same user runs anywhere on the machine.
    const printed = path.join(dir, "orca.out");
    const out = fs.openSync(printed, "w");
    const orca = spawnGroup("/usr/bin/python3", ["-c", ORCA_LINE_BUFFERED, orcaProgram.stdout.trim(),
      "--user-prefs", prefs, "--debug-file", log], { stdio: ["ignore", out, out], env: environment });
    fs.closeSync(out);
    pgids.push(orca.pid);
    const gone = () => {
      if (orca.exitCode === null && orca.signalCode === null) return;
      throw new Error(`Orca ended (${orca.exitCode ?? orca.signalCode}) before it spoke: ` +
        fs.readFileSync(printed, "utf8").trim());
    };
    const speech = new SpeechLog(log);
    await succeeds("Orca's log", "test", ["-e", log], {}, orca);
    await speech.waitFor("that it is on", 0, (said) => {
      gone();
      return said.length > 0;
    }, { timeout: STARTUP_MS, quiet: null });
    let browser = null;
    return {
      speech,
      environment,
      dir,
      // Opens `url` in a new headful browser, closing the one before: in
      // the running browser, or with {atStart: true} as the browser starts
      // (its command line names the page). Resolves to the mark in the
      // speech where the page was asked for.
      async open(engine, url, { atStart = false } = {}) {
        if (browser) await endGroup(browser);
        let opened;
        ({ pgid: browser, opened } = await startBrowser(engine, url, dir, environment, speech, atStart));
        pgids.push(browser);
        return opened;
      },
      // Types `text` as X keys into the window that has the focus; "\n"
      // is Return.
      async type(text) {
        for (const part of text.split(/(\n)/)) {
          if (part === "\n") await xdotool(environment, "key", "Return");
          else if (part !== "") await xdotool(environment, "type", "--delay", "60", "--", part);
        }
      },
      // Presses one key, by its X name ("Escape", "space").
      press: (key) => xdotool(environment, "key", key),
      close: endAll,
    };
  } catch (error) {
    await endAll();
    throw error;
  }
}

// Firefox's first start opens tabs of its own (a welcome page, a privacy
// notice), which would take the focus from the page.
const FIREFOX_PREFS = {
  "browser.startup.homepage_override.mstone": "ignore",
  "startup.homepage_welcome_url": "",
  "startup.homepage_welcome_url.additional": "",
  "browser.startup.homepage": "about:blank",
  "browser.newtabpage.enabled": false,
  "browser.sessionstore.resume_from_crash": false,
  "browser.uitour.enabled": false,
  "datareporting.policy.dataSubmissionEnabled": false,
  "datareporting.policy.dataSubmissionPolicyBypassNotification": true,
  "datareporting.healthreport.service.firstRun": false,
  "datareporting.policy.firstRunURL": "",
  "toolkit.telemetry.reportingpolicy.firstRun": false,
  "browser.aboutwelcome.enabled": false,
  "browser.shell.checkDefaultBrowser": false,
  "browser.startup.page": 0,
  "app.update.enabled": false,
  // The cursor does not blink (engines.mjs).
  "ui.prefersReducedMotion": 1,
};

// A browser, once Orca follows it, tells it a few times over that its
// first page has loaded; Orca, in browse mode then, starts reading that
// page from the top. Chromium sends one such event as the page loads, one
// for each step up in how much of the page it gives assistive technology
// (Orca's first questions call for the whole), and one more 1.5 to 5 s
// after the load, on a loaded machine. A player's browser, running with
// Orca, has long settled so; the browsers here start with the whole given
// at once (--force-renderer-accessibility), and the start page waits for
// its last such event, counted here, so that none lands on the game.
const START_LOADS = { chromium: 2, firefox: 1 };

// The command line of a headful browser with `profile`, at `url`; with
// `settled`, giving assistive technology the whole page from the start.
function browserCommand(engine, profile, url, settled) {
  if (engine === "chromium") {
    return [env("KODRELL_CHROMIUM", "/usr/bin/chromium"), [
      `--user-data-dir=${profile}`, "--no-first-run", "--no-default-browser-check",
      "--password-store=basic", "--no-sandbox", "--force-prefers-reduced-motion",
      ...(settled ? ["--force-renderer-accessibility=complete"] : []),
      "--window-position=0,0", "--window-size=1280,1000", url]];
  }
  return [env("KODRELL_FIREFOX", "/usr/bin/firefox-esr"), ["--profile", profile, "--no-remote", url]];
}

// Resolves once a visible window's name matches `name` (a regular
// expression); fails naming the windows there are.
async function windowNamed(name, environment, child, what) {
  const search = (pattern) => xdotool(environment, "search", "--onlyvisible", "--name", pattern)
    .then((r) => r.stdout.trim().split("\n").filter((id) => id !== ""), () => []);
  const names = async () => {
    const found = [];
    for (const id of await search(".")) {
      found.push(await xdotool(environment, "getwindowname", id).then((r) => r.stdout.trim(), () => "?"));
    }
    return found;
  };
  await until(async () => {
    if ((await search(name)).length > 0) return true;
    if (child.exitCode !== null) throw new Error(`${what} exited with ${child.exitCode}`);
    return false;
  }, `window of ${what} named ${name}`, STARTUP_MS).catch(async (error) => {
    error.message += `; windows: ${JSON.stringify(await names())}`;
    throw error;
  });
}

// The page a browser starts on: one button, focused, that opens `url` in
// its place. Its name is its label, which a browser gives at once: its
// text alone Orca has been seen to say as none, reading a page whose tree
// was not yet whole. (A field would leave Orca in focus mode, so that it
// would not say "Focus mode" in the game's field.)
const START_NAME = "Open the game";
function startPage(url) {
  const attribute = (text) => text.replace(/&/g, "&amp;").replace(/'/g, "&#39;");
  return "<!doctype html><html lang=en><meta charset=utf-8><title>Start</title>" +
    `<button autofocus aria-label='${START_NAME}' onclick='${attribute(`location.replace(${JSON.stringify(url)})`)}'>` +
    `${START_NAME}</button></html>`;
}

// A headful browser on the desktop, with a fresh profile, showing `url`
// as a player opens a page: in a browser that is running, and followed by
// Orca. The browser starts on a page of one focused button; once Orca has
// said the button and the browser has settled (START_LOADS), Return
// presses it and it opens `url`. Resolves
// once the window shows the page and has the keyboard, to the browser's
// process group's id and the mark in the speech before Return.
//
// With `atStart`, the browser starts on `url` itself, as a page opened
// from a file manager does: on a loaded machine Orca, still catching up
// with a starting browser, can drop the page's first words until it hears
// a focus inside the browser, which the page's first announcement waits
// for (page.js). (Nor is `url` handed to the running browser by its
// command line: Firefox, still starting, can take such a hand-over, exit
// and never show the page.)
async function startBrowser(engine, url, dir, environment, speech, atStart) {
  const profile = fs.mkdtempSync(path.join(dir, `${engine}-`));
  if (engine === "firefox") {
    fs.writeFileSync(path.join(profile, "user.js"), Object.entries(FIREFOX_PREFS)
      .map(([name, value]) => `user_pref(${JSON.stringify(name)}, ${JSON.stringify(value)});\n`).join(""));
  }
  const mark = speech.mark;
  const loads = speech.loadMark;
  if (atStart) {
    const child = spawnGroup(...browserCommand(engine, profile, url, false),
      { stdio: "ignore", env: { ...environment, MOZ_CRASHREPORTER_DISABLE: "1" } });
    await windowNamed("Kodrell", environment, child, engine);
    return { pgid: child.pid, opened: mark };
  }
  const start = path.join(profile, "start.html");
  fs.writeFileSync(start, startPage(url));
  const child = spawnGroup(...browserCommand(engine, profile, pathToFileURL(start).href, true),
    { stdio: "ignore", env: { ...environment, MOZ_CRASHREPORTER_DISABLE: "1" } });
  // No window manager: the keyboard goes to the window under the pointer,
  // the screen's middle, where the browser's window is.
  await windowNamed("Start", environment, child, engine);
  await speech.waitFor(`the button of ${engine}'s start page`, mark,
    (said) => said.some((u) => u.some((line) => line.includes(START_NAME))), { quiet: null });
  await until(() => speech.loadsOf("Start", loads) >= START_LOADS[engine],
    () => `${engine} telling Orca ${START_LOADS[engine]} times that its start page has loaded ` +
      `(${speech.loadsOf("Start", loads)} so far)`, SPEECH_MS);
  const opened = speech.mark;
  await xdotool(environment, "key", "Return");
  await windowNamed("Kodrell", environment, child, engine);
  return { pgid: child.pid, opened };
}

// What Orca says in Chromium from the page's opening to the second prompt
// of the replayed game (REPLAYED at the frozen second CLOCK), an utterance a
// paragraph, its lines as said.
async function firstTurn() {
  const { answersFor, lastGuess, withQuery, PROMPT } = await import("./scenarios.mjs");
  const { loneCopy } = await import("./site.mjs");
  const folder = loneCopy();
  const desktop = await startDesktop();
  try {
    const mark = await desktop.open("chromium", withQuery(folder.fileUrl(), `t=${CLOCK}`));
    const prompts = (said) => said.filter((u) => u.includes(PROMPT));
    const first = prompts(await desktop.speech.waitFor("the first prompt", mark, (said) => prompts(said).length > 0));
    await desktop.type(`${answersFor(REPLAYED)[lastGuess(first[0])]}\n`);
    const said = await desktop.speech.waitFor("the second prompt", mark, (s) => prompts(s).length > 1);
    return said.map((u) => u.map((line, i) => `${i === 0 ? "-" : " "} ${line}`).join("\n")).join("\n");
  } finally {
    await desktop.close();
    folder.remove();
  }
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) console.log(await firstTurn());
