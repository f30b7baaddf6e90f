// The web app's service worker (doc/web.md): it keeps the page, its
// manifest and icons in a cache named after the release and a hash of those
// files (tools/worker.py writes both in), and answers from there, so that the
// app opens and plays with no network. A new release is a new worker: it
// fills its own cache, takes over at once, and removes the old caches. A
// page already open plays on (it needs nothing more); the next load is the
// new page.
"use strict";

// One origin may hold the app in several folders: a cache's name starts
// with its worker's scope, and only that scope's old caches are removed.
const SCOPE = self.registration.scope;
const CACHE = `${SCOPE} @CACHE@`;
const FILES = @FILES@;

self.addEventListener("install", (event) => {
  // cache: "reload": the files as the server has them now, not the HTTP cache's.
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((file) => new Request(file, { cache: "reload" }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith(`${SCOPE} `) && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The app's files from the cache, whatever the query (?reader=1, ?t=...);
// the page for the folder's address and its index.html alike; anything
// else from the network. A worker whose cache a newer release has just
// removed, or a cache that fails to answer, falls back on the network, and
// with no network on whatever cache still holds the file: an older copy
// of an icon is better than none.
self.addEventListener("fetch", (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== "GET" || url.origin !== self.location.origin) return;
  const scope = new URL(SCOPE);
  const page = url.pathname === scope.pathname || url.pathname === scope.pathname + "index.html";
  const key = page ? "./" : event.request;
  event.respondWith(caches.match(key, { cacheName: CACHE, ignoreSearch: true })
    .catch(() => undefined)
    .then((cached) => cached ?? fetch(event.request).catch((error) =>
      caches.match(key, { ignoreSearch: true }).then((stale) => stale ?? Promise.reject(error)))));
});
