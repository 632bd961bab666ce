// The union of the agreeing replicas' blocks, the first replica's bytes
// winning for a name. It stands over the first replica's own places and keeps
// a view only of the blocks the others add: when the replicas agree, as they
// mostly do, the union costs one lookup and one byte comparison per block of
// each other replica, with no copy of the first one's names.

import { stessiByte } from "../../engine/cripto";
import type { PostiBlocchi } from "../../engine/formato";

export class UnioneBlocchi {
  private base: PostiBlocchi | null = null;
  /** The place of the excluded name in the first replica, or -1. */
  private esclusoBase = -1;
  private readonly aggiunti = new Map<string, Uint8Array>();

  /** `escluso`: a name that never joins the union (a replica's own identity). */
  constructor(private readonly escluso: string) {}

  /**
   * Adds a replica's blocks; returns the names it holds with bytes other
   * than the union's, in its order (the union keeps its own).
   */
  unisci(blocchi: PostiBlocchi): string[] {
    if (this.base === null) {
      this.base = blocchi;
      this.esclusoBase = blocchi.posto(this.escluso);
      return [];
    }
    const base = this.base;
    const escluso = blocchi.posto(this.escluso);
    const diversi: string[] = [];
    // Names are found by their numbers and compared where they lie in the
    // files: no name text is made for a block both replicas hold.
    for (let j = 0; j < blocchi.size; j++) {
      const posto = blocchi.primo(j);
      if (posto === escluso) continue;
      // Replicas of one Bunch mostly hold their blocks in the same order:
      // the name at the same rank in the first one is tried before a lookup.
      const allaPari = j < base.size ? base.primo(j) : -1;
      const suo =
        allaPari >= 0 && base.stessoNomeDi(allaPari, blocchi, posto)
          ? allaPari
          : base.postoDi(blocchi, posto);
      if (suo >= 0) {
        // Two blocks have the same BLAKE2b hash exactly when they have the
        // same bytes: comparing the bytes spares hashing every block again
        // (reading the container already checked each against its hash).
        if (!base.stessiDati(suo, blocchi, posto)) diversi.push(blocchi.nomeDi(posto));
        continue;
      }
      const nome = blocchi.nomeDi(posto);
      const prima = this.aggiunti.get(nome);
      if (prima === undefined) this.aggiunti.set(nome, blocchi.dati(posto));
      else if (!stessiByte(prima, blocchi.dati(posto))) diversi.push(nome);
    }
    return diversi;
  }

  get size(): number {
    const base = this.base;
    if (base === null) return this.aggiunti.size;
    return base.size - Number(this.esclusoBase >= 0) + this.aggiunti.size;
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
    const base = this.base;
    if (base !== null) {
      for (let j = 0; j < base.size; j++) {
        const posto = base.primo(j);
        if (posto !== this.esclusoBase) yield base.nomeDi(posto);
      }
    }
    yield* this.aggiunti.keys();
  }

  /** How many of the union's names `blocchi` lacks, when it holds none outside the union. */
  mancantiIn(blocchi: PostiBlocchi): number {
    return this.size - (blocchi.size - Number(blocchi.posto(this.escluso) >= 0));
  }
}
