// The page as a web app (doc/web.md): make web's app folder (index.html,
// its manifest, icons and service worker) in a folder of a site (FOLDER,
// not its root, as a host may put it), served by Python's plain static
// server on 127.0.0.1, where a service worker may run.
//
// In Chromium with a profile on disk (an incognito one cannot install):
// first the app's index.html opened from disk, which links nothing of the
// app and registers no worker; then from the server: no installability
// error (DevTools' Page.getInstallabilityErrors), the manifest without
// error, its scope and start URL the app's own folder (and its index), and
// every icon it names, and the Apple touch icon, loaded at its size and
// declared for the purpose it is drawn for (a full square "maskable", a
// rounded plate "any"); a worker controls the page after one reload; with
// the server's process stopped, a reload opens the game and an honest
// game is won. Then an update: a changed page (and so a new worker) served
// at the same address while a game is under way; the game plays on to its
// win, the worker's old cache is removed, and the next load is the new
// page. Last, offline with only an older release's cache left, a reload
// still opens the game.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { accepting, launchWithProfile } from "./engines.mjs";
import { endWithEnter, nextQuestion, playHonestly, wonBy } from "./scenarios.mjs";
import { STARTUP_MS, appCopy, rewriteWorker, staticServer, until, workerCache } from "./site.mjs";

// Where the app sits on the test's site: a scope or start URL that names
// the site's root, or any page but the folder's own, differs from it.
const FOLDER = "games/kodrell";

// Waits until `fn(arg)`, run in the page, gives something other than
// false; returns it.
function pageWaitFor(page, what, fn, arg) {
  return until(async () => {
    const value = await page.evaluate(fn, arg);
    return value === false ? false : { value };
  }, what, STARTUP_MS).then((found) => found.value);
}

// Runs in the page: each icon of the manifest (its `icons`, as the browser
// resolves them against `manifestUrl`) and the Apple touch icon, loaded as
// an image: {src, sizes, purpose (null for the touch icon), width, height,
// square (whether its corner is drawn: a full square, not a rounded plate)}.
async function loadIcons([manifestIcons, manifestUrl]) {
  const touch = document.querySelector("link[rel=apple-touch-icon]");
  const icons = [...manifestIcons.map((icon) => ({ ...icon, src: new URL(icon.src, manifestUrl).href })),
    { src: touch?.getAttribute("href"), sizes: "180x180", purpose: null }];
  return Promise.all(icons.map(async ({ src, sizes, purpose }) => {
    const image = new Image();
    image.src = new URL(src, document.baseURI).href;
    try {
      await image.decode();
    } catch {
      return { src, sizes, purpose, width: 0, height: 0, square: null };
    }
    const canvas = document.createElement("canvas");
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    const square = context.getImageData(0, 0, 1, 1).data[3] === 255;
    return { src, sizes, purpose, width: image.naturalWidth, height: image.naturalHeight, square };
  }));
}

// The purposes an icon is declared for, as a browser reads them ("any"
// where none is given), and the one it is drawn for: a maskable icon fills
// its square to the corners, which a system crops to its own shape; any
// other is drawn on a rounded plate, shown as it is.
function checkPurposes(icons) {
  for (const icon of icons.filter((i) => i.purpose !== null)) {
    const declared = (icon.purpose ?? "any").trim().split(/\s+/).sort();
    const drawn = icon.square ? "maskable" : "any";
    assert.deepEqual(declared, [drawn],
      `icon ${icon.src} declared for ${JSON.stringify(icon.purpose)}, drawn ${icon.square ? "as a full square" : "on a plate"}`);
  }
}

// Runs in the page before its own scripts: keeps, in
// window.kodrellRegistered, the address of every service worker the page
// asks to register.
function watchRegistrations() {
  window.kodrellRegistered = [];
  const container = window.ServiceWorkerContainer?.prototype;
  if (!container) return;
  const register = container.register;
  container.register = function (url, ...rest) {
    window.kodrellRegistered.push(String(url));
    return register.call(this, url, ...rest);
  };
}

// Runs in the page once it has loaded (its worker is registered at its
// load): what of the web app it holds, as "what address", or false before
// then: its links to a manifest and icons (but the empty data: icon), and
// the workers it asked to register (where watchRegistrations ran).
function appParts() {
  if (document.readyState !== "complete") return false;
  const links = [...document.querySelectorAll("link[rel~=manifest], link[rel~=icon], link[rel=apple-touch-icon]")]
    .filter((link) => link.getAttribute("href") !== "data:,")
    .map((link) => `${link.rel} ${link.getAttribute("href")}`);
  return [...links, ...(window.kodrellRegistered ?? []).map((url) => `service worker ${url}`)];
}

// The app's index.html opened from disk, its files beside it: the game
// plays, and nothing of the app is linked or registered. `open(url)`
// resolves to the page.
async function nothingOfTheAppFromDisk(open, app) {
  const page = await open(pathToFileURL(path.join(app.dir, "index.html")).href);
  await nextQuestion(page, 1);
  assert.deepEqual(await pageWaitFor(page, "the page loaded", appParts, null), [],
    "what of the web app the page from disk holds");
  return page;
}

// Runs in the page: its registration's workers (their states) and the
// caches, as text for a failure.
async function workersAndCaches() {
  const r = await navigator.serviceWorker.getRegistration();
  const workers = ["installing", "waiting", "active"].map((role) => `${role} ${r?.[role]?.state ?? "none"}`);
  return `${workers.join(", ")}; caches ${JSON.stringify(await caches.keys())}`;
}

// A load of the app's page is complete once its game asks the first
// question and the browser has loaded the icons it links (where they are
// to be waited for: ENGINES' iconLoads). The next navigation would cancel
// icon loads still under way, which Firefox reports as the page's error
// where its worker was answering them.
async function appLoaded(page) {
  await nextQuestion(page, 1);
  await page.iconsLoaded();
}

// An update: a changed page of the app in `app` and its new worker, at the
// same address as `server` (stopped), arrive while a game is under way on
// `page`: the game is won, the worker's caches are the new one alone, and
// the next load is the changed page. Resolves to the new server.
async function updateDuringGame(page, app, server, secrets) {
  const home = `${server.origin}/${FOLDER}/`;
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
  const updated = await staticServer(app.root, server.port);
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
  const app = appCopy(FOLDER);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "kodrell-profile-"));
  let server = await staticServer(app.root);
  let chromium;
  try {
    chromium = await launchWithProfile(profile);
    const page = await nothingOfTheAppFromDisk((url) => chromium.open(url, { init: watchRegistrations }), app);
    const home = `${server.origin}/${FOLDER}/`;
    await page.goto(home);
    await appLoaded(page);
    await pageWaitFor(page, "the worker active", () => navigator.serviceWorker.ready.then(() => true), null);
    await page.reload();
    await appLoaded(page);
    assert.equal(await page.evaluate(() => navigator.serviceWorker.controller?.scriptURL ?? null, null),
      `${home}sw.js`, "no worker controls the page after a reload");

    const { installabilityErrors } = await page.devtools("Page.getInstallabilityErrors");
    assert.deepEqual(installabilityErrors, [], "installability errors");
    const manifest = await page.devtools("Page.getAppManifest");
    assert.deepEqual(manifest.errors, [], "the manifest's errors");
    // As the browser resolved them: the folder, and its page (the folder's
    // address or its index.html) to start at.
    assert.equal(manifest.manifest.scope, home, "the manifest's scope");
    assert.ok([home, `${home}index.html`].includes(manifest.manifest.startUrl),
      `the manifest's start URL ${manifest.manifest.startUrl}, not the folder's index ${home}`);
    const icons = await page.evaluate(loadIcons, [JSON.parse(manifest.data).icons, manifest.url]);
    assert.ok(icons.length >= 5, `icons: ${JSON.stringify(icons)}`);
    for (const icon of icons) {
      const [width, height] = icon.sizes === "any" ? [icon.width, icon.height] : icon.sizes.split("x").map(Number);
      assert.ok(icon.width > 0 && icon.width === width && icon.height === height,
        `icon ${icon.src} (${icon.sizes}) loaded at ${icon.width} x ${icon.height}`);
    }
    checkPurposes(icons);

    await playOffline(page, server, secrets[0]);
    server = await updateDuringGame(page, app, server, secrets);
    await openFromAnOlderCache(page, server);
    assert.deepEqual(chromium.problems, []);
  } finally {
    await chromium?.close();
    await server.stop();
    app.remove();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// Runs in the page: the worker's one cache (its scope, a blank, its
// release and hash) moved to a cache named as an older release's would
// be; resolves to the caches' names.
async function onlyAnOlderCache() {
  const [name, ...others] = await caches.keys();
  if (!name || others.length > 0) return [name, ...others];
  const older = name.replace(/kodrell-[^ ]*$/, "kodrell-0.0.0-0000000000000000");
  const [from, to] = await Promise.all([caches.open(name), caches.open(older)]);
  for (const request of await from.keys()) await to.put(request, await from.match(request));
  await caches.delete(name);
  return caches.keys();
}

// Offline with only an older release's cache (the worker's own gone, as a
// browser may evict it): with the server's process stopped, a reload still
// opens the game, from whatever cache holds it.
async function openFromAnOlderCache(page, server) {
  await server.stop();
  const left = await page.evaluate(onlyAnOlderCache, null);
  assert.ok(left.length === 1 && left[0].endsWith(" kodrell-0.0.0-0000000000000000"), `the caches: ${left}`);
  await page.reload();
  await appLoaded(page);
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

// Firefox and WebKit, in the tests' shared browser (engines.mjs): the app's
// index.html from disk, with nothing of the app (the workers it asks to
// register seen where the driver runs a script first: Firefox); the app
// opened from the server, a worker in control after one reload, and with
// the server's process stopped a reload opens the game, and an honest game
// is won; then the update and the older release's cache as in Chromium.
// The worker and its caches are removed at the end.
export async function offlineApp(browser, secrets) {
  const app = appCopy(FOLDER);
  let server = await staticServer(app.root);
  const home = `${server.origin}/${FOLDER}/`;
  let page;
  try {
    page = await nothingOfTheAppFromDisk((url) => browser.open(url,
      browser.can.preloads ? { init: watchRegistrations } : {}), app);
    await page.close();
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
    await openFromAnOlderCache(page, server);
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
