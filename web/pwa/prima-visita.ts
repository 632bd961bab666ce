// The first visit's own files. The service worker stores what passes through
// it, but the page that registered it loaded before it took control: without
// this, the root page and its bundle would reach the cache only on a second
// load, and a person who visited once could not start the app offline.

import { NOME_CACHE } from "./sw-logica";

/**
 * The addresses to store after the first registration: the root page, then
 * every file of this origin the page has loaded (scripts, style sheets,
 * fonts, WebAssembly), once each, without their fragments. The worker's own
 * script is the browser's business, and other origins are never stored.
 */
export function indirizziPrimaVisita(
  caricati: readonly string[],
  origine: string,
  radice: string,
): string[] {
  const visti = new Set<string>([radice]);
  for (const indirizzo of caricati) {
    let u: URL;
    try {
      u = new URL(indirizzo);
    } catch {
      continue;
    }
    if (u.origin !== origine || u.pathname.endsWith("/sw.js")) continue;
    u.hash = "";
    visti.add(u.href);
  }
  return [...visti];
}

/**
 * Once the worker is ready, stores the files this page loaded before it,
 * each on its own: one that fails (gone from the server, a full cache) costs
 * only its offline copy. Copies already stored are kept as they are.
 */
export async function conservaPrimaVisita(): Promise<void> {
  try {
    await navigator.serviceWorker.ready;
    const radice = new URL("./", location.href).href;
    const caricati = performance.getEntriesByType("resource").map((r) => r.name);
    const cache = await caches.open(NOME_CACHE);
    await Promise.all(
      indirizziPrimaVisita(caricati, location.origin, radice)
        .map(async (indirizzo) => {
          if ((await cache.match(indirizzo)) !== undefined) return;
          await cache.add(indirizzo);
        })
        .map((p) => p.catch(() => undefined)),
    );
  } catch {
    // Without a cache the page still works; it only cannot start offline.
  }
}
