// The first block of each name a replica holds, found by its place among the
// frames read rather than kept as a view of the file per block: a check of
// three replicas of 10,000 blocks made 30,000 views only to compare and count
// them, and collecting those was most of its time over the bare reading.

import { stessiByte } from "../cripto";
import type { Blocco } from "./percorsi";
import type { TavolaCornici } from "./tavola-cornici";

export class PostiBlocchi {
  private constructor(
    /** The place of the first block of each name, in the order they were read. */
    readonly posti: ReadonlyMap<string, number>,
    /** Blocks read, a repeated name each time. */
    readonly letti: number,
    private readonly tavola: TavolaCornici | null,
    private readonly elenco: readonly Uint8Array[],
  ) {}

  /** Over a read's frame table: no view is made until a block's bytes are asked for. */
  static daTavola(tavola: TavolaCornici): PostiBlocchi {
    return new PostiBlocchi(tavola.primiPosti(), tavola.accettati, tavola, []);
  }

  /** Over blocks already in hand, in their order; the first of each name counts. */
  static daBlocchi(blocchi: Iterable<Blocco>): PostiBlocchi {
    const posti = new Map<string, number>();
    const elenco: Uint8Array[] = [];
    let letti = 0;
    for (const b of blocchi) {
      letti++;
      if (posti.has(b.nome)) continue;
      posti.set(b.nome, elenco.length);
      elenco.push(b.dati);
    }
    return new PostiBlocchi(posti, letti, null, elenco);
  }

  static daMappa(blocchi: ReadonlyMap<string, Uint8Array>): PostiBlocchi {
    return PostiBlocchi.daBlocchi([...blocchi].map(([nome, dati]) => ({ nome, dati })));
  }

  /** How many distinct names. */
  get size(): number {
    return this.posti.size;
  }

  has(nome: string): boolean {
    return this.posti.has(nome);
  }

  get(nome: string): Uint8Array | undefined {
    const p = this.posti.get(nome);
    return p === undefined ? undefined : this.dati(p);
  }

  /** The names in the order they were read. */
  nomi(): IterableIterator<string> {
    return this.posti.keys();
  }

  /** The bytes of the block at `posto`. */
  dati(posto: number): Uint8Array {
    return this.tavola !== null ? this.tavola.datiDi(posto) : this.elenco[posto]!;
  }

  /** True when the block at `posto` here has the same bytes as the one at `postoAltro` there. */
  stessiDati(posto: number, altri: PostiBlocchi, postoAltro: number): boolean {
    if (this.tavola !== null && altri.tavola !== null) {
      return this.tavola.stessiDati(posto, altri.tavola, postoAltro);
    }
    return stessiByte(this.dati(posto), altri.dati(postoAltro));
  }
}
