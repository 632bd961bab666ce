// Key derivation off the page's thread. Argon2id at the default parameters
// holds a thread for the better part of a second; on the page that would
// freeze the interface, so the page derives in a dedicated worker that runs
// the very same function. Where there is no worker (Node, or a worker that
// cannot start) the derivation runs in place, with the same result.

import { segnaFase } from "../base";
import { controllaParametriKdf, derivaChiave } from "./primitivi";

/** What the page asks the worker. */
export interface RichiestaDerivazione {
  id: number;
  password: string;
  sale: Uint8Array;
  ops: number;
  mem: number;
}

/**
 * What the worker answers: the key (transferred, not copied) with the
 * milliseconds the derivation itself took there, or an error text.
 */
export type RispostaDerivazione =
  { id: number; chiave: Uint8Array; ms: number } | { id: number; errore: string };

interface InAttesa {
  risolvi: (chiave: Uint8Array) => void;
  rifiuta: (e: Error) => void;
  richiesta: RichiestaDerivazione;
  /** A derivation made only to warm the worker: nobody waits for its key. */
  scalda?: true;
}

// A worker that has derived holds its Argon2id heap (the memory the
// parameters ask for, 128 MiB at the defaults) for as long as it lives: a
// wasm memory grows and never shrinks. So it is closed a few seconds after
// its last answer and, while the device knows
// a Bunch, a fresh one is started in its place that has the library loaded
// but has not derived: an unlock later on pays the derivation alone, and the heap it
// grows goes with it. The fresh worker is kept for good while the device
// knows a Bunch (see `tieniDerivazionePronta`): every later unlock would
// otherwise pay a new worker and a second load of the library on top of the
// derivation. With no Bunch known, an idle worker that has not derived
// closes after a short time.
const ATTESA_CHIUSURA_MS = 30_000;

let lavoratore: Worker | null = null;
let senzaLavoratore = typeof Worker === "undefined";
let prossimoId = 1;
const inAttesa = new Map<number, InAttesa>();
let timerChiusura: ReturnType<typeof setTimeout> | undefined;
let tenutaPronta = false;
// Whether the worker has been sent a derivation: from then on it holds the
// heap that derivation grew.
let haDerivato = false;
// While an unlock asks for its password the worker is kept warm (see
// `preparaDerivazione`): how many askings are open, the memory its heap
// has been grown to, and whether a real derivation came since they began.
let preparazioni = 0;
let memoriaScaldata = 0;
let derivatoPreparato = false;

/**
 * The mark left in the page's performance timeline when a derived key (not
 * a warming one) reaches the page, with the time the derivation itself took
 * in the worker as its detail (`derivazioneMs`): the benchmark of the real
 * application splits an unlock there into the derivation and the work it
 * adds. A new mark replaces the last, so the timeline never grows.
 */
export const SEGNO_CHIAVE = "morvel:sblocco:chiave";

function chiudiLavoratore(): void {
  lavoratore?.terminate();
  lavoratore = null;
  haDerivato = false;
  memoriaScaldata = 0;
}

// A worker that fails to start (a policy that forbids it, a missing file)
// leaves the page deriving in place: slower to the eye, never wrong.
function ripiegaInPagina(): void {
  senzaLavoratore = true;
  chiudiLavoratore();
  // A warming derivation is dropped: in place it would only hold the page.
  const richieste = [...inAttesa.values()].filter((r) => r.scalda !== true);
  inAttesa.clear();
  for (const r of richieste) {
    const { password, sale, ops, mem } = r.richiesta;
    try {
      r.risolvi(derivaChiave(password, sale, ops, mem));
    } catch (e) {
      r.rifiuta(e instanceof Error ? e : new Error(String(e)));
    }
  }
}

function lavoratoreAttivo(): Worker | null {
  if (senzaLavoratore) return null;
  if (lavoratore) return lavoratore;
  try {
    lavoratore = new Worker(new URL("./derivazione.worker.ts", import.meta.url), {
      type: "module",
    });
  } catch {
    senzaLavoratore = true;
    return null;
  }
  lavoratore.addEventListener("message", (ev: MessageEvent<RispostaDerivazione>) => {
    const r = ev.data;
    const attesa = inAttesa.get(r.id);
    if (!attesa) return;
    inAttesa.delete(r.id);
    if (attesa.scalda !== true) {
      segnaFase(SEGNO_CHIAVE, { derivazioneMs: "ms" in r ? r.ms : null });
    }
    if ("chiave" in r) attesa.risolvi(r.chiave);
    else attesa.rifiuta(new Error(r.errore));
    // Kept warm, and its heap with it, while an unlock asks for its password.
    if (preparazioni > 0) return;
    if (inAttesa.size === 0 && haDerivato) pianificaSostituzione();
    else pianificaChiusura();
  });
  lavoratore.addEventListener("error", ripiegaInPagina);
  return lavoratore;
}

// A worker that has derived is replaced only after a few quiet seconds: a
// key usually opens a Bunch at once, and loading the library again then
// would compete with the opening; a derivation that follows soon (another
// salt group, a mistyped password tried again) still finds the library
// loaded.
const ATTESA_SOSTITUZIONE_MS = 5_000;
let timerSostituzione: ReturnType<typeof setTimeout> | undefined;

function pianificaSostituzione(): void {
  clearTimeout(timerChiusura);
  clearTimeout(timerSostituzione);
  timerSostituzione = setTimeout(sostituisciLavoratore, ATTESA_SOSTITUZIONE_MS);
}

// Closes a worker that has derived, with the heap it grew, and while the
// device knows a Bunch starts a fresh one, so that the library is loaded
// again before it is next needed.
function sostituisciLavoratore(): void {
  chiudiLavoratore();
  if (tenutaPronta) lavoratoreAttivo();
}

function pianificaChiusura(): void {
  clearTimeout(timerChiusura);
  if (inAttesa.size > 0 || tenutaPronta || preparazioni > 0) return;
  timerChiusura = setTimeout(chiudiLavoratore, ATTESA_CHIUSURA_MS);
}

/**
 * Keeps the derivation worker started, its library loaded, for as long as
 * `si` holds (the page calls it with whether the device knows a Bunch), so
 * that an unlock costs the derivation alone. Given false, the worker goes
 * back to closing after a short idle time. Harmless where there is no worker.
 */
export function tieniDerivazionePronta(si: boolean): void {
  if (si === tenutaPronta) return;
  tenutaPronta = si;
  if (si) {
    clearTimeout(timerChiusura);
    lavoratoreAttivo();
  } else if (lavoratore) {
    pianificaChiusura();
  }
}

/**
 * Readies the worker for an unlock while its password is asked for: the
 * library loaded and, given the memory of the derivation to come, the heap
 * grown to it by a one-pass derivation whose key is dropped (a fresh worker
 * otherwise pays for growing it, and for the first run of the code, inside
 * the unlock). Answers the function to call once the asking ends, telling
 * whether the Bunch was opened: the worker that derived is then replaced
 * after the usual quiet seconds; without an unlock it is replaced at once,
 * so that the memory it took is given back. Harmless where there is no
 * worker, or with a memory the derivation would refuse.
 */
export function preparaDerivazione(mem: number | null): (aperto: boolean) => void {
  const w = lavoratoreAttivo();
  if (!w) return () => undefined;
  if (preparazioni === 0) derivatoPreparato = false;
  preparazioni++;
  clearTimeout(timerChiusura);
  clearTimeout(timerSostituzione);
  if (mem !== null && mem > memoriaScaldata) {
    const sale = new Uint8Array(16);
    try {
      controllaParametriKdf(sale, 1, mem);
      const richiesta: RichiestaDerivazione = { id: prossimoId++, password: "", sale, ops: 1, mem };
      inAttesa.set(richiesta.id, {
        risolvi: (chiave) => chiave.fill(0),
        rifiuta: () => undefined,
        richiesta,
        scalda: true,
      });
      memoriaScaldata = mem;
      haDerivato = true;
      w.postMessage(richiesta);
    } catch {
      // Parameters no header may carry: nothing worth warming for.
    }
  }
  let fatto = false;
  return (aperto) => {
    if (fatto) return;
    fatto = true;
    preparazioni--;
    if (preparazioni > 0) return;
    const daAspettare = [...inAttesa.values()].some((r) => r.scalda !== true);
    if (daAspettare) return; // the last answer schedules the replacement
    if (aperto && derivatoPreparato) pianificaSostituzione();
    else if (lavoratore !== null && haDerivato) {
      // Nobody waits for a warming still running: it goes with its worker.
      inAttesa.clear();
      sostituisciLavoratore();
    } else pianificaChiusura();
  };
}

/**
 * `derivaChiave` without freezing the page: the same checks and errors
 * (thrown before anything is sent), the same 32-byte key, owned and wiped
 * by the caller.
 */
export async function derivaChiaveAsincrona(
  password: string,
  sale: Uint8Array,
  ops: number,
  mem: number,
): Promise<Uint8Array> {
  controllaParametriKdf(sale, ops, mem);
  clearTimeout(timerSostituzione);
  const w = lavoratoreAttivo();
  if (!w) return derivaChiave(password, sale, ops, mem);
  clearTimeout(timerChiusura);
  if (preparazioni > 0) derivatoPreparato = true;
  const richiesta: RichiestaDerivazione = { id: prossimoId++, password, sale, ops, mem };
  return new Promise<Uint8Array>((risolvi, rifiuta) => {
    inAttesa.set(richiesta.id, { risolvi, rifiuta, richiesta });
    haDerivato = true;
    w.postMessage(richiesta);
  });
}

/** The worker's side of one request; kept here so that it can be tested in Node. */
export function eseguiDerivazione(r: RichiestaDerivazione): RispostaDerivazione {
  try {
    const inizio = performance.now();
    const chiave = derivaChiave(r.password, r.sale, r.ops, r.mem);
    return { id: r.id, chiave, ms: performance.now() - inizio };
  } catch (e) {
    return { id: r.id, errore: e instanceof Error ? e.message : String(e) };
  }
}
