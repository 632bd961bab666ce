// The Bunch format: the header file and its check, the names of blocks and
// their folders, the associated data that binds each encrypted value to its
// place, operations, and the signed text of a segment. Pure functions over
// texts and bytes; what the open Bunch does with them lives elsewhere.

import { etichette, formati, kdfMassimo, kdfMinimo, misure } from "../base";
import {
  aBase64url,
  byteCasuali,
  byteIdentificativo,
  cifraSegmento,
  codificaUtf8,
  daBase64url,
  firmaStaccata,
  jsonCompatto,
  verificaFirmaRicordata,
  type FirmaDaVerificare,
  type Identita,
} from "../cripto";
import { hlcValido } from "./orologio";

export const formatoBunch = formati.bunch;
export const nomeTestata = formati.testata;

/** The header file of a Bunch, written once at creation and never changed. */
export interface TestataBunch {
  formato: string;
  id: string;
  etichetta: string;
  creata: string;
  kdf: { alg: string; ops: number; mem: number; sale: string };
  chiave: string;
}

const FORMA_ID_BUNCH = /^[A-Za-z0-9_-]{22}$/;

function oggetto(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

function interoTra(v: unknown, minimo: number, massimo: number): boolean {
  return typeof v === "number" && Number.isInteger(v) && v >= minimo && v <= massimo;
}

/**
 * Checks a parsed header and gives it back, or throws a plain error naming
 * the first fault. Extra members are ignored. The bounds on the derivation
 * stop a hostile header from making an opening unbounded.
 */
export function validaTestata(t: unknown): TestataBunch {
  if (!oggetto(t)) throw new Error("Testata mancante o illeggibile.");
  if (t.formato !== formatoBunch) {
    throw new Error("Formato non riconosciuto: " + String(t.formato) + ".");
  }
  if (typeof t.id !== "string" || !FORMA_ID_BUNCH.test(t.id)) {
    throw new Error("Identificativo del Bunch non valido.");
  }
  if (
    typeof t.etichetta !== "string" ||
    typeof t.creata !== "string" ||
    typeof t.chiave !== "string"
  ) {
    throw new Error("Testata incompleta.");
  }
  const k = t.kdf;
  if (
    !oggetto(k) ||
    k.alg !== formati.algoritmoKdf ||
    typeof k.sale !== "string" ||
    !interoTra(k.ops, kdfMinimo.ops, kdfMassimo.ops) ||
    !interoTra(k.mem, kdfMinimo.mem, kdfMassimo.mem)
  ) {
    throw new Error("Parametri di derivazione della chiave non validi.");
  }
  return t as unknown as TestataBunch;
}

/** Whether two headers belong to the same Bunch and agree (name and time aside). */
export function testateConcordi(a: TestataBunch, b: TestataBunch): boolean {
  return (
    a.formato === b.formato &&
    a.id === b.id &&
    a.kdf.alg === b.kdf.alg &&
    a.kdf.ops === b.kdf.ops &&
    a.kdf.mem === b.kdf.mem &&
    a.kdf.sale === b.kdf.sale &&
    a.chiave === b.chiave
  );
}

/** The seven folders whose files are content-addressed blocks. */
export const cartelleBlocchi: readonly string[] = Object.freeze([
  "seg",
  "rec",
  "acc",
  "dep",
  "in",
  "ins",
  "ric",
]);

const HLC = "[0-9a-z]{9}\\.[0-9a-z]{4}\\.[0-9a-z]{8}";
const H32 = "([0-9a-f]{32})";
const JSON_O_KZD = new RegExp(`^(?:${H32}\\.json|[0-9a-z]{9}_${H32}\\.kzd)$`);
const KZF_O_KZR = new RegExp(`^(?:[0-9a-z]{1,13}_${H32}\\.kzf|[0-9a-f]{16}_${H32}\\.kzr)$`);
const FORME_BLOCCHI: Readonly<Record<string, RegExp>> = Object.freeze({
  seg: new RegExp(`^${HLC}_${H32}\\.kz$`),
  rec: new RegExp(`^${H32}\\.json$`),
  acc: new RegExp(`^${H32}\\.json$`),
  dep: JSON_O_KZD,
  in: JSON_O_KZD,
  ins: KZF_O_KZR,
  ric: KZF_O_KZR,
});

/**
 * The content hash that a block's path carries, or nothing when the path is
 * not a block (another folder, or a name of none of the folder's forms).
 */
export function improntaDiBlocco(percorso: string): string | undefined {
  if (typeof percorso !== "string") return undefined;
  const barra = percorso.indexOf("/");
  if (barra < 0) return undefined;
  const cartella = percorso.slice(0, barra);
  const forma = Object.hasOwn(FORME_BLOCCHI, cartella) ? FORME_BLOCCHI[cartella] : undefined;
  const m = forma?.exec(percorso.slice(barra + 1));
  if (!m) return undefined;
  for (let i = 1; i < m.length; i++) if (m[i] !== undefined) return m[i];
  return undefined;
}

/** Each folder's form over the whole path, for a test that cuts no text from it. */
const FORME_PERCORSO: readonly (readonly [string, RegExp])[] = Object.entries(FORME_BLOCCHI).map(
  ([cartella, forma]) => [cartella, new RegExp(`^${cartella}/${forma.source.slice(1)}`)],
);

/**
 * True when the path carries no content hash, or carries exactly `h`: the
 * answer of comparing `improntaDiBlocco(percorso)` with `h`, with no text cut
 * from the path and no match kept, since a reader asks it of every block. In
 * every form the hash stands just before the last ".".
 */
export function nomeConImpronta(percorso: string, h: unknown): boolean {
  const barra = percorso.indexOf("/");
  if (barra < 0) return true;
  for (const [cartella, forma] of FORME_PERCORSO) {
    if (barra !== cartella.length || !percorso.startsWith(cartella)) continue;
    if (!forma.test(percorso)) return true;
    return (
      typeof h === "string" &&
      h.length === 32 &&
      percorso.startsWith(h, percorso.lastIndexOf(".") - 32)
    );
  }
  return true;
}

/**
 * `nomeConImpronta` for a name and a hash that stand as they are in `dati`
 * (the name from `inizioNome`, the hash from `inizioH` to `fineH`): the hash
 * is compared with the name's bytes, with no text made for it.
 */
export function nomeConImprontaByte(
  percorso: string,
  dati: Uint8Array,
  inizioNome: number,
  inizioH: number,
  fineH: number,
): boolean {
  const barra = percorso.indexOf("/");
  if (barra < 0) return true;
  for (const [cartella, forma] of FORME_PERCORSO) {
    if (barra !== cartella.length || !percorso.startsWith(cartella)) continue;
    if (!forma.test(percorso)) return true;
    if (fineH - inizioH !== 32) return false;
    const da = inizioNome + Math.max(0, percorso.lastIndexOf(".") - 32);
    for (let k = 0; k < 32; k++) if (dati[da + k] !== dati[inizioH + k]) return false;
    return true;
  }
  return true;
}

/** The file name of a segment inside `seg/`. */
export function nomeSegmento(hlc: string, impronta: string): string {
  return hlc + "_" + impronta + ".kz";
}

const FORMA_SEGMENTO = new RegExp(`^(?:seg/)?(${HLC})_([0-9a-f]{32})\\.kz$`);

/** The hlc and hash of a segment's name (with or without "seg/"), or nothing. */
export function leggiNomeSegmento(nome: string): { hlc: string; impronta: string } | undefined {
  const m = typeof nome === "string" ? FORMA_SEGMENTO.exec(nome) : null;
  return m ? { hlc: m[1]!, impronta: m[2]! } : undefined;
}

// Asked for every value a Bunch opens: no array nor pieces per call.
function legato(etichetta: string, a: string, b?: string): string {
  return b === undefined ? etichetta + "|" + a : etichetta + "|" + a + "|" + b;
}

/**
 * The associated-data texts that bind each encrypted value to its role and
 * place, and the prefix of a segment's signed text. A value moved to another
 * Bunch, record, operation or hlc no longer opens.
 */
export const datiAssociati = Object.freeze({
  chiaveCassaforte: (idBunch: string): string => legato(etichette.chiaveCassaforte, idBunch),
  segmento: (idBunch: string, hlc: string): string => legato(etichette.segmento, idBunch, hlc),
  chiaveLogin: (idBunch: string, rec: string): string =>
    legato(etichette.chiaveLogin, idBunch, rec),
  testataLogin: (rec: string, idOperazione: string): string =>
    legato(etichette.testataLogin, rec, idOperazione),
  corpoLogin: (rec: string, idOperazione: string): string =>
    legato(etichette.corpoLogin, rec, idOperazione),
  firma: (idBunch: string, hlc: string): string =>
    legato(etichette.firmaSegmento, idBunch, hlc) + "|",
});

/** A new Bunch id: base64url of 16 random bytes. */
export function nuovoIdBunch(): string {
  return aBase64url(byteCasuali(misure.idBunch));
}

/** A new operation id: base64url of 12 random bytes. */
export function nuovoIdOperazione(): string {
  return aBase64url(byteIdentificativo(misure.idOperazione));
}

/** A new shared record id: base64url of 12 random bytes. */
export function nuovoIdRecord(): string {
  return aBase64url(byteIdentificativo(misure.idRecord));
}

/** A new private record id of the given owner. */
export function nuovoIdRecordPrivato(proprietario: string): string {
  return "~p." + proprietario + "." + nuovoIdRecord();
}

/** One element of a segment's `ops`. */
export interface Operazione {
  id: string;
  rec: string;
  hlc: string;
  base: string | null;
  unisce?: string[];
  tipo: "scrivi" | "elimina";
  chiave: string;
  buste?: Record<string, string>;
  acl?: { proprietario: string; accesso: Record<string, string> };
  testata?: string;
  corpo?: string;
}

// The forms of an operation's fields. Every field is checked when the
// operation is read, so that a malformed one is set aside with its segment
// instead of making every later listing or save throw when it is decoded.
const FORMA_ID = /^[A-Za-z0-9_-]{1,64}$/;
const FORMA_REC_CONDIVISO = /^[A-Za-z0-9_-]{1,64}$/;
const FORMA_REC_PRIVATO = /^~p\.[A-Za-z0-9_-]{1,40}\.[A-Za-z0-9_-]{1,64}$/;
const FORMA_REC_MAPPA = /^~[A-Za-z0-9_-]{1,64}$/;
const FORMA_TESTO_64 = /^[A-Za-z0-9_-]+$/;
// The long encrypted texts (a header is about a kilobyte, and an opening
// checks every login's) are searched for one character outside the
// alphabet, with their length counted apart: the same answer as an anchored
// form with a count, which the engine matches at about half the speed.
const FUORI_BASE64URL = /[^A-Za-z0-9_-]/;

/** Whether a text is base64url of `minimo` characters or more (`massimo` at most). */
function soloBase64url(v: string, minimo: number, massimo = Infinity): boolean {
  return v.length >= minimo && v.length <= massimo && !FUORI_BASE64URL.test(v);
}

/** A login key encrypted under the Bunch key: 72 bytes, 96 characters. */
const chiaveLoginValida = (v: string): boolean => soloBase64url(v, 96, 96);

/** Unpadded base64url of at least a nonce and a tag (40 bytes, 54 characters). */
function cifratoValido(v: unknown): boolean {
  return typeof v === "string" && soloBase64url(v, 54) && v.length % 4 !== 1;
}

function recValido(rec: unknown): rec is string {
  if (typeof rec !== "string") return false;
  if (rec.startsWith("~p.")) return FORMA_REC_PRIVATO.test(rec);
  if (rec.startsWith("~")) return FORMA_REC_MAPPA.test(rec);
  return FORMA_REC_CONDIVISO.test(rec);
}

function mappaDiTesti(v: unknown, forma: RegExp): boolean {
  return oggetto(v) && Object.values(v).every((x) => typeof x === "string" && forma.test(x));
}

/**
 * Check of an operation read from a segment: every field has its form
 * (ids, a record id of one of the three kinds, a valid hlc, the encrypted
 * key, header and body as base64url of a possible encrypted value, envelopes
 * and access list as objects of texts).
 */
export function operazioneValida(v: unknown): v is Operazione {
  if (!oggetto(v)) return false;
  if (typeof v.id !== "string" || !FORMA_ID.test(v.id)) return false;
  if (!recValido(v.rec)) return false;
  if (!hlcValido(v.hlc)) return false;
  if (v.base !== null && (typeof v.base !== "string" || !FORMA_ID.test(v.base))) return false;
  if (v.tipo !== "scrivi" && v.tipo !== "elimina") return false;
  const privato = v.rec.startsWith("~p.");
  if (typeof v.chiave !== "string") return false;
  if (privato ? v.chiave !== "" : !chiaveLoginValida(v.chiave)) return false;
  if (v.tipo === "scrivi" && (!cifratoValido(v.testata) || !cifratoValido(v.corpo))) return false;
  if (v.unisce !== undefined) {
    if (!Array.isArray(v.unisce)) return false;
    if (!v.unisce.every((x) => typeof x === "string" && FORMA_ID.test(x))) return false;
  }
  if (v.buste !== undefined && !mappaDiTesti(v.buste, FORMA_TESTO_64)) return false;
  if (v.acl !== undefined) {
    if (!oggetto(v.acl) || typeof v.acl.proprietario !== "string") return false;
    if (!mappaDiTesti(v.acl.accesso, /^.{0,200}$/)) return false;
  }
  return true;
}

/** What a segment carries before it is signed. */
export interface ContenutoSegmento {
  v: 1;
  dispositivo: string;
  ops: Operazione[];
}

/** Who signs a segment: the user id and the identity whose key signs. */
export interface Firmatario {
  id: string;
  identita: Identita;
}

const APERTURA_FIRMA = ',"firma":"';

/**
 * The text of a segment: compact JSON of the content, and, with a signer,
 * the author, key and signature version, then the signature as the very last
 * member. The signature covers the Bunch id and the segment's hlc as well,
 * so that a signed segment cannot be moved to another Bunch or hlc.
 */
export function testoSegmento(
  contenuto: ContenutoSegmento,
  idBunch: string,
  hlc: string,
  firmatario: Firmatario | null,
): string {
  const base = { v: contenuto.v, dispositivo: contenuto.dispositivo, ops: contenuto.ops };
  if (!firmatario) return jsonCompatto(base);
  const j = jsonCompatto({
    ...base,
    autore: firmatario.id,
    chiave: aBase64url(firmatario.identita.firma.pubblica),
    fv: 1,
  });
  const firma = firmaStaccata(
    firmatario.identita.firma.privata,
    codificaUtf8(datiAssociati.firma(idBunch, hlc) + j),
  );
  return j.slice(0, -1) + APERTURA_FIRMA + aBase64url(firma) + '"}';
}

/** The outcome of checking a signed segment. */
export type EsitoFirmaSegmento = { id: string } | "non valida" | "non autorizzata";

/**
 * What the signature of a decrypted segment text covers: the key, the signed
 * bytes and the signature, read from the parsed text; null when the text
 * does not end with its signature as written or a member is malformed.
 */
export function firmaDelSegmento(
  testo: string,
  oggettoLetto: Record<string, unknown>,
  idBunch: string,
  hlc: string,
): FirmaDaVerificare | null {
  const chiave = oggettoLetto.chiave;
  const firma = oggettoLetto.firma;
  const i = testo.lastIndexOf(APERTURA_FIRMA);
  if (i < 0 || typeof chiave !== "string" || typeof firma !== "string") return null;
  if (testo.slice(i) !== APERTURA_FIRMA + firma + '"}') return null;
  const j = testo.slice(0, i) + "}";
  try {
    return {
      pubblica: daBase64url(chiave),
      messaggio: codificaUtf8(datiAssociati.firma(idBunch, hlc) + j),
      firma: daBase64url(firma),
    };
  } catch {
    return null;
  }
}

/**
 * Checks the signature of a decrypted segment text and resolves its signer
 * from the signing key (`risolvi`: base64url key → user id, or nothing).
 * The `autore` member is never trusted: anyone can write any name there.
 * The passes that settle a Bunch read each segment more than once, and an
 * opening checks its segments in one batch beforehand: a signature found
 * valid is not checked again.
 */
export function verificaSegmento(
  testo: string,
  oggettoLetto: Record<string, unknown>,
  idBunch: string,
  hlc: string,
  risolvi: (chiave: string) => string | undefined,
): EsitoFirmaSegmento {
  const f = firmaDelSegmento(testo, oggettoLetto, idBunch, hlc);
  if (f === null || !verificaFirmaRicordata(f.pubblica, f.messaggio, f.firma)) {
    return "non valida";
  }
  const id = risolvi(oggettoLetto.chiave as string);
  return id === undefined ? "non autorizzata" : { id };
}

/**
 * A segment's file: the text encrypted under the write key, bound to the
 * Bunch and the hlc, named by the hash of the encrypted bytes. With `posa`
 * the bytes go into the place it gives for the file's path, hash and length
 * (a frame of a container being built) instead of an array of their own.
 */
export function fileSegmento(
  chiaveScrittura: Uint8Array,
  idBunch: string,
  hlc: string,
  testo: string,
  posa?: (nome: string, impronta: string, lunghezza: number) => Uint8Array,
): { nome: string; dati: Uint8Array } {
  // Encrypted and hashed in one heap buffer: a segment may carry a whole Bunch.
  const { dati, impronta } = cifraSegmento(
    chiaveScrittura,
    testo,
    datiAssociati.segmento(idBunch, hlc),
    posa === undefined
      ? undefined
      : (h, lunghezza) => posa("seg/" + nomeSegmento(hlc, h), h, lunghezza),
  );
  return { nome: "seg/" + nomeSegmento(hlc, impronta), dati };
}

/** The present as ISO-8601 UTC: the one form every stored time takes. */
export function adessoIso(): string {
  return new Date().toISOString();
}
