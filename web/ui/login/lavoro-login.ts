// The working copy of a login in the editor, and the rules that change it
// without touching the DOM: new elements, labels that settle, adding by
// label, and what a save writes. Saved elements are never edited here:
// their value is replaced (the old one becomes obsolete) or declared
// obsolete, exactly as the login model allows.

import {
  corpoVuoto,
  elementoInUso,
  normalizzaEtichetta,
  nuovoElemento,
  prossimoCodice,
  testataVuota,
  type CorpoLogin,
  type Elemento,
  type TestataLogin,
} from "../../engine/formato";
import { sembraSegreta } from "./regole-editor";

export interface LavoroLogin {
  testata: TestataLogin;
  corpo: CorpoLogin;
  /** Elements of the saved body: label and value are read-only. */
  salvati: ReadonlySet<string>;
  /** Saved elements already obsolete: their date is fixed. */
  salvatiObsoleti: ReadonlySet<string>;
}

/** A working copy: deep copies of a saved login, or a new one with "username" and a secret "password". */
export function nuovoLavoro(
  testata: TestataLogin | null,
  corpo: CorpoLogin | null,
  altriCodici: Iterable<string>,
): LavoroLogin {
  if (testata !== null && corpo !== null) {
    const c = structuredClone(corpo);
    return {
      testata: structuredClone(testata),
      corpo: c,
      salvati: new Set(c.elementi.map((e) => e.id)),
      salvatiObsoleti: new Set(c.elementi.filter((e) => !elementoInUso(e)).map((e) => e.id)),
    };
  }
  const t = testataVuota();
  t.codice = prossimoCodice(altriCodici);
  const c = corpoVuoto();
  c.elementi.push(nuovoElemento("username"), nuovoElemento("password", "", { segreto: true }));
  return { testata: t, corpo: c, salvati: new Set(), salvatiObsoleti: new Set() };
}

export function elementiInUso(l: LavoroLogin): Elemento[] {
  return l.corpo.elementi.filter(elementoInUso);
}

export function elemento(l: LavoroLogin, id: string): Elemento | undefined {
  return l.corpo.elementi.find((e) => e.id === id);
}

/** Another element in use with this label. */
export function altroConEtichetta(
  l: LavoroLogin,
  etichetta: string,
  id?: string,
): Elemento | undefined {
  return elementiInUso(l).find((e) => e.id !== id && e.etichetta === etichetta);
}

export function togli(l: LavoroLogin, id: string): void {
  l.corpo.elementi = l.corpo.elementi.filter((e) => e.id !== id);
}

/** A new element in use, placed after the others in use. */
export function inserisci(l: LavoroLogin, e: Elemento): Elemento {
  l.corpo.elementi.splice(elementiInUso(l).length, 0, e);
  return e;
}

export type EsitoAggiunta =
  | { esito: "nessuno" }
  | { esito: "vuoto-trovato"; id: string }
  | { esito: "chiedi"; trovato: Elemento }
  | { esito: "nuovo"; id: string };

/**
 * Adds an element by its label (a favourite chip, or a new element whose
 * label settled on one in use). An empty unsaved element already holding
 * the label takes the place of the one that asked; one with a value must
 * be replaced, which the caller asks the user about first.
 */
export function aggiungiPerEtichetta(
  l: LavoroLogin,
  etichetta: string,
  chiede?: string,
): EsitoAggiunta {
  const e = normalizzaEtichetta(etichetta);
  if (e === "") return { esito: "nessuno" };
  const trovato = altroConEtichetta(l, e, chiede);
  if (trovato !== undefined) {
    if (!l.salvati.has(trovato.id) && trovato.valore === "") {
      if (chiede !== undefined) togli(l, chiede);
      return { esito: "vuoto-trovato", id: trovato.id };
    }
    return { esito: "chiedi", trovato };
  }
  const nuovo = inserisci(l, nuovoElemento(e, "", { segreto: sembraSegreta(e) }));
  return { esito: "nuovo", id: nuovo.id };
}

export type EsitoAssestamento =
  | { azione: "fermo" }
  | { azione: "unisci"; esito: EsitoAggiunta }
  | { azione: "segreto" }
  | { azione: "valore" };

/**
 * A new element's label has settled: the label is stored normalised; an
 * empty new element whose label is already in use merges into that one; a
 * plain empty element whose label looks secret turns secret.
 */
export function assestaEtichetta(
  l: LavoroLogin,
  id: string,
  inAttesa: ReadonlySet<string>,
): EsitoAssestamento {
  const e = elemento(l, id);
  if (e === undefined || inAttesa.has(id)) return { azione: "fermo" };
  e.etichetta = normalizzaEtichetta(e.etichetta);
  const nuovo = !l.salvati.has(id);
  if (nuovo && e.valore === "" && e.etichetta !== "" && altroConEtichetta(l, e.etichetta, id)) {
    return { azione: "unisci", esito: aggiungiPerEtichetta(l, e.etichetta, id) };
  }
  if (!e.segreto && e.valore === "" && sembraSegreta(e.etichetta)) {
    e.segreto = true;
    return { azione: "segreto" };
  }
  return { azione: "valore" };
}

export interface Obsolescenza {
  spuntato: boolean;
  dal: string;
}

export type EsitoPreparazione =
  { errore: "descrizione" | "doppie" } | { testata: TestataLogin; corpo: CorpoLogin };

/**
 * What a save writes: new elements with neither value nor note dropped,
 * empty labels named "senza etichetta", two elements in use under one label
 * refused, and the login's obsolescence set or removed.
 */
export function preparaSalvataggio(
  l: LavoroLogin,
  o: Obsolescenza,
  adesso = new Date().toISOString(),
): EsitoPreparazione {
  if (l.testata.attr.descrizione.v.trim() === "") return { errore: "descrizione" };
  const corpo = structuredClone(l.corpo);
  corpo.elementi = corpo.elementi.filter(
    (e) => l.salvati.has(e.id) || e.valore !== "" || e.nota !== "",
  );
  for (const e of corpo.elementi) if (e.etichetta.trim() === "") e.etichetta = "senza etichetta";
  const viste = new Set<string>();
  for (const e of corpo.elementi.filter(elementoInUso)) {
    if (viste.has(e.etichetta)) return { errore: "doppie" };
    viste.add(e.etichetta);
  }
  const testata = structuredClone(l.testata);
  if (o.spuntato) {
    const ob: { dal?: string; dichiarato: string } = {
      dichiarato: l.testata.obsoleto?.dichiarato ?? adesso,
    };
    if (o.dal !== "") ob.dal = o.dal;
    testata.obsoleto = ob;
  } else delete testata.obsoleto;
  return { testata, corpo };
}
