// The page as an outside auditor sees it: Lighthouse (npm, pinned in
// tests/web/package.json) in Debian's Chromium, on its simulated phone (a
// mid-range phone over slow 4G, its CPU slowed fourfold) and on its
// desktop, against the web app as a host serves it: make web's app folder
// with the zip's robots.txt, at the root of a plain static server on
// 127.0.0.1 that sends text gzipped, as most hosts do (tools/serve.py).
//
// Run alone (`node tests/web/audit.mjs`, with site.mjs's environment), it
// prints each audit's figures against the goals (make figures puts them in
// doc/web.md); test_audit.mjs asserts them.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { NPM_DIR, appCopy, env, staticServer } from "./site.mjs";

const npmModule = (name, file) => import(pathToFileURL(path.join(NPM_DIR, "node_modules", name, file)).href);
const ROBOTS = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "..", "web", "robots.txt");

// The goals, on the phone and the desktop alike: first contentful paint and
// cumulative layout shift at most these, each category's score (0 to 100)
// at least its figure.
export const GOALS = {
  firstPaintMs: 1800,
  layoutShift: 0.02,
  scores: { "performance": 95, "accessibility": 100, "best-practices": 100, "seo": 100 },
};
const CATEGORIES = Object.keys(GOALS.scores);
export const FORM_FACTORS = ["phone", "desktop"];

// Lighthouse's figures vary from run to run (the phone's times are
// simulated from the CPU time the page took): each form factor is audited
// RUNS times, and its figures are those of the median run as Lighthouse
// chooses it (the run nearest the median first paint and time to
// interactive).
const RUNS = 3;

// RUNS Lighthouse runs of `url` on a Chromium at `port`: {formFactor,
// firstPaintMs, layoutShift, scores, missed (the audits of the categories
// that scored below full marks, as "category: id (score)")} of the median
// run, and performances (each run's performance score).
async function run(lighthouse, computeMedianRun, config, formFactor, url, port) {
  const runs = [];
  for (let i = 0; i < RUNS; i++) {
    const { lhr } = await lighthouse(url, { port, output: "json", logLevel: "error", onlyCategories: CATEGORIES },
      config);
    if (lhr.runtimeError) throw new Error(`Lighthouse on the ${formFactor}: ${lhr.runtimeError.message}`);
    runs.push(lhr);
  }
  const lhr = computeMedianRun(runs);
  const scores = Object.fromEntries(CATEGORIES.map((id) => [id, Math.round(lhr.categories[id].score * 100)]));
  const missed = CATEGORIES.flatMap((id) => lhr.categories[id].auditRefs
    .filter((ref) => ref.weight > 0 && lhr.audits[ref.id].score !== null && lhr.audits[ref.id].score < 1)
    .map((ref) => `${id}: ${ref.id} (${lhr.audits[ref.id].score})`));
  return {
    formFactor,
    firstPaintMs: lhr.audits["first-contentful-paint"].numericValue,
    layoutShift: lhr.audits["cumulative-layout-shift"].numericValue,
    scores,
    missed,
    performances: runs.map((r) => Math.round(r.categories.performance.score * 100)),
  };
}

// A headless Chromium and the app's server, ready to audit:
// {audit(formFactor) (resolves to run()'s result), close()}.
export async function openAuditor() {
  const { default: lighthouse, desktopConfig } = await npmModule("lighthouse", "core/index.js");
  const { computeMedianRun } = await npmModule("lighthouse", "core/lib/median-run.js");
  const chromeLauncher = await npmModule("chrome-launcher", "dist/index.js");
  const app = appCopy();
  let server;
  let chrome;
  const close = async () => {
    await chrome?.kill();
    await server?.stop();
    app.remove();
  };
  try {
    fs.copyFileSync(ROBOTS, path.join(app.dir, "robots.txt"));
    server = await staticServer(app.dir, 0, { gzip: true });
    chrome = await chromeLauncher.launch({
      chromePath: env("KODRELL_CHROMIUM", "/usr/bin/chromium"),
      // No sandbox: the tests may run as root, whom Chromium's sandbox refuses.
      chromeFlags: ["--headless=new", "--no-sandbox"],
    });
  } catch (error) {
    await close();
    throw error;
  }
  return {
    audit: (formFactor) => run(lighthouse, computeMedianRun, formFactor === "desktop" ? desktopConfig : undefined,
      formFactor, `${server.origin}/`, chrome.port),
    close,
  };
}

// What `result` misses of the goals, one line each.
export function shortfalls(result) {
  const short = [];
  if (result.firstPaintMs > GOALS.firstPaintMs) {
    short.push(`first contentful paint ${(result.firstPaintMs / 1000).toFixed(2)} s > ${GOALS.firstPaintMs / 1000} s`);
  }
  if (result.layoutShift > GOALS.layoutShift) {
    short.push(`cumulative layout shift ${result.layoutShift.toFixed(3)} > ${GOALS.layoutShift}`);
  }
  for (const [id, goal] of Object.entries(GOALS.scores)) {
    if (result.scores[id] < goal) short.push(`${id} ${result.scores[id]} < ${goal}`);
  }
  return short;
}

// One line of figures for `result`, and whether it meets the goals.
export function describe(result) {
  const short = shortfalls(result);
  return `${result.formFactor}: first contentful paint ${(result.firstPaintMs / 1000).toFixed(2)} s, ` +
    `layout shift ${result.layoutShift.toFixed(3)}, ` +
    CATEGORIES.map((id) => `${id} ${result.scores[id]}`).join(", ") +
    ` (the median of ${result.performances.length} runs, performance ${result.performances.join(", ")}); ` +
    (short.length === 0 ? "goals met" : `goals missed: ${short.join("; ")}`);
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const auditor = await openAuditor();
  try {
    for (const formFactor of FORM_FACTORS) console.log(describe(await auditor.audit(formFactor)));
  } finally {
    await auditor.close();
  }
}
