// A record's fields by name, the way the import reads them: names trimmed
// and lower-cased, the first of a repeated name winning, unknown names
// collected for the summary. Known names go straight into numbered slots,
// so a record costs one small array rather than a map of every field: an
// import of tens of thousands of logins otherwise spends most of its time
// building and collecting those maps.

/** A slot whose field the record does not carry (a field may hold `undefined` itself). */
export const ASSENTE: unique symbol = Symbol("assente");

export type Posti = Array<unknown>;

/** The known names of one kind of record, each with the number of its slot. */
export interface SchemaCampi {
  readonly posto: ReadonlyMap<string, number>;
  readonly quanti: number;
}

/** A schema over names already trimmed and in lower case; a repeated name keeps one slot. */
export function schemaCampi(nomi: Iterable<string>): SchemaCampi {
  const posto = new Map<string, number>();
  for (const n of nomi) if (!posto.has(n)) posto.set(n, posto.size);
  return { posto, quanti: posto.size };
}

/** The slot of each name, in the given order. */
export function postiDi(schema: SchemaCampi, nomi: readonly string[]): number[] {
  return nomi.map((n) => {
    const p = schema.posto.get(n);
    if (p === undefined) throw new Error("campo non nello schema: " + n);
    return p;
  });
}

/**
 * Fills `posti` (as long as the schema, set to `ASSENTE` by this call) with
 * the record's known fields, and answers its unknown names in the order they
 * first appear, or null when there are none.
 */
export function leggiCampi(record: object, schema: SchemaCampi, posti: Posti): string[] | null {
  posti.length = schema.quanti;
  posti.fill(ASSENTE);
  let ignoti: Set<string> | null = null;
  const valori = record as Record<string, unknown>;
  // Same order as Object.entries, and own fields only.
  for (const k of Object.keys(valori)) {
    // A name that is already a known one needs no folding: the common case.
    let p = schema.posto.get(k);
    let nome = k;
    if (p === undefined) {
      nome = k.trim().toLowerCase();
      p = schema.posto.get(nome);
    }
    if (p !== undefined) {
      if (posti[p] === ASSENTE) posti[p] = valori[k];
    } else (ignoti ??= new Set()).add(nome);
  }
  return ignoti === null ? null : [...ignoti];
}

/** The first slot, among `numeri`, whose field the record carries. */
export function primoPresente(posti: Posti, numeri: readonly number[]): unknown {
  for (const p of numeri) if (posti[p] !== ASSENTE) return posti[p];
  return undefined;
}
