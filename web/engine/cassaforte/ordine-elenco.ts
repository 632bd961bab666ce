// The login list's order, and the update of a kept list after a change to a
// few logins. A save changes one login: reading every header again and
// sorting 10,000 descriptions with a collator costs seconds in a browser
// engine, while moving one entry costs a search. The update answers exactly
// the list a full build would: the same entries in the same order, with the
// same duplicate-code marks.

import type { VoceElenco } from "./stato-cassaforte";

const collatore = new Intl.Collator("it", { sensitivity: "base" });

/** Descriptions in Italian order, case and accents ignored. */
export function confrontaDescrizioni(a: VoceElenco, b: VoceElenco): number {
  return collatore.compare(a.testata.attr.descrizione.v, b.testata.attr.descrizione.v);
}

/**
 * A full build's order: by description, and among equal descriptions by the
 * record's place in the reading (`posto`), as the stable sort leaves them.
 */
function confrontaConPosto(posto: ReadonlyMap<string, number>) {
  return (a: VoceElenco, b: VoceElenco): number =>
    confrontaDescrizioni(a, b) || (posto.get(a.rec) ?? 0) - (posto.get(b.rec) ?? 0);
}

/** Marks the entries whose code another shown, not deleted login also uses. */
export function segnaCodiciDoppi(voci: VoceElenco[]): void {
  const conteggi = new Map<string, number>();
  for (const v of voci)
    if (!v.eliminato) conteggi.set(v.testata.codice, (conteggi.get(v.testata.codice) ?? 0) + 1);
  for (const v of voci) v.codiceDoppio = !v.eliminato && conteggi.get(v.testata.codice)! > 1;
}

/**
 * `voci` (sorted as a full build sorts them) with the entries of the
 * records in `nuove` replaced: a record mapped to null leaves the list.
 * `posto` gives every record its place in the reading. Entries untouched
 * stay the same objects; an entry whose duplicate-code mark changes is
 * replaced by a copy, since callers keep the entries they were given.
 */
export function aggiornaVoci(
  voci: readonly VoceElenco[],
  nuove: ReadonlyMap<string, VoceElenco | null>,
  posto: ReadonlyMap<string, number>,
): VoceElenco[] {
  const restano = voci.filter((v) => !nuove.has(v.rec));
  const confronta = confrontaConPosto(posto);
  for (const v of nuove.values()) {
    if (v === null) continue;
    let basso = 0;
    let alto = restano.length;
    while (basso < alto) {
      const mezzo = (basso + alto) >>> 1;
      if (confronta(restano[mezzo]!, v) <= 0) basso = mezzo + 1;
      else alto = mezzo;
    }
    restano.splice(basso, 0, v);
  }
  // Counted over the whole list: a caller may have changed a kept header's
  // code in place, so the old entry's code cannot tell which marks to revise.
  const conteggi = new Map<string, number>();
  for (const v of restano)
    if (!v.eliminato) conteggi.set(v.testata.codice, (conteggi.get(v.testata.codice) ?? 0) + 1);
  for (let i = 0; i < restano.length; i++) {
    const v = restano[i]!;
    const doppio = !v.eliminato && conteggi.get(v.testata.codice)! > 1;
    if (v.codiceDoppio === doppio) continue;
    if (nuove.get(v.rec) === v) v.codiceDoppio = doppio;
    else restano[i] = { ...v, codiceDoppio: doppio };
  }
  return restano;
}
