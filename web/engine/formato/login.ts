// The login model: the header and body that each version of a login carries,
// the rules that keep an element's history immutable (a new value is a new
// element; the old one becomes obsolete, never removed), the stamping that
// records when each field changed, and the validation that enforces those
// rules. The merge of an imported entry (unione-voce.ts), keywords and
// suggestions (suggerimenti.ts) and the reading of stored records, version 1
// included (lettura-login.ts), build on it. Pure functions over plain
// objects; times are ISO-8601 UTC texts, so comparing them as texts orders
// them in time.

import { ErroreLogin } from "../base";

/** The 11 attribute keys of a login, in their fixed order. */
export const chiaviAttributi = Object.freeze([
  "descrizione",
  "organizzazione",
  "utente",
  "entita",
  "tipo",
  "urlAccesso",
  "urlDocumentazione",
  "secondoLivello",
  "istruzioni",
  "paroleChiave",
  "note",
] as const);

export type ChiaveAttributo = (typeof chiaviAttributi)[number];

/** An attribute's value and the time of its last change. */
export interface Attributo {
  v: string;
  t: string;
}

export interface Obsolescenza {
  dal?: string;
  dichiarato: string;
}

/** The login header (version 2). */
export interface TestataLogin {
  v: 2;
  codice: string;
  attr: Record<ChiaveAttributo, Attributo>;
  etichette: string[];
  creato: string;
  modificato: string;
  obsoleto?: Obsolescenza;
  origine?: string;
}

export type ModoElemento = "chiaro" | "mnemonico";

/** One element of a login body. */
export interface Elemento {
  id: string;
  etichetta: string;
  valore: string;
  modo: ModoElemento;
  segreto: boolean;
  nota: string;
  inserito: string;
  notaT?: string;
  obsoletoDal?: string;
  dichiarato?: string;
  origine?: string;
}

/** The login body (version 2). */
export interface CorpoLogin {
  v: 2;
  elementi: Elemento[];
}

export function adesso(): string {
  return new Date().toISOString();
}

/** A text as it stands, the empty text for a missing value, else its text form. */
export function comeTesto(v: unknown): string {
  if (typeof v === "string") return v;
  if (v === undefined || v === null) return "";
  return String(v);
}

/** A header with every attribute empty, stamped at `t`. */
export function testataVuota(t: string = adesso()): TestataLogin {
  const attr = {} as Record<ChiaveAttributo, Attributo>;
  for (const k of chiaviAttributi) attr[k] = { v: "", t };
  return { v: 2, codice: "", attr, etichette: [], creato: t, modificato: t };
}

export function corpoVuoto(): CorpoLogin {
  return { v: 2, elementi: [] };
}

/** A label as stored: NFC, trimmed, single spaces, lower case. */
export function normalizzaEtichetta(testo: string): string {
  return comeTesto(testo).normalize("NFC").trim().replace(/\s+/gu, " ").toLowerCase();
}

/** A code as stored: NFC, trimmed, lower case, runs of white space as one "-". */
export function normalizzaCodice(testo: string): string {
  return comeTesto(testo).normalize("NFC").trim().toLowerCase().replace(/\s+/gu, "-");
}

const FORMA_CODICE = /^[\p{Ll}\p{Lo}\p{N}][\p{Ll}\p{Lo}\p{N}._@+-]{0,79}$/u;

/** Whether a code may be stored: 1 to 80 characters, starting with a lower-case letter or a digit. */
export function codiceValido(testo: string): boolean {
  return typeof testo === "string" && FORMA_CODICE.test(testo);
}

/** The next numeric code: the largest code of 1 to 15 digits, plus one. */
export function prossimoCodice(codici: Iterable<string>): string {
  let massimo = 0;
  for (const c of codici) {
    if (typeof c === "string" && /^[0-9]{1,15}$/.test(c)) massimo = Math.max(massimo, Number(c));
  }
  return String(massimo + 1);
}

let contatoreElementi = 0;

/** A new element id: time, a per-page counter and a random number, in base 36. */
export function nuovoIdElemento(ms: number = Date.now()): string {
  contatoreElementi = (contatoreElementi + 1) % 1296;
  const caso = Math.floor(Math.random() * 1296);
  return (
    ms.toString(36) +
    contatoreElementi.toString(36).padStart(2, "0") +
    caso.toString(36).padStart(2, "0")
  );
}

/** A new element in use, inserted at `t` unless `extra` says otherwise. */
export function nuovoElemento(
  etichetta: string,
  valore: string = "",
  extra: Partial<Elemento> = {},
  t: string = adesso(),
): Elemento {
  return {
    id: nuovoIdElemento(),
    etichetta: normalizzaEtichetta(etichetta),
    valore,
    modo: "chiaro",
    segreto: false,
    nota: "",
    inserito: t,
    ...extra,
  };
}

/** An element is in use while it has no time from which it is obsolete. */
export function elementoInUso(e: Elemento): boolean {
  return !e.obsoletoDal;
}

/** Declares an element obsolete from `dal`, declared at `t`. */
export function dichiaraObsoleto(e: Elemento, dal: string, t: string = adesso()): void {
  e.obsoletoDal = dal;
  e.dichiarato = t;
}

function trovaElemento(corpo: CorpoLogin, id: string): number {
  const i = corpo.elementi.findIndex((e) => e.id === id);
  if (i < 0) throw new ErroreLogin("Elemento inesistente.");
  return i;
}

/**
 * Gives an element a new value the only way the history allows: the old
 * element becomes obsolete and a new one, with the same label and flags,
 * stands just before it.
 */
export function sostituisciElemento(
  corpo: CorpoLogin,
  id: string,
  dal: string,
  valore: string = "",
  t: string = adesso(),
): Elemento {
  const i = trovaElemento(corpo, id);
  const vecchio = corpo.elementi[i]!;
  if (!elementoInUso(vecchio)) throw new ErroreLogin("L'elemento è già obsoleto.");
  dichiaraObsoleto(vecchio, dal, t);
  const nuovo = nuovoElemento(
    vecchio.etichetta,
    valore,
    { modo: vecchio.modo, segreto: vecchio.segreto },
    t,
  );
  corpo.elementi.splice(i, 0, nuovo);
  return nuovo;
}

/**
 * Brings an obsolete element back as a new copy in use; whatever stood in
 * use under the same label becomes obsolete now.
 */
export function rimettiInUso(corpo: CorpoLogin, id: string, t: string = adesso()): Elemento {
  const vecchio = corpo.elementi[trovaElemento(corpo, id)]!;
  if (elementoInUso(vecchio)) throw new ErroreLogin("L'elemento è già in uso.");
  for (const e of corpo.elementi) {
    if (elementoInUso(e) && e.etichetta === vecchio.etichetta) dichiaraObsoleto(e, t, t);
  }
  const copia = nuovoElemento(
    vecchio.etichetta,
    vecchio.valore,
    { modo: vecchio.modo, segreto: vecchio.segreto, nota: vecchio.nota },
    t,
  );
  const primoObsoleto = corpo.elementi.findIndex((e) => !elementoInUso(e));
  if (primoObsoleto < 0) corpo.elementi.push(copia);
  else corpo.elementi.splice(primoObsoleto, 0, copia);
  return copia;
}

/** Elements in use in their order, then obsolete ones, newest obsolescence first. */
export function ordinaElementi(elementi: readonly Elemento[]): Elemento[] {
  const inUso = elementi.filter(elementoInUso);
  const obsoleti = elementi
    .filter((e) => !elementoInUso(e))
    .sort((a, b) => comeTesto(b.obsoletoDal).localeCompare(comeTesto(a.obsoletoDal), "en"));
  return [...inUso, ...obsoleti];
}

/** The labels of the elements in use, in body order. */
export function etichetteInUso(corpo: CorpoLogin): string[] {
  return corpo.elementi.filter(elementoInUso).map((e) => e.etichetta);
}

/** The latest stamp of a login: of its creation, attributes, obsolescence and elements. */
export function ultimoTimbro(testata: TestataLogin, corpo: CorpoLogin): string {
  let ultimo = "";
  const considera = (t: unknown): void => {
    if (typeof t === "string" && t !== "" && t > ultimo) ultimo = t;
  };
  considera(testata.creato);
  for (const k of chiaviAttributi) considera(testata.attr[k]?.t);
  considera(testata.obsoleto?.dichiarato);
  for (const e of corpo.elementi) {
    considera(e.inserito);
    considera(e.notaT);
    considera(e.dichiarato);
  }
  return ultimo === "" ? testata.creato : ultimo;
}

/** Keywords of a text: lower case, split on white space, "," and ";", without repeats. */
export function dividiParoleChiave(testo: unknown): string[] {
  const parole: string[] = [];
  for (const p of comeTesto(testo)
    .toLowerCase()
    .split(/[\s,;]+/u)) {
    const q = p.trim();
    if (q !== "" && !parole.includes(q)) parole.push(q);
  }
  return parole;
}

export function valoreAttributo(k: ChiaveAttributo, v: unknown): string {
  return k === "paroleChiave" ? dividiParoleChiave(v).join(" ") : comeTesto(v).trim();
}

/**
 * Stamps a login before it is saved, in place: normalised code, labels and
 * keywords, and for every attribute and element the time it last changed
 * (now for what differs from the previous version, the old stamp for what
 * does not).
 */
export function timbraLogin(
  testata: TestataLogin,
  corpo: CorpoLogin,
  precTestata?: TestataLogin | null,
  precCorpo?: CorpoLogin | null,
  t: string = adesso(),
): { testata: TestataLogin; corpo: CorpoLogin } {
  testata.codice = normalizzaCodice(testata.codice);
  testata.attr ??= {} as Record<ChiaveAttributo, Attributo>;
  for (const k of chiaviAttributi) {
    const attuale = testata.attr[k];
    const v = valoreAttributo(k, attuale?.v);
    const prec = precTestata?.attr?.[k];
    if (prec && prec.v === v) testata.attr[k] = { v: prec.v, t: prec.t };
    else testata.attr[k] = { v, t: precTestata ? t : attuale?.t || t };
  }
  const precedenti = new Map((precCorpo?.elementi ?? []).map((e) => [e.id, e]));
  for (const e of corpo.elementi) {
    e.etichetta = normalizzaEtichetta(e.etichetta);
    const p = precedenti.get(e.id);
    if (p) {
      e.inserito = e.valore !== p.valore || e.etichetta !== p.etichetta ? t : p.inserito;
      if (e.nota !== p.nota) e.notaT = t;
      if (!elementoInUso(e) && elementoInUso(p) && !e.dichiarato) e.dichiarato = t;
    } else {
      if (!e.inserito) e.inserito = t;
      if (e.nota && !e.notaT) e.notaT = t;
    }
    if (elementoInUso(e)) delete e.dichiarato;
  }
  testata.etichette = etichetteInUso(corpo);
  if (
    testata.obsoleto &&
    precTestata?.obsoleto &&
    testata.obsoleto.dal === precTestata.obsoleto.dal
  ) {
    testata.obsoleto.dichiarato = precTestata.obsoleto.dichiarato;
  }
  testata.modificato = ultimoTimbro(testata, corpo);
  return { testata, corpo };
}

function traCaporali(etichette: string[]): string {
  return etichette.map((e) => "«" + e + "»").join(", ");
}

/**
 * Checks a stamped login against its previous body; the first fault wins
 * and is raised as `ErroreLogin`. Saved elements are immutable: they can
 * only be declared obsolete and replaced.
 */
export function validaLogin(
  testata: TestataLogin,
  corpo: CorpoLogin,
  precCorpo?: CorpoLogin | null,
): void {
  if (comeTesto(testata.attr?.descrizione?.v).trim() === "") {
    throw new ErroreLogin("Manca la descrizione.");
  }
  if (!codiceValido(testata.codice)) {
    throw new ErroreLogin(
      "Codice non valido: «" +
        comeTesto(testata.codice) +
        "». Usa lettere minuscole, cifre e . _ - @ + (al massimo 80).",
    );
  }
  for (const e of corpo.elementi) {
    if (!e.etichetta) throw new ErroreLogin("Un elemento è senza etichetta.");
    if (normalizzaEtichetta(e.etichetta) !== e.etichetta) {
      throw new ErroreLogin("Etichetta non normalizzata: «" + e.etichetta + "».");
    }
  }
  const viste = new Set<string>();
  const doppie: string[] = [];
  for (const e of corpo.elementi.filter(elementoInUso)) {
    const n = normalizzaEtichetta(e.etichetta);
    if (viste.has(n) && !doppie.includes(n)) doppie.push(n);
    viste.add(n);
  }
  if (doppie.length > 0) {
    throw new ErroreLogin(
      "Due elementi in uso con la stessa etichetta: " +
        traCaporali(doppie) +
        ". Dichiara obsoleto quello vecchio.",
    );
  }
  const ids = new Set(corpo.elementi.map((e) => e.id));
  if (ids.size !== corpo.elementi.length) {
    throw new ErroreLogin("Due elementi con lo stesso identificativo.");
  }
  if (!precCorpo) return;
  const mancanti = precCorpo.elementi.filter((p) => !ids.has(p.id)).map((p) => p.etichetta);
  if (mancanti.length > 0) {
    throw new ErroreLogin(
      "Gli elementi non si cancellano: dichiara obsoleto " + traCaporali(mancanti) + ".",
    );
  }
  const precedenti = new Map(precCorpo.elementi.map((p) => [p.id, p]));
  for (const e of corpo.elementi) {
    const p = precedenti.get(e.id);
    if (!p) continue;
    const l = "«" + p.etichetta + "»";
    if (e.valore !== p.valore || e.etichetta !== p.etichetta) {
      throw new ErroreLogin(
        "Gli elementi salvati non si modificano: per " + l + " usa Sostituisci.",
      );
    }
    if (e.segreto !== p.segreto || e.modo !== p.modo) {
      throw new ErroreLogin(
        "I contrassegni di un elemento salvato (segreto, mnemonico) non si cambiano: per " +
          l +
          " usa Sostituisci.",
      );
    }
    if (!elementoInUso(p) && e.obsoletoDal !== p.obsoletoDal) {
      throw new ErroreLogin(
        "La data d'obsolescenza di " +
          l +
          " non si cambia; per riprenderlo usa Rimetti in uso (crea una copia in uso).",
      );
    }
    if (!elementoInUso(p) && e.nota !== p.nota) {
      throw new ErroreLogin("La nota di un elemento obsoleto (" + l + ") non si cambia.");
    }
  }
}
