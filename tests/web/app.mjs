// The page as a web app (doc/web.md): make web's app folder (index.html,
// its manifest, icons and service worker) served by Python's plain static
// server on 127.0.0.1, where a service worker may run.
//
// In Chromium with a profile on disk (an incognito one cannot install):
// no installability error (DevTools' Page.getInstallabilityErrors), the
// manifest without error and every icon it names, and the Apple touch
// icon, loaded at its size; a worker controls the page after one reload;
// with the server's process stopped, a reload opens the game and an honest
// game is won. Then an update: a changed page (and so a new worker) served
// at the same address while a game is under way; the game plays on to its
// win, the worker's old cache is removed, and the next load is the new page.
import assert from "node:assert/strict";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { launchWithProfile } from "./chromium.mjs";
import { endWithEnter, nextQuestion, playHonestly, wonBy } from "./scenarios.mjs";
import { appCopy, rewriteWorker, staticServer, workerCache } from "./site.mjs";

// Whether something accepts connections on `port` of 127.0.0.1.
function accepting(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, "127.0.0.1", () => { socket.destroy(); resolve(true); });
    socket.once("error", () => resolve(false));
  });
}

// Waits until `fn(arg)`, run in the page, gives something other than
// false; returns it.
async function pageWaitFor(page, what, fn, arg, timeout = 30000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await page.evaluate(fn, arg);
    if (value !== false) return value;
    if (Date.now() > end) assert.fail(`not within ${timeout} ms: ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Runs in the page: each icon of the manifest at `manifestUrl` and the
// Apple touch icon, loaded as an image: {src, sizes, width, height}.
async function loadIcons(manifestIcons) {
  const touch = document.querySelector("link[rel=apple-touch-icon]");
  const icons = [...manifestIcons, { src: touch?.getAttribute("href"), sizes: "180x180" }];
  return Promise.all(icons.map(async ({ src, sizes }) => {
    const image = new Image();
    image.src = new URL(src, document.baseURI).href;
    try {
      await image.decode();
    } catch {
      return { src, sizes, width: 0, height: 0 };
    }
    return { src, sizes, width: image.naturalWidth, height: image.naturalHeight };
  }));
}

// Runs in the page: its registration's workers (their states) and the
// caches, as text for a failure.
async function workersAndCaches() {
  const r = await navigator.serviceWorker.getRegistration();
  const workers = ["installing", "waiting", "active"].map((role) => `${role} ${r?.[role]?.state ?? "none"}`);
  return `${workers.join(", ")}; caches ${JSON.stringify(await caches.keys())}`;
}

// A load of the app's page is complete once its game asks the first
// question and the browser has loaded the icons it links (where its driver
// sees that: page.iconsLoaded, Firefox's). The next navigation would
// cancel icon loads still under way, which Firefox reports as the page's
// error where its worker was answering them.
async function appLoaded(page) {
  await nextQuestion(page, 1);
  await page.iconsLoaded?.();
}

// An update: a changed page of the app in `app` and its new worker, at the
// same address as `server` (stopped), arrive while a game is under way on
// `page`: the game is won, the worker's caches are the new one alone, and
// the next load is the changed page. Resolves to the new server.
async function updateDuringGame(page, app, server, secrets) {
  const home = `${server.origin}/`;
  const title = await page.evaluate(() => document.title, null);
  const index = path.join(app.dir, "index.html");
  const changed = `${title} (update)`;
  fs.writeFileSync(index, fs.readFileSync(index, "utf8").replace(`<title>${title}</title>`,
    `<title>${changed}</title>`));
  const release = app.cache.match(/^kodrell-(.*)-[0-9a-f]{16}$/)[1];
  rewriteWorker(app.dir, app.files, release);
  const cache = workerCache(app.dir);
  assert.notEqual(cache, app.cache, "the changed page gives the worker a new cache");
  // The last game's one Enter has started the next.
  await nextQuestion(page, 1);
  const updated = await staticServer(app.dir, server.port);
  try {
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()), null);
    await pageWaitFor(page, `the worker's caches to be only ${cache}`,
      (wanted) => caches.keys().then((keys) => keys.length === 1 && keys[0] === wanted), `${home} ${cache}`)
      .catch(async (error) => {
        error.message += `; the workers and caches: ${await page.evaluate(workersAndCaches, null)}`;
        throw error;
      });
    const won = await playHonestly(page, secrets[1]);
    assert.match(won.at(-3), wonBy(secrets[1]), "the game under way during the update");
    await endWithEnter(page);
    await page.reload();
    await appLoaded(page);
    assert.equal(await page.evaluate(() => document.title, null), changed, "the next load's page");
  } catch (error) {
    await updated.stop();
    throw error;
  }
  return updated;
}

export async function installedApp(secrets) {
  const app = appCopy();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "kodrell-profile-"));
  let server = await staticServer(app.dir);
  let chromium;
  try {
    chromium = await launchWithProfile(profile);
    const { page } = chromium;
    const home = `${server.origin}/`;
    await page.goto(home);
    await appLoaded(page);
    await pageWaitFor(page, "the worker active", () => navigator.serviceWorker.ready.then(() => true), null);
    await page.reload();
    await appLoaded(page);
    assert.equal(await page.evaluate(() => navigator.serviceWorker.controller?.scriptURL ?? null, null),
      `${home}sw.js`, "no worker controls the page after a reload");

    const cdp = await page.raw.context().newCDPSession(page.raw);
    const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
    assert.deepEqual(installabilityErrors, [], "installability errors");
    const manifest = await cdp.send("Page.getAppManifest");
    await cdp.detach();
    assert.deepEqual(manifest.errors, [], "the manifest's errors");
    const icons = await page.evaluate(loadIcons, JSON.parse(manifest.data).icons);
    assert.ok(icons.length >= 5, `icons: ${JSON.stringify(icons)}`);
    for (const icon of icons) {
      const [width, height] = icon.sizes === "any" ? [icon.width, icon.height] : icon.sizes.split("x").map(Number);
      assert.ok(icon.width > 0 && icon.width === width && icon.height === height,
        `icon ${icon.src} (${icon.sizes}) loaded at ${icon.width} x ${icon.height}`);
    }

    await playOffline(page, server, secrets[0]);
    server = await updateDuringGame(page, app, server, secrets);
    assert.deepEqual(chromium.problems, []);
  } finally {
    await chromium?.close();
    await server.stop();
    app.remove();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// Offline: with the server's process gone (nothing listens at its port), a
// reload opens the game from the worker's cache and an honest game is won,
// with nothing refused under the page's policy.
async function playOffline(page, server, secret) {
  await server.stop();
  assert.equal(await accepting(server.port), false, "the server still answers");
  await page.reload();
  await appLoaded(page);
  const lines = await playHonestly(page, secret);
  assert.match(lines.at(-3), wonBy(secret));
  await endWithEnter(page);
  assert.deepEqual(await page.evaluate(() => window.kodrell.blocked, null), [],
    "refused under the page's policy");
}

// Firefox and WebKit, in the tests' shared browser (engines.mjs): the app
// opened from the server, a worker in control after one reload, and with
// the server's process stopped a reload opens the game, and an honest game
// is won; then the update as in Chromium. The worker and its caches are
// removed at the end.
export async function offlineApp(browser, secrets) {
  const app = appCopy();
  let server = await staticServer(app.dir);
  const home = `${server.origin}/`;
  let page;
  try {
    page = await browser.open(home, { also: app.files.map((file) => home + file) });
    await appLoaded(page);
    await pageWaitFor(page, "the worker active", () => navigator.serviceWorker.getRegistration()
      .then((r) => r?.active?.state === "activated"), null);
    await page.reload();
    await appLoaded(page);
    assert.equal(await page.evaluate(() => navigator.serviceWorker.controller?.scriptURL ?? null, null),
      `${home}sw.js`, "no worker controls the page after a reload");
    await playOffline(page, server, secrets[0]);
    server = await updateDuringGame(page, app, server, secrets);
  } finally {
    await page?.evaluate(() => Promise.all([
      navigator.serviceWorker.getRegistrations().then((all) => Promise.all(all.map((r) => r.unregister()))),
      caches.keys().then((keys) => Promise.all(keys.map((key) => caches.delete(key)))),
    ]).then(() => true), null).catch(() => {});
    await page?.close();
    await server.stop();
    app.remove();
  }
}
