// The first block of each name a replica holds, found by its place among the
// frames read rather than kept as a view of the file per block: a check of
// three replicas of 10,000 blocks made 30,000 views only to compare and count
// them, and collecting those was most of its time over the bare reading.
// The places are found through a table of typed numbers keyed by a number of
// each name (`chiaveNome`), taken from the name's bytes while the header is
// read, rather than through a map of name texts; a number found equal is
// always confirmed by comparing the names.

import { stessiByte } from "../cripto";
import { chiaveTesto } from "./chiave-nome";
import type { Blocco } from "./percorsi";
import { TavolaCornici } from "./tavola-cornici";

/** Blocks already in hand, in their order, with the numbers of their names. */
class ElencoBlocchi {
  private readonly chiavi: Int32Array;
  constructor(private readonly blocchi: readonly Blocco[]) {
    this.chiavi = Int32Array.from(blocchi, (b) => chiaveTesto(b.nome));
  }
  get quante(): number {
    return this.blocchi.length;
  }
  accettata(): boolean {
    return true;
  }
  nome(i: number): string {
    return this.blocchi[i]!.nome;
  }
  chiave(i: number): number {
    return this.chiavi[i]!;
  }
  datiDi(i: number): Uint8Array {
    return this.blocchi[i]!.dati;
  }
}

type Fonte = TavolaCornici | ElencoBlocchi;

export class PostiBlocchi {
  /** Blocks read, a repeated name each time. */
  readonly letti: number;
  /** How many distinct names. */
  readonly size: number;
  /** The place of the first block of each name, in the order they were read. */
  private readonly primi: Int32Array;
  /** Open addressing over the places: each slot holds a place plus one, 0 when empty. */
  private readonly caselle: Int32Array;
  private readonly spostamento: number;

  private constructor(private readonly fonte: Fonte) {
    let accettate = 0;
    for (let i = 0; i < fonte.quante; i++) if (fonte.accettata(i)) accettate++;
    let bit = 3;
    while (1 << bit < 2 * accettate) bit++;
    this.caselle = new Int32Array(1 << bit);
    this.spostamento = 32 - bit;
    this.primi = new Int32Array(accettate);
    let distinti = 0;
    for (let i = 0; i < fonte.quante; i++) {
      if (!fonte.accettata(i)) continue;
      // A place already holding this name keeps it: the first block counts.
      if (this.cerca(fonte.chiave(i), this.fonte, i, null) < 0) {
        this.caselle[this.libera] = i + 1;
        this.primi[distinti++] = i;
      }
    }
    this.letti = accettate;
    this.size = distinti;
  }

  /** The empty slot where the last search that found nothing ended. */
  private libera = 0;

  /**
   * The place here of the name at `posto` in `altra` (or of `nome`), or -1;
   * `libera` is then the slot where it would go.
   */
  private cerca(chiave: number, altra: Fonte, posto: number, nome: string | null): number {
    const maschera = this.caselle.length - 1;
    // The number spread over the slots by its high bits (Fibonacci hashing).
    let s = Math.imul(chiave, 0x9e3779b1) >>> this.spostamento;
    for (;;) {
      const v = this.caselle[s]!;
      if (v === 0) {
        this.libera = s;
        return -1;
      }
      const q = v - 1;
      if (
        this.fonte.chiave(q) === chiave &&
        (nome !== null ? this.fonte.nome(q) === nome : this.stessoNome(q, altra, posto))
      ) {
        return q;
      }
      s = (s + 1) & maschera;
    }
  }

  private stessoNome(q: number, altra: Fonte, posto: number): boolean {
    if (this.fonte instanceof TavolaCornici && altra instanceof TavolaCornici) {
      return this.fonte.stessoNome(q, altra, posto);
    }
    return this.fonte.nome(q) === altra.nome(posto);
  }

  /** Over a read's frame table: no view is made until a block's bytes are asked for. */
  static daTavola(tavola: TavolaCornici): PostiBlocchi {
    return new PostiBlocchi(tavola);
  }

  /** Over blocks already in hand, in their order; the first of each name counts. */
  static daBlocchi(blocchi: Iterable<Blocco>): PostiBlocchi {
    return new PostiBlocchi(new ElencoBlocchi([...blocchi]));
  }

  static daMappa(blocchi: ReadonlyMap<string, Uint8Array>): PostiBlocchi {
    return PostiBlocchi.daBlocchi([...blocchi].map(([nome, dati]) => ({ nome, dati })));
  }

  /** The place of the first block of `nome`, or -1. */
  posto(nome: string): number {
    return this.cerca(chiaveTesto(nome), this.fonte, -1, nome);
  }

  /** The place here of the name of the block at `postoAltro` in `altri`, or -1. */
  postoDi(altri: PostiBlocchi, postoAltro: number): number {
    return this.cerca(altri.fonte.chiave(postoAltro), altri.fonte, postoAltro, null);
  }

  /** The place of the `rango`-th distinct name, in the order they were read. */
  primo(rango: number): number {
    return this.primi[rango]!;
  }

  /** True when the block at `posto` here and the one at `postoAltro` there bear the same name. */
  stessoNomeDi(posto: number, altri: PostiBlocchi, postoAltro: number): boolean {
    return (
      this.fonte.chiave(posto) === altri.fonte.chiave(postoAltro) &&
      this.stessoNome(posto, altri.fonte, postoAltro)
    );
  }

  /** The name of the block at `posto`. */
  nomeDi(posto: number): string {
    return this.fonte.nome(posto);
  }

  has(nome: string): boolean {
    return this.posto(nome) >= 0;
  }

  get(nome: string): Uint8Array | undefined {
    const p = this.posto(nome);
    return p < 0 ? undefined : this.dati(p);
  }

  /** The names in the order they were read. */
  *nomi(): IterableIterator<string> {
    for (let r = 0; r < this.size; r++) yield this.fonte.nome(this.primi[r]!);
  }

  /** The bytes of the block at `posto`. */
  dati(posto: number): Uint8Array {
    return this.fonte.datiDi(posto);
  }

  /** True when the block at `posto` here has the same bytes as the one at `postoAltro` there. */
  stessiDati(posto: number, altri: PostiBlocchi, postoAltro: number): boolean {
    if (this.fonte instanceof TavolaCornici && altri.fonte instanceof TavolaCornici) {
      return this.fonte.stessiDati(posto, altri.fonte, postoAltro);
    }
    return stessiByte(this.dati(posto), altri.dati(postoAltro));
  }
}
