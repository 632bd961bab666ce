// The frames a container read found, kept as columns of numbers over the
// file's bytes rather than as objects: a read of 10,000 blocks used to leave
// a block record, a frame record and two views of the file behind for each,
// and most of its time went to making and collecting them. The records are
// made only when someone asks for them; whoever only needs the first bytes
// of each name gets them from the columns.

import { misure } from "../base";
import { chiaveNome, chiaveTesto } from "./chiave-nome";
import type { Blocco } from "./percorsi";
import { testoAscii } from "./testo-ascii";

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

function cresciuta<T extends Float64Array | Int32Array>(c: T, n: number): T {
  if (n < c.length) return c;
  const nuova = new (c.constructor as new (n: number) => T)(2 * c.length);
  nuova.set(c);
  return nuova;
}

export class TavolaCornici {
  // Off the collected heap: a collection does not copy them as they grow.
  private inizi: Colonna = new Float64Array(64);
  private inizioDati: Colonna = new Float64Array(64);
  private fini: Colonna = new Float64Array(64);
  /** Where the name's bytes stand in the file, or -1 when the header wrote it otherwise. */
  private inizioNome: Colonna = new Float64Array(64);
  /**
   * Where an accepted block's hash stands in its header, checked against its
   * data as the file was read (its lowercase hex bytes), or -1.
   */
  private inizioImpronta: Colonna = new Float64Array(64);
  /** The number of each accepted block's name (`chiaveNome`). */
  private chiavi = new Int32Array(64);
  /** Where a name left in the bytes ends (its text made on first read). */
  private fineNome: Colonna = new Float64Array(64);
  /** Each frame's name: undefined while it is only in the bytes, null when the header's is no text. */
  private readonly nomi: (string | null | undefined)[] = [];
  private readonly accettate: boolean[] = [];
  /** How many frames were accepted as blocks. */
  accettati = 0;

  constructor(private readonly dati: Uint8Array) {}

  /** A frame from `inizio` to `fine` whose data begin at `inizioDati`. */
  aggiungi(
    inizio: number,
    inizioDati: number,
    fine: number,
    nome: string | null | undefined,
    accettata: boolean,
    inizioNome = -1,
    fineNome = -1,
    inizioImpronta = -1,
  ): void {
    const i = this.nomi.length;
    this.inizi = cresciuta(this.inizi, i);
    this.inizioDati = cresciuta(this.inizioDati, i);
    this.fini = cresciuta(this.fini, i);
    this.inizioNome = cresciuta(this.inizioNome, i);
    this.inizioImpronta = cresciuta(this.inizioImpronta, i);
    this.fineNome = cresciuta(this.fineNome, i);
    this.chiavi = cresciuta(this.chiavi, i);
    this.inizi[i] = inizio;
    this.inizioDati[i] = inizioDati;
    this.fini[i] = fine;
    // `nome` undefined: the name is the bytes from `inizioNome` to `fineNome`.
    const letterale = nome !== null && inizioNome >= 0;
    const fineLetterale = nome === undefined ? fineNome : inizioNome + (nome?.length ?? 0);
    this.inizioNome[i] = letterale ? inizioNome : -1;
    this.fineNome[i] = letterale ? fineLetterale : -1;
    this.inizioImpronta[i] = accettata ? inizioImpronta : -1;
    if (accettata && nome !== null) {
      this.chiavi[i] = letterale
        ? chiaveNome(this.dati, inizioNome, fineLetterale)
        : chiaveTesto(nome ?? "");
    }
    this.nomi.push(nome === undefined && inizioNome < 0 ? null : nome);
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
          nome: this.nome(i),
          dati: this.dati.subarray(this.inizioDati[i], this.fini[i]),
        });
      }
    }
    return blocchi;
  }

  /** Every frame in file order. */
  cornici(): Cornice[] {
    return this.nomi.map((_, i) => ({
      nome: this.testo(i),
      accettata: this.accettate[i]!,
      byte: this.dati.subarray(this.inizi[i], this.fini[i]),
    }));
  }

  /** How many frames, accepted or not: their places run from 0. */
  get quante(): number {
    return this.nomi.length;
  }

  accettata(i: number): boolean {
    return this.accettate[i]!;
  }

  /** The name of the frame at `i`, its text made from the bytes on first read. */
  private testo(i: number): string | null {
    const nome = this.nomi[i];
    if (nome !== undefined) return nome;
    const testo = testoAscii(this.dati, this.inizioNome[i]!, this.fineNome[i]!);
    this.nomi[i] = testo;
    return testo;
  }

  /** The name of the accepted block at `i`. */
  nome(i: number): string {
    return this.testo(i)!;
  }

  /** The length of the name of the accepted block at `i`. */
  private lunghezzaNome(i: number): number {
    const a = this.inizioNome[i]!;
    return a >= 0 ? this.fineNome[i]! - a : this.nome(i).length;
  }

  /** The number of the name of the accepted block at `i`. */
  chiave(i: number): number {
    return this.chiavi[i]!;
  }

  /** True when the accepted blocks at `i` here and at `j` in `altra` bear the same name. */
  stessoNome(i: number, altra: TavolaCornici, j: number): boolean {
    const n = this.lunghezzaNome(i);
    if (altra.lunghezzaNome(j) !== n) return false;
    const a = this.inizioNome[i]!;
    const b = altra.inizioNome[j]!;
    // Where both names stand as they are in the files (every header this
    // codec writes), their bytes are compared there.
    if (a < 0 || b < 0) return this.nome(i) === altra.nome(j);
    const x = this.dati;
    const y = altra.dati;
    for (let k = 0; k < n; k++) if (x[a + k] !== y[b + k]) return false;
    return true;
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
    const ha = this.inizioImpronta[i]!;
    const hb = altra.inizioImpronta[j]!;
    if (ha >= 0 && hb >= 0) {
      // Both data were checked against these hashes as the files were read:
      // the same hash is the same bytes (as a block's name, which carries its
      // hash, already holds), and a different one different bytes. Comparing
      // 32 bytes in place of the whole data was most of the union's time.
      for (let k = 0; k < 2 * misure.impronta; k++) if (x[ha + k] !== y[hb + k]) return false;
      return true;
    }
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
      const nome = this.nome(i);
      if (!primi.has(nome)) primi.set(nome, this.dati.subarray(this.inizioDati[i], this.fini[i]));
    }
    return primi;
  }
}
