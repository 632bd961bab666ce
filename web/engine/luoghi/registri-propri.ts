// The records a replica file keeps of the frames it appended itself, made
// when someone reads them rather than at the append. A read's block and
// frame records serve only a rewrite and whoever inspects the read; making
// two records and a view for each of 10,000 copied frames was the largest
// share of the write step left after the copy itself.

import type { Blocco, Cornice, LetturaContenitore } from "../formato";

/** One append of our own: its blocks in order, and the pieces holding exactly their frames. */
interface Aggiunta {
  nuovi: readonly Blocco[];
  parti: readonly Uint8Array[];
}

const inAttesa = new WeakMap<LetturaContenitore, Aggiunta[]>();

/**
 * Adds the frames of an append to the read's records, as if pushed now: the
 * records, which are made now if they were not yet (from here on they are
 * the read's truth, as after an append read back), take the waiting frames
 * in order before anyone reads or replaces them.
 */
export function registraAggiunta(
  lettura: LetturaContenitore,
  nuovi: readonly Blocco[],
  parti: readonly Uint8Array[],
): void {
  let attesa = inAttesa.get(lettura);
  if (attesa === undefined) {
    const lista: Aggiunta[] = [];
    attesa = lista;
    let blocchi = lettura.blocchi;
    let cornici = lettura.cornici;
    const svuota = () => {
      for (const a of lista.splice(0)) registra(a, blocchi, cornici);
    };
    Object.defineProperty(lettura, "blocchi", {
      get: () => (svuota(), blocchi),
      set: (v: Blocco[]) => {
        svuota();
        blocchi = v;
      },
      enumerable: true,
      configurable: true,
    });
    Object.defineProperty(lettura, "cornici", {
      get: () => (svuota(), cornici),
      set: (v: Cornice[]) => {
        svuota();
        cornici = v;
      },
      enumerable: true,
      configurable: true,
    });
    inAttesa.set(lettura, lista);
  }
  attesa.push({ nuovi, parti });
}

function registra({ nuovi, parti }: Aggiunta, blocchi: Blocco[], cornici: Cornice[]): void {
  let i = 0;
  for (const parte of parti) {
    for (let p = 0; p < parte.length;) {
      const nome = nuovi[i++]!.nome;
      const inizioDati = p + 4 + lunghezzaIntestazione(parte, p);
      const fine = inizioDati + nuovi[i - 1]!.dati.length;
      blocchi.push({ nome, dati: parte.subarray(inizioDati, fine) });
      cornici.push({ nome, accettata: true, byte: parte.subarray(p, fine) });
      p = fine;
    }
  }
}

/** The big-endian length of the header of the frame at `p`. */
export function lunghezzaIntestazione(parte: Uint8Array, p: number): number {
  return ((parte[p]! << 24) | (parte[p + 1]! << 16) | (parte[p + 2]! << 8) | parte[p + 3]!) >>> 0;
}
