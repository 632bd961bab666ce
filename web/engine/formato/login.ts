// The login model: the header and body that each version of a login carries,
// the rules that keep an element's history immutable (a new value is a new
// element; the old one becomes obsolete, never removed), the stamping that
// records when each field changed, the validation that enforces those rules,
// the merge of an imported entry, keywords and suggestions, and the reading
// of records written by version 1 of the format. Pure functions over plain
// objects; times are ISO-8601 UTC texts, so comparing them as texts orders
// them in time.

import { ErroreLogin } from "../base";
import { tempoCondiviso } from "./tempi-condivisi";
import { membriInOrdine } from "./membri-in-ordine";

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

function adesso(): string {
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

function valoreAttributo(k: ChiaveAttributo, v: unknown): string {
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

/** One element of an imported entry. */
export interface ElementoImportato {
  etichetta: string;
  valore: string;
  modo?: string;
  segreto?: boolean;
  nota?: string;
  inserito?: string;
  obsoletoDal?: string;
}

/** An imported entry, as import files and deposits give it. */
export interface VoceImportata {
  codice: string;
  creato?: string;
  modificato?: string;
  obsoleto?: true | string;
  attr?: Partial<Record<ChiaveAttributo, string>>;
  elementi?: ElementoImportato[];
}

export interface EsitoUnione {
  testata: TestataLogin;
  corpo: CorpoLogin;
  aggiunti: number;
  ignorati: number;
  resiObsoleti: number;
  attributiIgnorati: ChiaveAttributo[];
}

/**
 * Merges an imported entry into a login (or into a new one): values that
 * the login lacks are taken, values that differ are kept and reported,
 * imported elements arrive as new elements and push a different element in
 * use under the same label into obsolescence. Nothing saved is lost.
 */
export function unisciVoce(
  esistente: { testata: TestataLogin; corpo: CorpoLogin } | null | undefined,
  voce: VoceImportata,
  origine: string,
  t: string = adesso(),
): EsitoUnione {
  const T = voce.modificato || t;
  const nuovo = !esistente;
  let testata: TestataLogin;
  let corpo: CorpoLogin;
  if (esistente) {
    testata = structuredClone(esistente.testata);
    corpo = structuredClone(esistente.corpo);
  } else {
    testata = testataVuota(voce.creato || t);
    corpo = corpoVuoto();
    testata.codice = normalizzaCodice(voce.codice);
    testata.origine = origine;
    if (voce.obsoleto === true) testata.obsoleto = { dichiarato: T };
    else if (typeof voce.obsoleto === "string")
      testata.obsoleto = { dal: voce.obsoleto, dichiarato: T };
  }
  const esito: EsitoUnione = {
    testata,
    corpo,
    aggiunti: 0,
    ignorati: 0,
    resiObsoleti: 0,
    attributiIgnorati: [],
  };

  for (const k of chiaviAttributi) {
    const importato = valoreAttributo(k, voce.attr?.[k]);
    if (importato === "") continue;
    const attuale = testata.attr[k]?.v ?? "";
    if (attuale === "") testata.attr[k] = { v: importato, t: nuovo ? T : t };
    else if (attuale !== importato) esito.attributiIgnorati.push(k);
  }

  // Of several imported elements in use under one label only the last stays
  // in use; the earlier ones arrive as obsolete from their own time.
  const elementi = (voce.elementi ?? []).map((e) => ({ ...e }));
  const ultimoPerEtichetta = new Map<string, number>();
  elementi.forEach((e, i) => {
    if (!e.obsoletoDal) ultimoPerEtichetta.set(normalizzaEtichetta(e.etichetta), i);
  });
  elementi.forEach((e, i) => {
    if (!e.obsoletoDal && ultimoPerEtichetta.get(normalizzaEtichetta(e.etichetta)) !== i) {
      e.obsoletoDal = e.inserito || T;
    }
  });
  const ordinati = [
    ...elementi.filter((e) => e.obsoletoDal),
    ...elementi.filter((e) => !e.obsoletoDal),
  ];

  for (const imp of ordinati) {
    const etichetta = normalizzaEtichetta(imp.etichetta);
    if (etichetta === "") continue;
    const valore = comeTesto(imp.valore);
    const nota = comeTesto(imp.nota);
    const base: Partial<Elemento> = {
      modo: imp.modo === "mnemonico" ? "mnemonico" : "chiaro",
      segreto: imp.segreto === true,
      nota,
      origine,
    };
    if (nota !== "") base.notaT = imp.inserito || T;
    if (imp.obsoletoDal) {
      const gia = corpo.elementi.some(
        (e) => !elementoInUso(e) && e.etichetta === etichetta && e.valore === valore,
      );
      if (gia) {
        esito.ignorati++;
        continue;
      }
      corpo.elementi.push(
        nuovoElemento(etichetta, valore, {
          ...base,
          obsoletoDal: imp.obsoletoDal,
          dichiarato: T,
          inserito: imp.inserito || T,
        }),
      );
      esito.aggiunti++;
      continue;
    }
    const i = corpo.elementi.findIndex((e) => elementoInUso(e) && e.etichetta === etichetta);
    if (i >= 0 && corpo.elementi[i]!.valore === valore) {
      esito.ignorati++;
      continue;
    }
    const elemento = nuovoElemento(etichetta, valore, {
      ...base,
      inserito: nuovo ? imp.inserito || T : t,
    });
    if (i >= 0) {
      dichiaraObsoleto(corpo.elementi[i]!, T, t);
      esito.resiObsoleti++;
      corpo.elementi.splice(i, 0, elemento);
    } else {
      const primoObsoleto = corpo.elementi.findIndex((e) => !elementoInUso(e));
      if (primoObsoleto < 0) corpo.elementi.push(elemento);
      else corpo.elementi.splice(primoObsoleto, 0, elemento);
    }
    esito.aggiunti++;
  }
  testata.etichette = etichetteInUso(corpo);
  testata.modificato = ultimoTimbro(testata, corpo);
  return esito;
}

/** The code a version-1 login gets from its description. */
export function slugDescrizione(descrizione: string): string {
  const s = comeTesto(descrizione)
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "")
    .slice(0, 60)
    .replace(/-+$/, "");
  return s === "" ? "login" : s;
}

function oggetto(v: unknown): Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v)
    ? (v as Record<string, unknown>)
    : {};
}

function elementiGrezzi(corpo: unknown): Record<string, unknown>[] {
  const e = oggetto(corpo).elementi;
  return Array.isArray(e) ? e.map(oggetto) : [];
}

/**
 * Whether a parsed attribute is already what reading makes of it: a text
 * value and a time, no other member, in that order (a header written again
 * keeps the order it had). Such an object, fresh from the parser and held
 * by nobody else, is kept as it is: opening a Bunch reads every login's
 * header, and a copy of each of its attributes doubled what the collector
 * had to handle.
 */
function attributoGiaInForma(a: Record<string, unknown>): a is Attributo & Record<string, unknown> {
  if (typeof a.v !== "string" || typeof a.t !== "string" || a.t === "") return false;
  let n = 0;
  for (const chiave in a) {
    if ((n === 0 && chiave !== "v") || (n === 1 && chiave !== "t") || n === 2) return false;
    n++;
  }
  return n === 2 && Object.getPrototypeOf(a) === Object.prototype;
}

/**
 * A stored header as a version-2 header. Reading is tolerant: a damaged but
 * decryptable record still shows, with empty texts where fields are missing.
 * A version-1 header needs its body, which held some of the attributes.
 * Members of `salvata` already in their form are kept, not copied (as its
 * other members always were): give it what the parser just made.
 */
export function leggiTestataLogin(salvata: unknown, corpoSalvato?: unknown): TestataLogin {
  return testataDaSalvata(salvata, corpoSalvato, false);
}

/**
 * `leggiTestataLogin` for an object fresh from the parser that nobody else
 * holds: a version-2 header is made of that object itself, its members set
 * in place, not copied into a new one. Opening a Bunch reads every login's
 * header, and the copy was one more object per login for the collector.
 */
export function leggiTestataLoginAnalizzata(
  salvata: unknown,
  corpoSalvato?: unknown,
): TestataLogin {
  const semplice =
    typeof salvata === "object" &&
    salvata !== null &&
    Object.getPrototypeOf(salvata) === Object.prototype;
  return testataDaSalvata(salvata, corpoSalvato, semplice);
}

function testataDaSalvata(salvata: unknown, corpoSalvato: unknown, inPosto: boolean): TestataLogin {
  const s = oggetto(salvata);
  if (s.v === 2) {
    const creato = comeTesto(s.creato);
    const attrSalvati = oggetto(s.attr);
    // The parser's attribute object, holding just the attributes in order, is kept.
    const inOrdine = inPosto && membriInOrdine(attrSalvati, chiaviAttributi);
    const attr = (inOrdine ? attrSalvati : {}) as Record<ChiaveAttributo, Attributo>;
    // Equal times share one text: an attribute held by the caller is left
    // as it is, one fresh from the parser or made here takes the shared text.
    const tempi = [creato];
    for (let i = 0; i < chiaviAttributi.length; i++) {
      const k = chiaviAttributi[i]!;
      const a = oggetto(attrSalvati[k]);
      if (!attributoGiaInForma(a)) {
        attr[k] = { v: comeTesto(a.v), t: tempoCondiviso(tempi, comeTesto(a.t) || creato) };
        continue;
      }
      if (inPosto) a.t = tempoCondiviso(tempi, a.t);
      attr[k] = a;
    }
    const etichette = (Array.isArray(s.etichette) ? s.etichette : [])
      .map((e) => normalizzaEtichetta(comeTesto(e)))
      .filter((e) => e !== "");
    const codice = normalizzaCodice(comeTesto(s.codice));
    const modificato = tempoCondiviso(tempi, comeTesto(s.modificato));
    // Assigned in the spread's order: a member the object lacks comes last,
    // in this order, as the copy would have it.
    const testata = inPosto ? s : { ...s };
    testata.v = 2;
    testata.codice = codice;
    testata.attr = attr;
    testata.etichette = etichette;
    testata.creato = creato;
    testata.modificato = modificato;
    return testata as unknown as TestataLogin;
  }
  const creato = comeTesto(s.creato) || adesso();
  const m = comeTesto(s.modificato) || creato;
  const c = oggetto(corpoSalvato);
  const testata = testataVuota(creato);
  const da: [ChiaveAttributo, unknown][] = [
    ["descrizione", s.descrizione],
    ["organizzazione", s.organizzazione],
    ["utente", s.proprietario],
    ["entita", s.soggetto],
    ["tipo", s.tipo],
    ["urlAccesso", s.url],
    ["urlDocumentazione", c.urlDocumentazione],
    ["secondoLivello", c.verifica],
    ["istruzioni", c.istruzioni],
    ["note", c.note],
  ];
  for (const [k, v] of da) testata.attr[k] = { v: comeTesto(v).trim(), t: m };
  const parole = Array.isArray(s.parole) ? s.parole.map(comeTesto).join(" ") : s.parole;
  testata.attr.paroleChiave = { v: dividiParoleChiave(parole).join(" "), t: m };
  const etichette: string[] = [];
  for (const e of elementiGrezzi(corpoSalvato)) {
    if (e.scadenza) continue;
    const n = normalizzaEtichetta(comeTesto(e.etichetta));
    if (n !== "" && !etichette.includes(n)) etichette.push(n);
  }
  testata.etichette = etichette;
  if (s.obsoleto) testata.obsoleto = { dichiarato: m };
  testata.codice = slugDescrizione(comeTesto(s.descrizione));
  testata.modificato = m;
  return testata;
}

function testoNonVuoto(v: unknown): string | undefined {
  return typeof v === "string" && v !== "" ? v : undefined;
}

/** A time read from version 1 in the one stored form, or the fallback. */
function isoOppure(v: unknown, ripiego: string): string {
  const d = typeof v === "string" || typeof v === "number" ? new Date(v) : null;
  return d && !Number.isNaN(d.getTime()) ? d.toISOString() : ripiego;
}

/**
 * A stored body as a version-2 body; `d` (the header's `modificato`) stands
 * in for missing insertion times. Version-1 elements get ids from their
 * positions, and an expiry becomes obsolescence.
 */
export function leggiCorpoLogin(salvato: unknown, d: string): CorpoLogin {
  const versione1 = oggetto(salvato).v !== 2;
  const elementi = elementiGrezzi(salvato).map((e, i): Elemento => {
    const el: Elemento = {
      id: testoNonVuoto(e.id) ?? "v1-" + i,
      etichetta: normalizzaEtichetta(comeTesto(e.etichetta)),
      valore: comeTesto(e.valore),
      modo: e.modo === "mnemonico" ? "mnemonico" : "chiaro",
      segreto: e.segreto === true,
      nota: comeTesto(e.nota),
      inserito: testoNonVuoto(e.inserito) ?? d,
    };
    for (const k of ["notaT", "obsoletoDal", "dichiarato", "origine"] as const) {
      const v = testoNonVuoto(e[k]);
      if (v !== undefined) el[k] = v;
    }
    if (versione1 && e.scadenza) {
      el.obsoletoDal = isoOppure(e.scadenza, d);
      el.dichiarato = d;
    }
    return el;
  });
  return { v: 2, elementi };
}

const collazione = new Intl.Collator("it");

function perFrequenza(conteggi: Map<string, number>): string[] {
  return [...conteggi.entries()]
    .sort((a, b) => b[1] - a[1] || collazione.compare(a[0], b[0]))
    .map(([v]) => v);
}

/** Every keyword of the headers, most used first. */
export function paroleFrequenti(testate: Iterable<TestataLogin>): string[] {
  const conteggi = new Map<string, number>();
  for (const t of testate) {
    for (const p of dividiParoleChiave(t.attr?.paroleChiave?.v)) {
      conteggi.set(p, (conteggi.get(p) ?? 0) + 1);
    }
  }
  return perFrequenza(conteggi);
}

/** The one-line values of an attribute across the headers, most used first. */
export function valoriFrequenti(
  testate: Iterable<TestataLogin>,
  chiave: ChiaveAttributo,
): string[] {
  const conteggi = new Map<string, number>();
  for (const t of testate) {
    const v = comeTesto(t.attr?.[chiave]?.v).trim();
    if (v === "" || /[\r\n]/.test(v)) continue;
    conteggi.set(v, (conteggi.get(v) ?? 0) + 1);
  }
  return perFrequenza(conteggi);
}

function piega(testo: string): string {
  return testo
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .toLowerCase();
}

function haParolaCheInizia(valorePiegato: string, digitato: string): boolean {
  return valorePiegato.split(/[\s._@/-]+/u).some((p) => p !== "" && p.startsWith(digitato));
}

/** Values that match a typed text: by prefix, then by a word's prefix, then anywhere. */
export function suggerimenti(
  valori: readonly string[],
  digitato: string,
  massimo: number = 8,
): string[] {
  const d = piega(comeTesto(digitato));
  if (d === "") return valori.slice(0, massimo);
  const proprio = comeTesto(digitato).trim();
  const gruppi: string[][] = [[], [], []];
  for (const v of valori) {
    if (v.trim() === proprio) continue;
    const p = piega(v);
    if (p.startsWith(d)) gruppi[0]!.push(v);
    else if (haParolaCheInizia(p, d)) gruppi[1]!.push(v);
    else if (p.includes(d)) gruppi[2]!.push(v);
  }
  return gruppi.flat().slice(0, massimo);
}

/** The suggestion to highlight: the current one, or the first prefix match, or −1. */
export function indiceSuggerito(
  valori: readonly string[],
  digitato: string,
  attuale: number = -1,
): number {
  if (attuale >= 0 && attuale < valori.length) return attuale;
  const d = piega(comeTesto(digitato));
  if (d === "") return -1;
  return valori.findIndex((v) => {
    const p = piega(v);
    return p.startsWith(d) || haParolaCheInizia(p, d);
  });
}
