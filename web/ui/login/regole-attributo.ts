// The rules of a login's attributes edited in place: which rows show,
// which can be added, what a save writes and which keys save or cancel.
// An attribute saved again with the same value writes no version.

import { chiaviAttributi, type ChiaveAttributo, type TestataLogin } from "../../engine/formato";

/** The keys shown, in fixed order: filled ones; the description only when editable. */
export function chiaviMostrate(testata: TestataLogin, modificabile: boolean): ChiaveAttributo[] {
  return chiaviAttributi.filter(
    (k) => testata.attr[k].v.trim() !== "" && (k !== "descrizione" || modificabile),
  );
}

/** The keys "Aggiungi attributo" offers: the empty ones not already shown. */
export function chiaviDaAggiungere(
  testata: TestataLogin,
  giaMostrate: readonly ChiaveAttributo[],
): ChiaveAttributo[] {
  return chiaviAttributi.filter((k) => testata.attr[k].v.trim() === "" && !giaMostrate.includes(k));
}

/**
 * The header to save for a new value, or null when the value, trimmed, is
 * the one already stored. The value is kept as typed; the rest of the
 * attribute stays, since the engine stamps its time on save.
 */
export function testataConAttributo(
  testata: TestataLogin,
  chiave: ChiaveAttributo,
  valore: string,
): TestataLogin | null {
  if (testata.attr[chiave].v === valore.trim()) return null;
  const nuova = structuredClone(testata);
  nuova.attr[chiave] = { ...nuova.attr[chiave], v: valore };
  return nuova;
}

/** Keys whose value is a text of several lines. */
export function multiriga(chiave: ChiaveAttributo): boolean {
  return chiave === "note" || chiave === "istruzioni";
}

export function eIndirizzo(chiave: ChiaveAttributo): boolean {
  return chiave === "urlAccesso" || chiave === "urlDocumentazione";
}

export interface Tasto {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  /** A suggestion list already took the key (Enter chose a suggestion). */
  preso: boolean;
}

/** What a key does in the inline editor of an attribute. */
export function azioneTasto(t: Tasto, chiave: ChiaveAttributo): "annulla" | "salva" | null {
  if (t.key === "Escape") return t.preso ? null : "annulla";
  const comando = t.ctrlKey || t.metaKey;
  if (comando && (t.key === "Enter" || t.key === "s" || t.key === "S")) return "salva";
  if (t.key === "Enter" && !comando && !multiriga(chiave) && !t.preso) return "salva";
  return null;
}

/** Where "Versione" of a history row leads: the login itself for its current version. */
export function destinazioneVersione(
  op: string,
  opCorrente: string | undefined,
): { modo: "corrente" } | { modo: "versione"; op: string } {
  return op === opCorrente ? { modo: "corrente" } : { modo: "versione", op };
}
