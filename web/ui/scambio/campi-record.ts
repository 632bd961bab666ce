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
  /**
   * The names met at each position of the last record read, with their
   * slots (`IGNOTO` for an unknown name, kept folded in `nomiUltimi`): the
   * records of one file come with the same names in the same order, so a
   * name is compared with its neighbour's rather than looked up.
   */
  readonly ultimi: string[];
  readonly postiUltimi: number[];
  readonly nomiUltimi: string[];
}

const IGNOTO = -1;
/** Positions remembered; a record with more names looks the rest up. */
const POSIZIONI_RICORDATE = 64;

/** A schema over names already trimmed and in lower case; a repeated name keeps one slot. */
export function schemaCampi(nomi: Iterable<string>): SchemaCampi {
  const posto = new Map<string, number>();
  for (const n of nomi) if (!posto.has(n)) posto.set(n, posto.size);
  return { posto, quanti: posto.size, ultimi: [], postiUltimi: [], nomiUltimi: [] };
}

/** The slot of each name, in the given order. */
export function postiDi(schema: SchemaCampi, nomi: readonly string[]): number[] {
  return nomi.map((n) => {
    const p = schema.posto.get(n);
    if (p === undefined) throw new Error("campo non nello schema: " + n);
    return p;
  });
}

/** The slot of a name as the record gives it, or `IGNOTO`; `nomiUltimi[i]` gets its folded form. */
function postoDi(schema: SchemaCampi, k: string, i: number): number {
  // A name that is already a known one needs no folding: the common case.
  let p = schema.posto.get(k);
  let nome = k;
  if (p === undefined) {
    nome = k.trim().toLowerCase();
    p = schema.posto.get(nome) ?? IGNOTO;
  }
  if (i < POSIZIONI_RICORDATE) {
    schema.ultimi[i] = k;
    schema.postiUltimi[i] = p;
    schema.nomiUltimi[i] = nome;
  }
  return p;
}

const proprio = Object.prototype.hasOwnProperty;

/**
 * Fills `posti` (as long as the schema, set to `ASSENTE` by this call) with
 * the record's known fields, and answers its unknown names in the order they
 * first appear, or null when there are none.
 */
export function leggiCampi(record: object, schema: SchemaCampi, posti: Posti): string[] | null {
  if (posti.length !== schema.quanti) posti.length = schema.quanti;
  posti.fill(ASSENTE);
  let ignoti: Set<string> | null = null;
  const valori = record as Record<string, unknown>;
  const { ultimi, postiUltimi, nomiUltimi } = schema;
  let i = 0;
  // Own names in the order of Object.keys, read without building its list.
  for (const k in valori) {
    if (!proprio.call(valori, k)) continue;
    const p = i < POSIZIONI_RICORDATE && ultimi[i] === k ? postiUltimi[i]! : postoDi(schema, k, i);
    if (p !== IGNOTO) {
      if (posti[p] === ASSENTE) posti[p] = valori[k];
    } else {
      const nome = i < POSIZIONI_RICORDATE ? nomiUltimi[i]! : k.trim().toLowerCase();
      (ignoti ??= new Set()).add(nome);
    }
    i++;
  }
  return ignoti === null ? null : [...ignoti];
}

/** The first slot, among `numeri`, whose field the record carries. */
export function primoPresente(posti: Posti, numeri: readonly number[]): unknown {
  for (const p of numeri) if (posti[p] !== ASSENTE) return posti[p];
  return undefined;
}
