// A small pool of workers that open many nested values in parallel. The
// page has one thread and the device several cores: the list of a large
// Bunch opens every login's header while the Bunch opens, and spread over a
// few workers that cipher work leaves the page's thread. The pool lives for
// one batch: started while the password's key is derived (the library loads
// meanwhile), ended once the batch is answered, so no worker outlives it
// with a heap that held keys or plaintexts. Where there is no worker (Node)
// there is no pool, and the caller opens the values itself.

import {
  impacchettaVoci,
  spacchetta,
  type RichiestaAnnidati,
  type RispostaAnnidati,
  type RispostaMancata,
  type VoceAnnidata,
} from "./decifra-annidati";

/** The pool's one use; `chiudi` may be called at any time and more than once. */
export interface Decifratori {
  /**
   * The plaintexts of `voci` as UTF-8 text, in order (null where one did not
   * open). Each worker gets its own copy of `chiavi`, wiped there after use;
   * the caller's stay the caller's. Fails when a worker fails or the pool
   * was ended: the caller then opens the values itself.
   */
  decifraAnnidati(
    chiavi: readonly Uint8Array[],
    voci: readonly VoceAnnidata[],
  ): Promise<(string | null)[]>;
  chiudi(): void;
}

// Three workers beside the page and the derivation's own: more would
// compete with the page for a common laptop's cores.
const MASSIMO = 3;

function quantiLavoratori(): number {
  const nuclei = typeof navigator === "undefined" ? 2 : (navigator.hardwareConcurrency ?? 2);
  return Math.max(1, Math.min(MASSIMO, nuclei - 1));
}

/** Starts the pool, or gives null where workers cannot start. */
export function avviaDecifratori(quanti = quantiLavoratori()): Decifratori | null {
  if (typeof Worker === "undefined") return null;
  const lavoratori: Worker[] = [];
  try {
    for (let i = 0; i < quanti; i++) {
      lavoratori.push(
        new Worker(new URL("./decifra-annidati.worker.ts", import.meta.url), { type: "module" }),
      );
    }
  } catch {
    for (const w of lavoratori) w.terminate();
    return null;
  }
  let chiuso = false;
  const rifiuti = new Set<(e: Error) => void>();
  const chiudi = (): void => {
    if (chiuso) return;
    chiuso = true;
    for (const w of lavoratori) w.terminate();
    for (const rifiuta of [...rifiuti]) rifiuta(new Error("Decifratori chiusi."));
  };
  const chiedi = (w: Worker, richiesta: RichiestaAnnidati): Promise<(string | null)[]> =>
    new Promise((risolvi, rifiuta) => {
      const fine = (): void => {
        rifiuti.delete(rifiuta);
        w.removeEventListener("message", risposta);
        w.removeEventListener("error", errore);
      };
      const risposta = (ev: MessageEvent<RispostaAnnidati | RispostaMancata>): void => {
        if (ev.data.id !== richiesta.id) return;
        fine();
        if ("errore" in ev.data) rifiuta(new Error("Libreria non caricata nel lavoratore."));
        else risolvi(spacchetta(ev.data.testi));
      };
      const errore = (): void => {
        fine();
        rifiuta(new Error("Lavoratore non avviato."));
      };
      rifiuti.add(rifiuta);
      w.addEventListener("message", risposta);
      w.addEventListener("error", errore);
      // The copies of the keys are moved, not cloned: none stays on the page.
      w.postMessage(
        richiesta,
        richiesta.chiavi.map((k) => k.buffer),
      );
    });
  return {
    async decifraAnnidati(chiavi, voci) {
      if (chiuso) throw new Error("Decifratori chiusi.");
      const parte = Math.ceil(voci.length / lavoratori.length);
      const parti = lavoratori.map((w, i) =>
        chiedi(w, {
          id: i,
          chiavi: chiavi.map((k) => k.slice()),
          voci: impacchettaVoci(voci.slice(i * parte, (i + 1) * parte)),
        }),
      );
      return (await Promise.all(parti)).flat();
    },
    chiudi,
  };
}
