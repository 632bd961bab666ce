// The service worker of the browser edition, built on its own into "sw.js"
// beside the page. It takes over at once when installed, keeps one cache of
// the interface's files, and answers from it when the network is gone.

import { attiva, daGestire, rispondi } from "./sw-logica";

declare const self: ServiceWorkerGlobalScope;

self.addEventListener("install", (evento) => {
  evento.waitUntil(self.skipWaiting());
});

self.addEventListener("activate", (evento) => {
  evento.waitUntil(attiva(self.caches, () => self.clients.claim()));
});

self.addEventListener("fetch", (evento) => {
  if (!daGestire(evento.request, self.location.origin)) return;
  evento.respondWith(
    rispondi<Request>(evento.request, {
      magazzino: self.caches,
      rete: (richiesta) => fetch(richiesta),
      radice: new URL("./", self.location.href).href,
      attendi: (lavoro) => evento.waitUntil(lavoro),
    }),
  );
});
