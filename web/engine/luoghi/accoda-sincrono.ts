// Appends to a file of the private storage through a sync access handle,
// in a dedicated worker. A writable stream that keeps the existing data
// works on a copy of the whole file and moves it over the original when it
// closes, so each append costs in proportion to the file (hundreds of
// milliseconds at 10 MB); a sync access handle writes in place, but exists
// only in a dedicated worker. Where there is no worker, or the worker or
// the handle is missing, the answer is null and the caller appends its
// own way.

import type { ManigliaFile } from "./maniglie-browser";

/** The part of a sync access handle an append uses. */
export interface ManicoSincrono {
  getSize(): number;
  truncate(dimensione: number): void;
  write(dati: Uint8Array, opzioni: { at: number }): number;
  flush(): void;
  close(): void;
}

/** What the page asks the worker. */
export interface RichiestaAccoda {
  id: number;
  h: ManigliaFile;
  posizione: number;
  dati: Uint8Array;
  lunghezzaVista: number;
}

/** What the worker answers: whether it appended, that it cannot, or an error text. */
export type RispostaAccoda =
  | { id: number; scritto: boolean }
  | { id: number; nonDisponibile: true }
  | { id: number; errore: string };

/**
 * The append on an open handle: only at the end of a file of the length
 * the caller saw. A write that fails or stops short is cut back, so the
 * file is left as it was.
 */
export function accodaSuManico(
  a: ManicoSincrono,
  posizione: number,
  dati: Uint8Array,
  lunghezzaVista: number,
): boolean {
  const dimensione = a.getSize();
  if (dimensione !== lunghezzaVista || posizione !== dimensione) return false;
  try {
    const scritti = a.write(dati, { at: posizione });
    if (scritti !== dati.length) throw new Error("spazio esaurito");
    a.flush();
  } catch (e) {
    try {
      a.truncate(dimensione);
      a.flush();
    } catch {
      // The original error says what went wrong; the file's own check
      // finds a torn tail on the next read.
    }
    throw e;
  }
  return true;
}

type ConManico = ManigliaFile & { createSyncAccessHandle?: () => Promise<ManicoSincrono> };

/** The worker's side: opens the handle, appends, always closes it. */
export async function eseguiAccoda(r: RichiestaAccoda): Promise<RispostaAccoda> {
  const h = r.h as ConManico;
  if (typeof h.createSyncAccessHandle !== "function") return { id: r.id, nonDisponibile: true };
  try {
    const a = await h.createSyncAccessHandle();
    try {
      return { id: r.id, scritto: accodaSuManico(a, r.posizione, r.dati, r.lunghezzaVista) };
    } finally {
      a.close();
    }
  } catch (e) {
    const nome = (e as { name?: unknown } | null)?.name;
    const testo = e instanceof Error ? e.message : String(e);
    return {
      id: r.id,
      errore: typeof nome === "string" && nome !== "Error" ? `${nome}: ${testo}` : testo,
    };
  }
}

// Kept a little after the last append: a save's appends come in bursts.
const ATTESA_CHIUSURA_MS = 10_000;

let lavoratore: Worker | null = null;
let senzaLavoratore = typeof Worker === "undefined";
let prossimoId = 1;
const inAttesa = new Map<number, (r: RispostaAccoda | null) => void>();
let timerChiusura: ReturnType<typeof setTimeout> | undefined;

function chiudi(): void {
  lavoratore?.terminate();
  lavoratore = null;
}

// A worker that fails to start (a policy, a file missing from the cache)
// answers null for everything waiting: those appends go the other way.
function ripiega(): void {
  senzaLavoratore = true;
  chiudi();
  const attese = [...inAttesa.values()];
  inAttesa.clear();
  for (const risolvi of attese) risolvi(null);
}

function lavoratoreAttivo(): Worker | null {
  if (senzaLavoratore) return null;
  if (lavoratore) return lavoratore;
  try {
    lavoratore = new Worker(new URL("./accoda-sincrono.worker.ts", import.meta.url), {
      type: "module",
    });
  } catch {
    senzaLavoratore = true;
    return null;
  }
  lavoratore.addEventListener("message", (ev: MessageEvent<RispostaAccoda>) => {
    const risolvi = inAttesa.get(ev.data.id);
    if (!risolvi) return;
    inAttesa.delete(ev.data.id);
    risolvi(ev.data);
    if (inAttesa.size === 0) timerChiusura = setTimeout(chiudi, ATTESA_CHIUSURA_MS);
  });
  lavoratore.addEventListener("error", ripiega);
  return lavoratore;
}

/**
 * Appends `dati` at `posizione` in the worker: true when written, false
 * when the file is not the length the caller saw, null when this page
 * cannot append this way. A failed write throws, the file left as it was.
 */
export async function accodaInLavoratore(
  h: ManigliaFile,
  posizione: number,
  dati: Uint8Array,
  lunghezzaVista: number,
): Promise<boolean | null> {
  const w = lavoratoreAttivo();
  if (!w) return null;
  clearTimeout(timerChiusura);
  const richiesta: RichiestaAccoda = { id: prossimoId++, h, posizione, dati, lunghezzaVista };
  const risposta = await new Promise<RispostaAccoda | null>((risolvi) => {
    inAttesa.set(richiesta.id, risolvi);
    try {
      w.postMessage(richiesta);
    } catch {
      // A handle that does not clone (not the browser's own) cannot go there.
      inAttesa.delete(richiesta.id);
      risolvi(null);
    }
  });
  if (risposta === null || "nonDisponibile" in risposta) return null;
  if ("errore" in risposta) throw new Error(risposta.errore);
  return risposta.scritto;
}
