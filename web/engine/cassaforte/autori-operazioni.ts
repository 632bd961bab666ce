// The author of each accepted operation. Every operation of a segment has the
// segment's author, and both the segment of each operation and the facts of
// each segment are kept already: the author is read through them rather than
// kept once more per operation, one map entry fewer per login for an opening
// to set and for the collector to walk while the Bunch is open.

/** `O` is the state's operation; kept generic so this file needs nothing of the state's. */
export class AutoriOperazioni<O> {
  constructor(
    private readonly segDi: ReadonlyMap<O, string>,
    private readonly metaSeg: ReadonlyMap<string, { readonly autore: string }>,
  ) {}

  /** The author of an accepted operation, or undefined for one not accepted. */
  get(op: O): string | undefined {
    const nome = this.segDi.get(op);
    return nome === undefined ? undefined : this.metaSeg.get(nome)?.autore;
  }

  /** Nothing of its own to forget: it empties with the operations' segments. */
  clear(): void {}
}
