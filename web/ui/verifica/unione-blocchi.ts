// The union of the agreeing replicas' blocks, the first replica's bytes
// winning for a name. It stands over the first replica's own places and keeps
// a view only of the blocks the others add: when the replicas agree, as they
// mostly do, the union costs one lookup and one byte comparison per block of
// each other replica, with no copy of the first one's names.

import { stessiByte } from "../../engine/cripto";
import type { PostiBlocchi } from "../../engine/formato";

export class UnioneBlocchi {
  private base: PostiBlocchi | null = null;
  private readonly aggiunti = new Map<string, Uint8Array>();
  /** The first replica's names and places by rank, made once for the others' walk. */
  private ordine: { nomi: string[]; posti: number[] } | null = null;

  /** `escluso`: a name that never joins the union (a replica's own identity). */
  constructor(private readonly escluso: string) {}

  /**
   * Adds a replica's blocks; returns the names it holds with bytes other
   * than the union's, in its order (the union keeps its own).
   */
  unisci(blocchi: PostiBlocchi): string[] {
    if (this.base === null) {
      this.base = blocchi;
      return [];
    }
    const base = this.base;
    const { nomi, posti } = (this.ordine ??= {
      nomi: [...base.posti.keys()],
      posti: [...base.posti.values()],
    });
    const diversi: string[] = [];
    let i = 0;
    // Through forEach: a loop over the entries would make an array for each.
    blocchi.posti.forEach((posto, nome) => {
      const j = i++;
      if (nome === this.escluso) return;
      // Replicas of one Bunch mostly hold their blocks in the same order:
      // the name at the same rank in the first one is tried before a lookup.
      const suo = nomi[j] === nome ? posti[j] : base.posti.get(nome);
      if (suo !== undefined) {
        // Two blocks have the same BLAKE2b hash exactly when they have the
        // same bytes: comparing the bytes spares hashing every block again
        // (reading the container already checked each against its hash).
        if (!base.stessiDati(suo, blocchi, posto)) diversi.push(nome);
        return;
      }
      const prima = this.aggiunti.get(nome);
      if (prima === undefined) this.aggiunti.set(nome, blocchi.dati(posto));
      else if (!stessiByte(prima, blocchi.dati(posto))) diversi.push(nome);
    });
    return diversi;
  }

  get size(): number {
    const base = this.base;
    if (base === null) return this.aggiunti.size;
    return base.size - Number(base.has(this.escluso)) + this.aggiunti.size;
  }

  has(nome: string): boolean {
    return nome !== this.escluso && (this.base?.has(nome) === true || this.aggiunti.has(nome));
  }

  get(nome: string): Uint8Array | undefined {
    if (nome === this.escluso) return undefined;
    return this.base?.get(nome) ?? this.aggiunti.get(nome);
  }

  /** The names: the first replica's in its order, then those the others added. */
  *keys(): IterableIterator<string> {
    if (this.base !== null) {
      for (const nome of this.base.nomi()) if (nome !== this.escluso) yield nome;
    }
    yield* this.aggiunti.keys();
  }

  /** How many of the union's names `blocchi` lacks, when it holds none outside the union. */
  mancantiIn(blocchi: PostiBlocchi): number {
    return this.size - (blocchi.size - Number(blocchi.has(this.escluso)));
  }
}
