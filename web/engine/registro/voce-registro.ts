// One Bunch's entry in the registry: which of its replicas are in use or wait
// for changes, and the changes made to the entry inside a stored change.

import { aBase64url } from "../cripto";
import type { Blocco } from "../formato";
import type { Copia } from "../luoghi";
import type { EsitoCopia, Voce } from "./dati-registro";

export function attiva(c: Copia): boolean {
  return !c.dissociata && c.lapide === undefined;
}

export function inAttesaCopia(c: Copia): boolean {
  return attiva(c) && c.morta !== true && c.daAllineare;
}

// The preference moves to the first replica that is not dissociated, or to
// none, when the preferred one leaves.
export function spostaPreferenza(v: Voce, lasciata: string): void {
  if (v.copiaPreferita !== lasciata) return;
  const prossima = v.copie.find((c) => c.id !== lasciata && !c.dissociata);
  if (prossima === undefined) delete v.copiaPreferita;
  else v.copiaPreferita = prossima.id;
}

export function stessaTestata(a: unknown, b: unknown): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

// ---- changes of one Bunch's entry, shared by the single and the combined stores ----

export function tieni(v: Voce, blocchi: readonly Blocco[]): void {
  const tenuti = { ...(v.tenuti ?? {}) };
  for (const b of blocchi) tenuti[b.nome] = aBase64url(b.dati);
  v.tenuti = tenuti;
}

export function lascia(v: Voce, via: ReadonlySet<string>): void {
  if (v.tenuti === undefined || !Object.keys(v.tenuti).some((n) => via.has(n))) return;
  const restano = Object.fromEntries(Object.entries(v.tenuti).filter(([n]) => !via.has(n)));
  if (Object.keys(restano).length === 0) delete v.tenuti;
  else v.tenuti = restano;
}

export function daAllineare(v: Voce): void {
  for (const c of v.copie) if (attiva(c)) c.daAllineare = true;
}

export function segnaEsiti(v: Voce, esiti: readonly EsitoCopia[], ora: string): void {
  for (const e of esiti) {
    const c = v.copie.find((x) => x.id === e.id);
    if (c === undefined) continue;
    c.daAllineare = !e.ok;
    c.ultimoEsito = e.testo;
    if (e.verificata === true) c.verificata = ora;
    if (e.ok) {
      c.ultimoAllineamento = ora;
      delete c.daCreare;
    }
  }
}
