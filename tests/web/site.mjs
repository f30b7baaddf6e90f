// The node side of the page tests, whatever the browser: where the page is,
// a lone copy of it in an empty folder, a plain static server for that
// folder, and the Python toolkit's model, seed rule, texts and scoring.
//
// Environment (tests/web/CMakeLists.txt and the Makefile set it):
// KODRELL_WEB_PAGE (the built one-file page), KODRELL_WEB_TEST_NPM (the
// directory with the tests' node_modules: the drivers and axe-core),
// KODRELL_PYTHON (default python3, with the source tree on PYTHONPATH),
// KODRELL_WEB_TEN_TURNS (the test page whose game starts at its tenth turn;
// only the tests need it).
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";
import { fileURLToPath, pathToFileURL } from "node:url";

export function env(name, fallback) {
  const value = process.env[name] ?? fallback;
  if (value === undefined) throw new Error(`${name} is not set (run through ctest or make)`);
  return value;
}
export const PAGE = env("KODRELL_WEB_PAGE");
export const NPM_DIR = env("KODRELL_WEB_TEST_NPM");
const PYTHON = env("KODRELL_PYTHON", "python3");
const SERVE = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "..", "tools", "serve.py");

// The page copied alone into a fresh empty folder (with `extra` pages beside
// it, by name), as a player would keep it: {dir, file(name), remove}.
export function loneCopy(extra = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "kodrell-page-"));
  fs.copyFileSync(PAGE, path.join(dir, "kodrell.html"));
  for (const [name, from] of Object.entries(extra)) fs.copyFileSync(from, path.join(dir, name));
  return {
    dir,
    fileUrl: (name = "kodrell.html") => pathToFileURL(path.join(dir, name)).href,
    remove: () => fs.rmSync(dir, { recursive: true, force: true }),
  };
}

// Python's own static server (no special headers; tools/serve.py) for `dir`
// on `port` of 127.0.0.1 (0: a free one), with `gzip` its text files
// compressed as most hosts send them; resolves to {origin, port, stop},
// where stop() resolves once the server's process has gone.
export async function staticServer(dir, port = 0, { gzip = false } = {}) {
  const server = spawn(PYTHON, ["-u", SERVE, ...(gzip ? ["--gzip"] : []), dir, String(port)],
    { stdio: ["ignore", "pipe", "ignore"] });
  const gone = new Promise((resolve) => server.once("exit", resolve));
  const first = await new Promise((resolve, reject) => {
    readline.createInterface({ input: server.stdout }).once("line", resolve);
    server.once("exit", (code) => reject(new Error(`http.server exited with ${code}`)));
  });
  const bound = Number(first.match(/port (\d+)/)[1]);
  return {
    origin: `http://127.0.0.1:${bound}`,
    port: bound,
    stop() {
      server.kill();
      return gone;
    },
  };
}

// The web app beside the page (make web's output, cmake/web.cmake): the
// files its service worker keeps, with index.html and the worker, copied
// into `folder` (a path such as "games/kodrell", or "" for the top) of a
// fresh folder, a site's root. Resolves to {root, dir (the app's folder),
// files, cache (the worker's cache name), remove}.
export function appCopy(folder = "") {
  const from = path.dirname(PAGE);
  const worker = fs.readFileSync(path.join(from, "sw.js"), "utf8");
  const kept = JSON.parse(worker.match(/^const FILES = (.*);$/m)[1]).filter((file) => file !== "./");
  const cache = workerCache(from);
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "kodrell-app-"));
  const dir = path.join(root, folder);
  const remove = () => fs.rmSync(root, { recursive: true, force: true });
  const files = ["index.html", "sw.js", ...kept];
  // The copies are dated a minute back, older than any update a test
  // writes: Python's static server gives Last-Modified in whole seconds and
  // answers 304 Not Modified to a request If-Modified-Since the same second,
  // so a worker rewritten within the second of its copy would look
  // unchanged to the browser's update check.
  const past = new Date(Date.now() - 60000);
  try {
    fs.mkdirSync(dir, { recursive: true });
    for (const file of files) {
      fs.copyFileSync(path.join(from, file), path.join(dir, file));
      fs.utimesSync(path.join(dir, file), past, past);
    }
  } catch (error) {
    remove();
    throw error;
  }
  return { root, dir, files, cache, remove };
}

// The name that tools/worker.py gave the cache of the service worker in
// `dir` (the cache's name in the browser is its scope, a blank, and that).
export function workerCache(dir) {
  return fs.readFileSync(path.join(dir, "sw.js"), "utf8").match(/^const CACHE = `\$\{SCOPE\} (.*)`;$/m)[1];
}

// Writes the worker of the app in `dir` afresh for its files as they are
// now (tools/worker.py, as the build runs it), for the release `release`.
export function rewriteWorker(dir, files, release) {
  const web = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "..", "web");
  execFileSync(PYTHON, [path.join(web, "..", "tools", "worker.py"), path.join(web, "sw.js"), path.join(dir, "sw.js"),
    release, dir, ...files.filter((file) => file !== "index.html" && file !== "sw.js")]);
}

// What the whole-game tests play on: the page and the ten-turn test page
// copied alone into an empty folder, opened from disk and from a plain static
// server for that folder. Resolves to {urls: {file, http, tenTurns}, stop}.
export async function servedCopies() {
  const folder = loneCopy({ "kodrell-ten-turns.html": env("KODRELL_WEB_TEN_TURNS") });
  let server;
  try {
    server = await staticServer(folder.dir);
  } catch (error) {
    folder.remove();
    throw error;
  }
  return {
    urls: { file: folder.fileUrl(), http: `${server.origin}/kodrell.html`,
      tenTurns: folder.fileUrl("kodrell-ten-turns.html") },
    stop() {
      server.stop();
      folder.remove();
    },
  };
}

// The model's game for a frozen clock second (kodrell_toolkit.transcript):
// {draw, input, lines, stdout, status, screen}. `stdin` is the model's
// standard input (for args ["--input-file=-"], an input of any length).
export function modelGame(clock, args, stdin) {
  const out = execFileSync(PYTHON, ["-m", "kodrell_toolkit.transcript", "--library", "emscripten",
    "--clock", String(clock), ...args], { input: stdin, maxBuffer: 64 << 20 });
  return JSON.parse(out);
}

// The suite's seed rule (kodrell_toolkit.seeds): the seed it chooses for
// `name`, printed with the line that replays it: this test file under
// `node --test` with the KODRELL_ variables it was given.
export function chooseSeed(name) {
  const given = Object.keys(process.env).filter((key) => key.startsWith("KODRELL_") &&
    key !== "KODRELL_SEED").sort().map((key) => `${key}=${process.env[key]}`);
  const replay = [...given, "PYTHONPATH=.", "node", "--test", path.resolve(process.argv[1])];
  const out = execFileSync(PYTHON, ["-c",
    "import sys; from kodrell_toolkit import seeds; seeds.choose(sys.argv[1], replay=sys.argv[2:])",
    name, ...replay], { encoding: "utf8" });
  process.stdout.write(out);
  return Number(out.match(/seed: (\d+)/)[1]);
}

// The game's texts, codes and answers (kodrell_toolkit.facts): {codes,
// answers, texts, honest}, where honest[secret][guess] is the true answer
// for each of `secrets`.
export function gameFacts(secrets = []) {
  const out = execFileSync(PYTHON, ["-m", "kodrell_toolkit.facts",
    ...secrets.flatMap((secret) => ["--secret", secret])], { maxBuffer: 64 << 20 });
  return JSON.parse(out);
}

// A game in which the third guess names the one code left, under
// emscripten's generator (kodrell_toolkit.model.single_code_left_game):
// {clock, second, target, answer}.
export function singleCodeLeftGame() {
  const out = execFileSync(PYTHON, ["-c", "import json; from kodrell_toolkit import generators, model; " +
    "print(json.dumps(dict(zip(('clock', 'second', 'target', 'answer'), " +
    "model.single_code_left_game(draw_for=generators.emscripten)))))"], { encoding: "utf8" });
  return JSON.parse(out);
}
