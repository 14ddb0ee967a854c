// The page's service worker: keeps the app (the page, its program and its
// icons) and every content pack it has fetched, so the installed page starts
// and opens its books without a network. It only answers the page's own
// requests from this origin; it sends nothing anywhere.
//
// The network comes first, so a new build is seen as soon as it is served;
// when there is none, the copy kept last answers.
const CACHE = 'arbook-v1';  // packs.js keeps packs in it too
const APP = ['./', 'play.html', 'index.html', 'camera.js', 'packs.js', 'arbook.js', 'arbook.wasm', 'arbook.worker.js',
             'manifest.webmanifest', 'icon-192.png', 'icon-512.png', 'packs/index.json', 'packs/shell.pack'];

self.addEventListener('install', event => {
  event.waitUntil(caches.open(CACHE).then(c => c.addAll(APP)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => {
  event.waitUntil(caches.keys()
                      .then(keys => Promise.all(keys.filter(k => k !== CACHE).map(k => caches.delete(k))))
                      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    try {
      const response = await fetch(request);
      // Kept as it arrives: the page reads the same bytes meanwhile (its
      // loading bar follows them).
      if (response.ok) event.waitUntil(cache.put(request, response.clone()));
      return response;
    } catch (e) {
      const kept = await cache.match(request, { ignoreSearch: request.mode === 'navigate' });
      if (kept) return kept;
      throw e;
    }
  })());
});
