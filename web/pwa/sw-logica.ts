// What the service worker does, as plain functions over the few browser
// objects it touches, so that every path can be exercised without a browser.
//
// The worker keeps one cache of the files of the interface. It never sees
// Bunch data: replicas live in folders, in browser storage or on Drive, and
// Drive requests go to another origin, which the worker leaves alone.

export const NOME_CACHE = "morvel-v1";

/** The parts of a request that decide how it is answered. */
export interface RichiestaVista {
  readonly url: string;
  readonly method: string;
  readonly mode: RequestMode;
}

/** One named cache, as much of it as the worker uses. */
export interface CacheVista<R> {
  match(richiesta: R | string): Promise<Response | undefined>;
  put(richiesta: R, risposta: Response): Promise<void>;
}

/** The worker's cache storage, as much of it as the worker uses. */
export interface MagazzinoVisto<R> {
  open(nome: string): Promise<CacheVista<R>>;
  keys(): Promise<string[]>;
  delete(nome: string): Promise<boolean>;
}

export interface AmbienteRisposta<R> {
  magazzino: MagazzinoVisto<R>;
  /** Asks the network. */
  rete(richiesta: R): Promise<Response>;
  /** Absolute URL of the root page, "./" beside the worker. */
  radice: string;
  /** Keeps the worker alive until the promise settles (the event's waitUntil). */
  attendi(lavoro: Promise<unknown>): void;
}

/** Only GET requests for the worker's own origin are answered by the worker. */
export function daGestire(richiesta: RichiestaVista, origine: string): boolean {
  if (richiesta.method !== "GET") return false;
  try {
    return new URL(richiesta.url).origin === origine;
  } catch {
    return false;
  }
}

/**
 * A whole, successful answer. A partial answer (206) cannot be stored, and
 * an error page must not replace a good copy that is already stored.
 */
function daConservare(risposta: Response): boolean {
  return risposta.status === 200;
}

/**
 * Network first: a good answer is returned and a copy goes to the cache.
 * When the network fails, the stored copy of the request answers; a page
 * navigation that was never stored gets the stored root page, so that the
 * interface still opens offline. Any other request (a script, a style
 * sheet, a font) that is not stored fails as the network failed: giving it
 * the root page would hand HTML to the script loader in place of code.
 */
export async function rispondi<R extends RichiestaVista>(
  richiesta: R,
  ambiente: AmbienteRisposta<R>,
): Promise<Response> {
  let risposta: Response;
  try {
    risposta = await ambiente.rete(richiesta);
  } catch (errore) {
    const cache = await ambiente.magazzino.open(NOME_CACHE);
    const copia = await cache.match(richiesta);
    if (copia !== undefined) return copia;
    if (richiesta.mode === "navigate") {
      const radice = await cache.match(ambiente.radice);
      if (radice !== undefined) return radice;
    }
    throw errore;
  }
  if (daConservare(risposta)) {
    const copia = risposta.clone();
    ambiente.attendi(
      ambiente.magazzino
        .open(NOME_CACHE)
        .then((cache) => cache.put(richiesta, copia))
        // A full or unavailable cache costs the offline copy, never the answer.
        .catch(() => undefined),
    );
  }
  return risposta;
}

/**
 * On activation: drop the caches of earlier versions, then take control of
 * the pages already open, so that they too get offline copies.
 */
export async function attiva<R>(
  magazzino: MagazzinoVisto<R>,
  prendiControllo: () => Promise<void>,
): Promise<void> {
  const nomi = await magazzino.keys();
  await Promise.all(nomi.filter((n) => n !== NOME_CACHE).map((n) => magazzino.delete(n)));
  await prendiControllo();
}
