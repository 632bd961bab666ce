// The index of the codes in use, which every save checks its codes against.
//
// Built on the first save after a Bunch opens, when the app has almost
// always built its login list already: the index takes the entries from
// that kept list instead of walking every login again, and never sorts
// (a build of the list to be walked would sort ten thousand descriptions
// for a map that has no order).

import { voceDi } from "./cassaforte-lettura";
import type { ElencoCalcolato, IndiceCodici, StatoCassaforte } from "./stato-cassaforte";

/**
 * The codes in use by the logins the list shows, each with the logins
 * holding it (more than one only when replicas wrote the same code apart).
 */
export function codiciInUso(c: StatoCassaforte): ReadonlyMap<string, ReadonlySet<string>> {
  c.controllaAperta();
  const indice = (c.indiceCodici ??= costruisciIndice(c));
  for (const rec of indice.daRileggere) {
    const prima = indice.codiceDi.get(rec);
    if (prima !== undefined) {
      const titolari = indice.perCodice.get(prima)!;
      titolari.delete(rec);
      if (titolari.size === 0) indice.perCodice.delete(prima);
      indice.codiceDi.delete(rec);
    }
    aggiungiVoce(c, indice, rec);
  }
  indice.daRileggere.clear();
  return indice.perCodice;
}

/**
 * A new index: from a kept list, whose logins changed since it was built
 * are left to be read again; otherwise from every login, unsorted.
 */
function costruisciIndice(c: StatoCassaforte): IndiceCodici {
  const indice: IndiceCodici = {
    perCodice: new Map(),
    codiceDi: new Map(),
    daRileggere: new Set(),
  };
  const tenuto: ElencoCalcolato | undefined = c.cacheElenco.get(false) ?? c.cacheElenco.get(true);
  if (tenuto === undefined) {
    for (const rec of c.opsPerRec.keys()) aggiungiVoce(c, indice, rec);
    return indice;
  }
  // A login not deleted has the same entry in either list; the deleted
  // ones hold no code.
  const { cambiati } = tenuto;
  for (const v of tenuto.voci)
    if (!v.eliminato && !cambiati.has(v.rec)) aggiungiCodice(indice, v.rec, v.testata.codice);
  for (const rec of cambiati) indice.daRileggere.add(rec);
  return indice;
}

function aggiungiVoce(c: StatoCassaforte, indice: IndiceCodici, rec: string): void {
  const voce = voceDi(c, rec, false);
  if (voce !== null && voce !== "nascosto") aggiungiCodice(indice, rec, voce.testata.codice);
}

function aggiungiCodice(indice: IndiceCodici, rec: string, codice: string): void {
  let titolari = indice.perCodice.get(codice);
  if (!titolari) indice.perCodice.set(codice, (titolari = new Set()));
  titolari.add(rec);
  indice.codiceDi.set(rec, codice);
}
