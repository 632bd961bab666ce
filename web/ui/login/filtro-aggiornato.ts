// The filtered list brought up to date after a few logins changed, as after
// a save: the logins that left the list leave the result, those that came
// in (the saved one at its new sorted place) are tested against the search,
// and every other one keeps what the last filter said of it. The result is
// the one a whole filter over the new list gives, without testing the
// thousands of logins the save did not touch.

import type { VoceLogin } from "../guscio";
import { CAMBI_PUNTUALI, differenzaVoci, postiDopo, type DifferenzaVoci } from "./differenza-voci";
import { provaVoce, type ElementiDi, type EsitoFiltro, type StatoRicerca } from "./filtro-login";

/**
 * `prima`, the result of filtering `da` for `s`, made the result for
 * `voci`, which differs from `da` as `d` says. Null when `prima` does not
 * know where its entries stand in `da`: then only a whole filter can say.
 * `prima` must have been made for the same search, toggle and per-field
 * search as `s`.
 */
export function aggiornaEsito(
  prima: EsitoFiltro,
  da: readonly VoceLogin[],
  voci: readonly VoceLogin[],
  d: DifferenzaVoci,
  s: StatoRicerca,
  elementiDi: ElementiDi,
): EsitoFiltro | null {
  const tra = prima.posizioni;
  if (tra === undefined) return null;
  let dove = prima.dove;
  // The places are copied once, on the first that changes.
  const scrivibile = (): Map<string, string[]> =>
    dove === prima.dove ? (dove = new Map(dove)) : dove;
  let base = prima.base;
  for (const t of d.tolte) {
    const v = da[t] as VoceLogin;
    if (!v.eliminato) base--;
    if (dove.has(v.rec)) scrivibile().delete(v.rec);
  }
  const passa = provaVoce(s, elementiDi);
  const luoghi = new Map<string, string[]>();
  const entrano: number[] = [];
  for (const a of d.aggiunte) {
    const v = voci[a] as VoceLogin;
    if (!v.eliminato) base++;
    luoghi.clear();
    if (!passa(v, luoghi)) continue;
    entrano.push(a);
    const qui = luoghi.get(v.rec);
    if (qui !== undefined) scrivibile().set(v.rec, qui);
  }
  // The kept matches at their new places, merged with the entering ones.
  const posti = postiDopo(d, da.length);
  const posizioni: number[] = [];
  let e = 0;
  for (const p of tra) {
    const q = posti[p] as number;
    if (q < 0) continue;
    while (e < entrano.length && (entrano[e] as number) < q) posizioni.push(entrano[e++] as number);
    posizioni.push(q);
  }
  while (e < entrano.length) posizioni.push(entrano[e++] as number);
  return {
    ...prima,
    voci: posizioni.map((q) => voci[q] as VoceLogin),
    base,
    dove,
    posizioni,
  };
}

/** Whether two search states filter alike (the view they are shown in aside). */
function filtranoUguale(a: StatoRicerca, b: StatoRicerca): boolean {
  return (
    a.ricerca === b.ricerca &&
    a.ancheObsoleti === b.ancheObsoleti &&
    JSON.stringify(a.perCampo) === JSON.stringify(b.perCampo)
  );
}

/**
 * The result of filtering `voci` for `s`, from `prima`, the result of
 * filtering `prima.fonte` for `prima.stato`, when the search is the same
 * and only a few entries differ; null when a whole filter must say.
 */
export function dopoCambio(
  prima: EsitoFiltro & { fonte: readonly VoceLogin[]; stato: StatoRicerca },
  voci: readonly VoceLogin[],
  s: StatoRicerca,
  elementiDi: ElementiDi,
): EsitoFiltro | null {
  if (!filtranoUguale(prima.stato, s)) return null;
  const d = differenzaVoci(prima.fonte, voci, CAMBI_PUNTUALI);
  return d === null ? null : aggiornaEsito(prima, prima.fonte, voci, d, s, elementiDi);
}
