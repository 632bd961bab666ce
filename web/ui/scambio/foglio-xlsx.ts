// A small, tolerant reader of XLSX workbooks: it unpacks only the XML parts
// (never media, printer settings or embedded files), under one budget for
// all of them, and reads cells with simple patterns. Cells stay sparse, so a
// lone cell in the last column makes no row of 16,384 cells.

import { Uint8ArrayReader, ZipReader, type Entry } from "@zip.js/zip.js";
import { ErroreScambio } from "./errori";
import { chiaveIntestazione, mappaIntestazioni } from "./foglio-intestazioni";
import {
  MASSIMO_RIGHE_LOGIN,
  messaggioTroppeRighe,
  type FoglioLetto,
  type RigaFoglio,
} from "./foglio-tipi";
import {
  eZip,
  LIMITE_TESTO,
  LIMITE_VOCI_ZIP,
  MESSAGGIO_TROPPE_VOCI,
  MESSAGGIO_TROPPO_GRANDE,
  MESSAGGIO_ZIP_ROVINATO,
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
  const lettore = new ZipReader(new Uint8ArrayReader(byte), { useWebWorkers: false });
  const parti = new Map<string, string>();
  let totale = 0;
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
      const pezzi: Uint8Array[] = [];
      const flusso = new WritableStream<Uint8Array>({
        write: (pezzo) => {
          totale += pezzo.length;
          if (totale > LIMITE_TESTO) throw new ErroreScambio(MESSAGGIO_TROPPO_GRANDE);
          pezzi.push(pezzo);
        },
      });
      try {
        await voce.getData(flusso, { useWebWorkers: false });
      } catch (e) {
        if (e instanceof ErroreScambio) throw e;
        throw new ErroreScambio(MESSAGGIO_ZIP_ROVINATO);
      }
      parti.set(nome, await new Blob(pezzi as BlobPart[]).text());
    }
  } finally {
    await lettore.close().catch(() => undefined);
  }
  return parti;
}

/** Whether bytes are an XLSX package: a ZIP holding "xl/workbook.xml". */
export async function eFoglioExcel(byte: Uint8Array): Promise<boolean> {
  if (!eZip(byte)) return false;
  const lettore = new ZipReader(new Uint8ArrayReader(byte), { useWebWorkers: false });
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

/** The attributes of a tag's text, names as written. */
function attributi(testo: string): Map<string, string> {
  const m = new Map<string, string>();
  for (const a of testo.matchAll(/([\w:.-]+)\s*=\s*(?:"([^"]*)"|'([^']*)')/g))
    m.set(a[1]!, testoCella(a[2] ?? a[3] ?? ""));
  return m;
}

/** The joined text of the `t` elements, phonetic runs left out. */
function testiT(xml: string): string {
  const senzaFonetica = xml.replace(/<(?:\w+:)?rPh\b[\s\S]*?<\/(?:\w+:)?rPh>/g, "");
  let s = "";
  for (const t of senzaFonetica.matchAll(/<(?:\w+:)?t(?:\s[^>]*)?(?:\/>|>([^<]*)<\/(?:\w+:)?t>)/g))
    s += testoCella(t[1] ?? "");
  return s;
}

function stringheCondivise(xml: string | undefined): string[] {
  if (xml === undefined) return [];
  return [...xml.matchAll(/<(?:\w+:)?si\b[^>]*?(?:\/>|>([\s\S]*?)<\/(?:\w+:)?si>)/g)].map((m) =>
    testiT(m[1] ?? ""),
  );
}

/** A column's index from the letters of a cell reference, or null without letters. */
export function indiceColonna(riferimento: string): number | null {
  const m = /^([A-Za-z]{1,4})/.exec(riferimento);
  if (!m) return null;
  let n = 0;
  for (const c of m[1]!.toUpperCase()) n = n * 26 + (c.charCodeAt(0) - 64);
  return n - 1;
}

const regoleTag = new Map<string, RegExp>();

/** The content of the first element named `tag` ("" when empty), or null without one. */
function valoreTag(xml: string, tag: string): string | null {
  let re = regoleTag.get(tag);
  if (re === undefined) {
    re = new RegExp(`<(?:\\w+:)?${tag}(?:\\s[^>]*)?(?:/>|>([\\s\\S]*?)</(?:\\w+:)?${tag}>)`);
    regoleTag.set(tag, re);
  }
  const m = re.exec(xml);
  return m ? (m[1] ?? "") : null;
}

/** The rows of one sheet part, sparse, and how many cells were numbers. */
function righeFoglio(xml: string, condivise: string[]): { righe: RigaFoglio[]; numeri: number } {
  const righe: RigaFoglio[] = [];
  let numeri = 0;
  let precedente = 0;
  const riga = /<(?:\w+:)?row\b([^>]*?)(?:\/>|>([\s\S]*?)<\/(?:\w+:)?row>)/g;
  for (const r of xml.matchAll(riga)) {
    if (righe.length >= MASSIMO_RIGHE_LOGIN + 1) throw new ErroreScambio(messaggioTroppeRighe());
    const ar = attributi(r[1]!);
    const dato = Number(ar.get("r"));
    const n = Number.isInteger(dato) && dato > 0 ? dato : precedente + 1;
    precedente = n;
    const celle: string[] = [];
    let colonna = -1;
    const cella = /<(?:\w+:)?c\b([^>]*?)(?:\/>|>([\s\S]*?)<\/(?:\w+:)?c>)/g;
    for (const c of (r[2] ?? "").matchAll(cella)) {
      const ac = attributi(c[1]!);
      const dalRif = indiceColonna(ac.get("r") ?? "");
      colonna = dalRif ?? colonna + 1;
      if (colonna < 0 || colonna > ULTIMA_COLONNA) continue;
      const dentro = c[2] ?? "";
      const v = valoreTag(dentro, "v");
      let testo: string;
      switch (ac.get("t")) {
        case "s":
          testo = condivise[Number(v ?? "")] ?? "";
          break;
        case "inlineStr": {
          const is = valoreTag(dentro, "is");
          testo = is === null ? "" : testiT(is);
          break;
        }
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
      celle[colonna] = testo;
    }
    righe.push({ n, celle });
  }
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
  for (const m of (parti.get("xl/_rels/workbook.xml.rels") ?? "").matchAll(
    /<(?:\w+:)?Relationship\b([^>]*?)\/?>/g,
  )) {
    const a = attributi(m[1]!);
    const id = a.get("Id");
    const bersaglio = a.get("Target");
    if (id !== undefined && bersaglio !== undefined)
      relazioni.set(id, percorsoBersaglio(bersaglio));
  }
  const fogli: Array<{ nome: string; percorso: string }> = [];
  for (const m of cartella.matchAll(/<(?:\w+:)?sheet\b([^>]*?)\/?>/g)) {
    const a = attributi(m[1]!);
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
