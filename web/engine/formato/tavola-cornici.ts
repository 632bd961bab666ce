// The frames a container read found, kept as columns of numbers over the
// file's bytes rather than as objects: a read of 10,000 blocks used to leave
// a block record, a frame record and two views of the file behind for each,
// and most of its time went to making and collecting them. The records are
// made only when someone asks for them; whoever only needs the first bytes
// of each name gets them from the columns.

import type { Blocco } from "./percorsi";

/** One frame as it stands in the file, accepted or not. */
export interface Cornice {
  /** The header's `n` when it is a text, else null. */
  nome: string | null;
  accettata: boolean;
  /** The frame's exact bytes (length, header, data). */
  byte: Uint8Array;
}

/** Offsets as 32-bit numbers would not hold files of 4 GiB and more. */
type Colonna = Float64Array;

function cresciuta(c: Colonna, n: number): Colonna {
  if (n < c.length) return c;
  const nuova = new Float64Array(2 * c.length);
  nuova.set(c);
  return nuova;
}

export class TavolaCornici {
  // Off the collected heap: a collection does not copy them as they grow.
  private inizi: Colonna = new Float64Array(64);
  private inizioDati: Colonna = new Float64Array(64);
  private fini: Colonna = new Float64Array(64);
  private readonly nomi: (string | null)[] = [];
  private readonly accettate: boolean[] = [];
  /** How many frames were accepted as blocks. */
  accettati = 0;

  constructor(private readonly dati: Uint8Array) {}

  /** A frame from `inizio` to `fine` whose data begin at `inizioDati`. */
  aggiungi(
    inizio: number,
    inizioDati: number,
    fine: number,
    nome: string | null,
    accettata: boolean,
  ): void {
    const i = this.nomi.length;
    this.inizi = cresciuta(this.inizi, i);
    this.inizioDati = cresciuta(this.inizioDati, i);
    this.fini = cresciuta(this.fini, i);
    this.inizi[i] = inizio;
    this.inizioDati[i] = inizioDati;
    this.fini[i] = fine;
    this.nomi.push(nome);
    this.accettate.push(accettata);
    if (accettata) this.accettati++;
  }

  /** Forgets the last frame added. */
  togliUltima(): void {
    this.nomi.pop();
    if (this.accettate.pop() === true) this.accettati--;
  }

  /** The accepted blocks in file order, a repeated name each time. */
  blocchi(): Blocco[] {
    const blocchi: Blocco[] = [];
    for (let i = 0; i < this.nomi.length; i++) {
      if (this.accettate[i]) {
        blocchi.push({
          nome: this.nomi[i]!,
          dati: this.dati.subarray(this.inizioDati[i], this.fini[i]),
        });
      }
    }
    return blocchi;
  }

  /** Every frame in file order. */
  cornici(): Cornice[] {
    return this.nomi.map((nome, i) => ({
      nome,
      accettata: this.accettate[i]!,
      byte: this.dati.subarray(this.inizi[i], this.fini[i]),
    }));
  }

  /** The place of the first accepted block of each name, in file order. */
  primiPosti(): Map<string, number> {
    // With no name repeated, as in most files, one insert per block is
    // enough: a later frame of a name would only have overwritten the place.
    const posti = new Map<string, number>();
    for (let i = 0; i < this.nomi.length; i++) {
      if (this.accettate[i]) posti.set(this.nomi[i]!, i);
    }
    if (posti.size === this.accettati) return posti;
    posti.clear();
    for (let i = 0; i < this.nomi.length; i++) {
      if (!this.accettate[i]) continue;
      const nome = this.nomi[i]!;
      if (!posti.has(nome)) posti.set(nome, i);
    }
    return posti;
  }

  /** The data of the frame at `i`. */
  datiDi(i: number): Uint8Array {
    return this.dati.subarray(this.inizioDati[i], this.fini[i]);
  }

  /** True when the data of the frame at `i` and of `altra`'s at `j` are the same bytes. */
  stessiDati(i: number, altra: TavolaCornici, j: number): boolean {
    // Compared where they lie: no view is made of either.
    const a = this.inizioDati[i]!;
    const n = this.fini[i]! - a;
    const b = altra.inizioDati[j]!;
    if (altra.fini[j]! - b !== n) return false;
    const x = this.dati;
    const y = altra.dati;
    if (a + n <= 0x7fffffff && b + n <= 0x7fffffff) {
      // Offsets as small integers: indexing with the doubles the columns
      // hold costs a conversion at every byte.
      for (let p = a | 0, q = b | 0, fine = (a + n) | 0; p < fine; p++, q++) {
        if (x[p] !== y[q]) return false;
      }
      return true;
    }
    for (let k = 0; k < n; k++) if (x[a + k] !== y[b + k]) return false;
    return true;
  }

  /** The data of the first accepted block of each name, in file order. */
  primi(): Map<string, Uint8Array> {
    const primi = new Map<string, Uint8Array>();
    for (let i = 0; i < this.nomi.length; i++) {
      if (!this.accettate[i]) continue;
      const nome = this.nomi[i]!;
      if (!primi.has(nome)) primi.set(nome, this.dati.subarray(this.inizioDati[i], this.fini[i]));
    }
    return primi;
  }
}
