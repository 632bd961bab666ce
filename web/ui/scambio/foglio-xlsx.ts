// A small, tolerant reader of XLSX workbooks: it unpacks only the XML parts
// (never media, printer settings or embedded files), under one budget for
// all of them, and reads each part in one pass, so a part of tags left open
// costs time in proportion to its size. Cells stay sparse, so a lone cell in
// the last column makes no row of 16,384 cells.

import { ZipReader, type Entry } from "@zip.js/zip.js";
import { ErroreScambio } from "./errori";
import { chiaveIntestazione, mappaIntestazioni } from "./foglio-intestazioni";
import { attributiXml, nomeLocale, scorriXml } from "./scorri-xml";
import {
  MASSIMO_RIGHE_LOGIN,
  messaggioTroppeRighe,
  type FoglioLetto,
  type RigaFoglio,
} from "./foglio-tipi";
import {
  eZip,
  inflaVoce,
  LettoreZip,
  LIMITE_VOCI_ZIP,
  MESSAGGIO_TROPPE_VOCI,
  MESSAGGIO_ZIP_ROVINATO,
  Raccolta,
  Tetto,
} from "./pacchetti";

const ULTIMA_COLONNA = 16_383;
const PARTE_XML = /\.(xml|rels)$/i;
const CARTELLE_ESCLUSE = /^xl\/(media|printerSettings|embeddings)\//i;

async function vociDi(lettore: ZipReader<unknown>): Promise<Entry[]> {
  const voci: Entry[] = [];
  for await (const voce of lettore.getEntriesGenerator()) {
    voci.push(voce);
    if (voci.length > LIMITE_VOCI_ZIP) throw new ErroreScambio(MESSAGGIO_TROPPE_VOCI);
  }
  return voci;
}

/** The XML parts of a package, decoded, under one size budget whatever the headers declare. */
async function partiXml(byte: Uint8Array): Promise<Map<string, string>> {
  const lettore = new ZipReader(new LettoreZip(byte), { useWebWorkers: false });
  const parti = new Map<string, string>();
  const tetto = new Tetto();
  try {
    let voci: Entry[];
    try {
      voci = await vociDi(lettore);
    } catch (e) {
      if (e instanceof ErroreScambio) throw e;
      throw new ErroreScambio(MESSAGGIO_ZIP_ROVINATO);
    }
    for (const voce of voci) {
      const nome = voce.filename.replace(/^\/+/, "");
      if (voce.directory || !PARTE_XML.test(nome) || CARTELLE_ESCLUSE.test(nome)) continue;
      const raccolta = new Raccolta(tetto);
      try {
        await inflaVoce(voce, raccolta);
      } catch (e) {
        if (e instanceof ErroreScambio) throw e;
        throw new ErroreScambio(MESSAGGIO_ZIP_ROVINATO);
      }
      parti.set(nome, raccolta.testo());
    }
  } finally {
    await lettore.close().catch(() => undefined);
  }
  return parti;
}

/** Whether bytes are an XLSX package: a ZIP holding "xl/workbook.xml". */
export async function eFoglioExcel(byte: Uint8Array): Promise<boolean> {
  if (!eZip(byte)) return false;
  const lettore = new ZipReader(new LettoreZip(byte), { useWebWorkers: false });
  try {
    let n = 0;
    for await (const voce of lettore.getEntriesGenerator()) {
      if (voce.filename.replace(/^\/+/, "") === "xl/workbook.xml") return true;
      if (++n > LIMITE_VOCI_ZIP) return false;
    }
    return false;
  } catch {
    return false;
  } finally {
    await lettore.close().catch(() => undefined);
  }
}

const ENTITA: Record<string, string> = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'" };

function carattere(codice: number): string {
  return Number.isInteger(codice) && codice >= 0 && codice <= 0x10ffff
    ? String.fromCodePoint(codice)
    : "\uFFFD";
}

/** A cell text as written: entities and character references, then `_xHHHH_` escapes. */
export function testoCella(grezzo: string): string {
  return grezzo
    .replace(/&(#x[0-9a-f]+|#[0-9]+|[a-z]+);/gi, (tutto, nome: string) => {
      if (nome[0] === "#")
        return carattere(
          nome[1] === "x" || nome[1] === "X" ? parseInt(nome.slice(2), 16) : Number(nome.slice(1)),
        );
      return ENTITA[nome.toLowerCase()] ?? tutto;
    })
    .replace(/_x([0-9a-f]{4})_/gi, (_, h: string) => String.fromCharCode(parseInt(h, 16)));
}

/** The attributes of a tag head, names as written; a repeated name keeps its last value. */
function attributi(xml: string, da: number, a: number): Map<string, string> {
  const m = new Map<string, string>();
  for (const [nome, valore] of attributiXml(xml, da, a)) m.set(nome, testoCella(valore));
  return m;
}

/** The attributes of every tag named `tag` (any prefix), in order. */
function tagDi(xml: string, tag: string): Array<Map<string, string>> {
  const trovati: Array<Map<string, string>> = [];
  scorriXml(xml, {
    apre: (nome, da, a) => {
      if (nomeLocale(nome) === tag) trovati.push(attributi(xml, da, a));
    },
    chiude: () => {},
    testo: () => {},
  });
  return trovati;
}

/**
 * The text of rich-text runs: what the `t` elements hold, phonetic runs
 * (`rPh`) left out. Fed the tags and text of one string, element by element.
 */
class TestoRuns {
  testo = "";
  private inT = false;
  private fonetica = 0;

  apre(locale: string, vuota: boolean): void {
    if (vuota) return;
    if (locale === "rPh") this.fonetica++;
    else if (locale === "t" && this.fonetica === 0) this.inT = true;
  }

  chiude(locale: string): void {
    if (locale === "rPh") this.fonetica = Math.max(0, this.fonetica - 1);
    else if (locale === "t") this.inT = false;
  }

  /** Text inside the runs: as written (entities to decode), or a CDATA section's, kept as it is. */
  aggiungi(grezzo: string, cdata: boolean): void {
    if (this.inT) this.testo += cdata ? grezzo : testoCella(grezzo);
  }
}

/**
 * The shared strings, each `si` the text of its runs. A `si` left open ends
 * where the next one begins, or at the end of the part.
 */
function stringheCondivise(xml: string | undefined): string[] {
  if (xml === undefined) return [];
  const stringhe: string[] = [];
  let si: TestoRuns | null = null;
  const chiudi = () => {
    if (si !== null) stringhe.push(si.testo);
    si = null;
  };
  scorriXml(xml, {
    apre: (nome, _da, _a, vuota) => {
      const locale = nomeLocale(nome);
      if (locale === "si") {
        chiudi();
        if (vuota) stringhe.push("");
        else si = new TestoRuns();
      } else si?.apre(locale, vuota);
    },
    chiude: (nome) => {
      const locale = nomeLocale(nome);
      if (locale === "si") chiudi();
      else si?.chiude(locale);
    },
    testo: (da, a, cdata) => si?.aggiungi(xml.slice(da, a), cdata),
  });
  chiudi();
  return stringhe;
}

/** A column's index from the letters of a cell reference, or null without letters. */
export function indiceColonna(riferimento: string): number | null {
  const m = /^([A-Za-z]{1,4})/.exec(riferimento);
  if (!m) return null;
  let n = 0;
  for (const c of m[1]!.toUpperCase()) n = n * 26 + (c.charCodeAt(0) - 64);
  return n - 1;
}

/** One cell being read: its attributes, its first value and its inline string. */
interface Cella {
  attr: Map<string, string>;
  /** The first `v`'s raw text; null without one. */
  v: string | null;
  inV: boolean;
  /** The first `is`'s runs; null without one. */
  is: TestoRuns | null;
  inIs: boolean;
}

/**
 * The rows of one sheet part, sparse, and how many cells were numbers. One
 * pass: a row or cell left open ends where the next one begins (or at its
 * row's end, or at the end of the part).
 */
function righeFoglio(xml: string, condivise: string[]): { righe: RigaFoglio[]; numeri: number } {
  const righe: RigaFoglio[] = [];
  let numeri = 0;
  let precedente = 0;
  let riga: RigaFoglio | null = null;
  let colonna = -1;
  let cella: Cella | null = null;

  const chiudiCella = () => {
    const c = cella;
    cella = null;
    if (c === null || riga === null) return;
    const dalRif = indiceColonna(c.attr.get("r") ?? "");
    colonna = dalRif ?? colonna + 1;
    if (colonna < 0 || colonna > ULTIMA_COLONNA) return;
    const v = c.v;
    let testo: string;
    switch (c.attr.get("t")) {
      case "s":
        testo = condivise[Number(v ?? "")] ?? "";
        break;
      case "inlineStr":
        testo = c.is?.testo ?? "";
        break;
      case "str":
        testo = testoCella(v ?? "");
        break;
      case "b":
        testo = v?.trim() === "1" ? "TRUE" : v?.trim() === "0" ? "FALSE" : "";
        break;
      case "e":
        testo = "";
        break;
      default:
        testo = testoCella(v ?? "");
        if (testo !== "") numeri++;
    }
    riga.celle[colonna] = testo;
  };
  const chiudiRiga = () => {
    chiudiCella();
    if (riga !== null) righe.push(riga);
    riga = null;
  };
  const apriRiga = (ar: Map<string, string>) => {
    chiudiRiga();
    if (righe.length >= MASSIMO_RIGHE_LOGIN + 1) throw new ErroreScambio(messaggioTroppeRighe());
    const dato = Number(ar.get("r"));
    const n = Number.isInteger(dato) && dato > 0 ? dato : precedente + 1;
    precedente = n;
    riga = { n, celle: [] };
    colonna = -1;
  };

  scorriXml(xml, {
    apre: (nome, da, a, vuota) => {
      const locale = nomeLocale(nome);
      if (locale === "row") {
        apriRiga(attributi(xml, da, a));
        if (vuota) chiudiRiga();
        return;
      }
      if (riga === null) return;
      if (locale === "c") {
        chiudiCella();
        cella = { attr: attributi(xml, da, a), v: null, inV: false, is: null, inIs: false };
        if (vuota) chiudiCella();
        return;
      }
      const c: Cella | null = cella;
      if (c === null) return;
      if (locale === "v" && c.v === null) {
        c.v = "";
        c.inV = !vuota;
      } else if (locale === "is" && c.is === null) {
        c.is = new TestoRuns();
        c.inIs = !vuota;
      } else if (c.inIs) c.is!.apre(locale, vuota);
    },
    chiude: (nome) => {
      const locale = nomeLocale(nome);
      if (locale === "row") chiudiRiga();
      else if (locale === "c") chiudiCella();
      else if (cella !== null) {
        const c: Cella = cella;
        if (locale === "v") c.inV = false;
        else if (locale === "is") c.inIs = false;
        else if (c.inIs) c.is!.chiude(locale);
      }
    },
    testo: (da, a, cdata) => {
      const c: Cella | null = cella;
      if (c === null) return;
      if (c.inV) c.v += xml.slice(da, a);
      else if (c.inIs) c.is!.aggiungi(xml.slice(da, a), cdata);
    },
  });
  chiudiRiga();
  return { righe, numeri };
}

/** A relationship target as a package path: absolute ones as they are, others under "xl/". */
function percorsoBersaglio(bersaglio: string): string {
  const p = bersaglio.startsWith("/") ? bersaglio.slice(1) : "xl/" + bersaglio;
  return p.replace(/\/\.\//g, "/");
}

function haDescrizione(riga: RigaFoglio | undefined): boolean {
  return (
    riga !== undefined &&
    riga.n === 1 &&
    riga.celle.some((c) => mappaIntestazioni.get(chiaveIntestazione(c)) === "descrizione")
  );
}

/**
 * The rows of the sheet to import: the one named "data", else the first
 * whose row 1 has a description column.
 */
export async function leggiXlsx(byte: Uint8Array): Promise<FoglioLetto> {
  const parti = await partiXml(byte);
  const cartella = parti.get("xl/workbook.xml");
  if (cartella === undefined)
    throw new ErroreScambio("Non è un foglio Excel (.xlsx): manca la cartella di lavoro.");
  const relazioni = new Map<string, string>();
  const rels = parti.get("xl/_rels/workbook.xml.rels") ?? "";
  for (const a of tagDi(rels, "Relationship")) {
    const id = a.get("Id");
    const bersaglio = a.get("Target");
    if (id !== undefined && bersaglio !== undefined)
      relazioni.set(id, percorsoBersaglio(bersaglio));
  }
  const fogli: Array<{ nome: string; percorso: string }> = [];
  for (const a of tagDi(cartella, "sheet")) {
    const rif = [...a.entries()].find(([k]) => k === "id" || k.endsWith(":id"))?.[1];
    const percorso = rif === undefined ? undefined : relazioni.get(rif);
    if (percorso !== undefined && parti.has(percorso))
      fogli.push({ nome: a.get("name") ?? "", percorso });
  }
  if (fogli.length === 0) throw new ErroreScambio("Nel file non c'è nessun foglio leggibile.");
  const condivise = stringheCondivise(parti.get("xl/sharedStrings.xml"));
  const perNome = fogli.find((f) => f.nome.trim().toLowerCase() === "data");
  if (perNome)
    return { ...righeFoglio(parti.get(perNome.percorso)!, condivise), foglio: perNome.nome };
  for (const f of fogli) {
    const letto = righeFoglio(parti.get(f.percorso)!, condivise);
    if (haDescrizione(letto.righe[0])) return { ...letto, foglio: f.nome };
  }
  throw new ErroreScambio(
    "Non trovo il foglio «data» (né un foglio con la colonna «descrizione» nella riga 1).",
  );
}
