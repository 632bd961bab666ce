// The recovery key: a printable code of 36 Crockford symbols (160 random bits
// and 4 check symbols) and the block in the Bunch's place that it opens. The
// block wraps the key-encryption key under a key derived from the code's
// body; anyone may read it, nobody can use it without the code.

import {
  ErroreCifratura,
  etichette,
  formati,
  kdfMinimo,
  kdfRecupero,
  kdfRecuperoMassimo,
  misure,
  type ParametriKdf,
} from "../base";
import {
  aBase64url,
  aGruppi,
  alfabetoCrockford,
  daBase64url,
  decodificaUtf8,
  inBase32,
  jsonBlocco,
} from "./codifiche";
import { derivaChiaveAsincrona } from "./derivazione";
import {
  azzera,
  blake2bTesto,
  byteCasuali,
  cifra,
  decifra,
  derivaChiave,
  improntaHex,
} from "./primitivi";

/** The kind and version tag of a recovery block. */
export const formatoRecupero = formati.recupero;

/** The recovery block as stored under `rec/`. */
export interface BloccoRecupero {
  formato: string;
  bunch: string;
  creata: string;
  numero: string;
  kdf: { ops: number; mem: number; sale: string };
  avvolta: string;
  utente?: string;
}

const LUNGHEZZA_CORPO = 32;
const LUNGHEZZA_CODICE = 36;
const ID_UTENTE = /^u[0-9a-f]{20}$/;

/**
 * What a person may type for a code: any case, white space and "-", "_"
 * or "." anywhere, and the letters that look like digits or like "V".
 */
export function normalizzaCodiceRecupero(codice: string): string {
  return String(codice)
    .toUpperCase()
    .replace(/[\s\-_.]/gu, "")
    .replace(/O/g, "0")
    .replace(/[IL]/g, "1")
    .replace(/U/g, "V");
}

/** The normalised code in groups of 4 joined by "-". */
export function formattaCodiceRecupero(codice: string): string {
  return aGruppi(normalizzaCodiceRecupero(codice), 4);
}

/** The 4 check symbols of a 32-symbol body. */
export function cifreControlloRecupero(corpo: string): string {
  return inBase32(blake2bTesto(5, etichette.controlloRecupero + corpo)).slice(0, 4);
}

/** Whether a typed code is a whole, well-checked recovery code. Never throws. */
export function codiceRecuperoValido(codice: string): boolean {
  if (typeof codice !== "string") return false;
  const n = normalizzaCodiceRecupero(codice);
  if (n.length !== LUNGHEZZA_CODICE) return false;
  for (const c of n) if (!alfabetoCrockford.includes(c)) return false;
  return cifreControlloRecupero(n.slice(0, LUNGHEZZA_CORPO)) === n.slice(LUNGHEZZA_CORPO);
}

/** A new code from 20 random bytes, formatted for printing. */
export function nuovoCodiceRecupero(): string {
  const casuali = byteCasuali(20);
  const corpo = inBase32(casuali);
  azzera(casuali);
  return formattaCodiceRecupero(corpo + cifreControlloRecupero(corpo));
}

function datiAssociatiRecupero(idBunch: string, idUtente?: string): string {
  return etichette.recupero + "|" + idBunch + (idUtente === undefined ? "" : "|" + idUtente);
}

interface Preparazione {
  corpo: string;
  numero: string;
  sale: Uint8Array;
  parametri: ParametriKdf;
  idUtente: string | undefined;
}

function preparaBlocco(codice: string, parametri: ParametriKdf, idUtente?: string): Preparazione {
  if (!codiceRecuperoValido(codice)) throw new Error("Codice di recupero non valido.");
  if (idUtente !== undefined && idUtente !== null && !ID_UTENTE.test(String(idUtente))) {
    throw new Error("Id utente non valido.");
  }
  // A block that asks for more than readers accept would be written and then
  // ignored for ever: the printed code would open nothing.
  if (parametri.ops > kdfRecuperoMassimo.ops || parametri.mem > kdfRecuperoMassimo.mem) {
    throw new Error(
      "Parametri di derivazione troppo alti per un blocco di recupero (al massimo " +
        kdfRecuperoMassimo.ops +
        " passaggi e 1 GiB).",
    );
  }
  const n = normalizzaCodiceRecupero(codice);
  return {
    corpo: n.slice(0, LUNGHEZZA_CORPO),
    numero: n.slice(LUNGHEZZA_CORPO),
    sale: byteCasuali(misure.sale),
    parametri,
    idUtente: idUtente ?? undefined,
  };
}

function completaBlocco(
  idBunch: string,
  kek: Uint8Array,
  p: Preparazione,
  chiaveCodice: Uint8Array,
): { nome: string; dati: Uint8Array; blocco: BloccoRecupero } {
  const avvolta = cifra(chiaveCodice, kek, datiAssociatiRecupero(idBunch, p.idUtente));
  const blocco: BloccoRecupero = {
    formato: formatoRecupero,
    bunch: idBunch,
    creata: new Date().toISOString(),
    numero: p.numero,
    kdf: { ops: p.parametri.ops, mem: p.parametri.mem, sale: aBase64url(p.sale) },
    avvolta: aBase64url(avvolta),
  };
  if (p.idUtente !== undefined) blocco.utente = p.idUtente;
  const dati = jsonBlocco(blocco);
  return { nome: "rec/" + improntaHex(dati) + ".json", dati, blocco };
}

/**
 * Makes the block that the code opens, wrapping the key-encryption key.
 * `idUtente` only for an invited user's block. The code key is wiped on
 * every path; the caller keeps ownership of `kek`.
 */
export function creaBloccoRecupero(
  idBunch: string,
  kek: Uint8Array,
  codice: string,
  parametri: ParametriKdf = kdfRecupero,
  idUtente?: string,
): { nome: string; dati: Uint8Array; blocco: BloccoRecupero } {
  const p = preparaBlocco(codice, parametri, idUtente);
  let chiaveCodice: Uint8Array | undefined;
  try {
    chiaveCodice = derivaChiave(p.corpo, p.sale, p.parametri.ops, p.parametri.mem);
    return completaBlocco(idBunch, kek, p, chiaveCodice);
  } finally {
    azzera(chiaveCodice);
  }
}

/** `creaBloccoRecupero` with the derivation off the page's thread. */
export async function creaBloccoRecuperoAsincrono(
  idBunch: string,
  kek: Uint8Array,
  codice: string,
  parametri: ParametriKdf = kdfRecupero,
  idUtente?: string,
): Promise<{ nome: string; dati: Uint8Array; blocco: BloccoRecupero }> {
  const p = preparaBlocco(codice, parametri, idUtente);
  let chiaveCodice: Uint8Array | undefined;
  try {
    chiaveCodice = await derivaChiaveAsincrona(p.corpo, p.sale, p.parametri.ops, p.parametri.mem);
    return completaBlocco(idBunch, kek, p, chiaveCodice);
  } finally {
    azzera(chiaveCodice);
  }
}

function intero(v: unknown, minimo: number, massimo: number): v is number {
  return typeof v === "number" && Number.isInteger(v) && v >= minimo && v <= massimo;
}

function decodificaOVuoto(testo: string): Uint8Array | null {
  try {
    return daBase64url(testo);
  } catch {
    return null;
  }
}

const NOME_BLOCCO = /(?:^|\/)([0-9a-f]{32})\.json$/;

/**
 * The block in a `rec/` file, or null when anything about it is off: a name
 * that is not its content's hash, bytes that are not UTF-8 JSON, another
 * Bunch, or parameters, salt or wrapped key that no honest writer makes.
 * The narrow bounds keep a planted block from stalling an opening.
 */
export function leggiBloccoRecupero(
  nome: string,
  byte: Uint8Array,
  idBunch: string,
): BloccoRecupero | null {
  try {
    const m = NOME_BLOCCO.exec(nome);
    if (!m || m[1] !== improntaHex(byte)) return null;
    const o = JSON.parse(decodificaUtf8(byte)) as Record<string, unknown> | null;
    if (o === null || typeof o !== "object" || Array.isArray(o)) return null;
    if (o.formato !== formatoRecupero || o.bunch !== idBunch) return null;
    if (typeof o.avvolta !== "string" || typeof o.numero !== "string") return null;
    const k = o.kdf as Record<string, unknown> | null;
    if (k === null || typeof k !== "object" || typeof k.sale !== "string") return null;
    if (!intero(k.ops, kdfMinimo.ops, kdfRecuperoMassimo.ops)) return null;
    if (!intero(k.mem, kdfMinimo.mem, kdfRecuperoMassimo.mem)) return null;
    if (decodificaOVuoto(k.sale)?.length !== misure.sale) return null;
    const avvolta = decodificaOVuoto(o.avvolta);
    if (avvolta?.length !== misure.chiave + misure.aggiuntaCifratura) return null;
    if (o.utente !== undefined && (typeof o.utente !== "string" || !ID_UTENTE.test(o.utente))) {
      return null;
    }
    const blocco: BloccoRecupero = {
      formato: o.formato,
      bunch: o.bunch,
      creata: typeof o.creata === "string" ? o.creata : "",
      numero: o.numero,
      kdf: { ops: k.ops, mem: k.mem, sale: k.sale },
      avvolta: o.avvolta,
    };
    if (o.utente !== undefined) blocco.utente = o.utente;
    return blocco;
  } catch {
    return null;
  }
}

function codiceDelBlocco(blocco: BloccoRecupero, codice: string): string | null {
  const n = normalizzaCodiceRecupero(codice);
  if (n.slice(-4) !== blocco.numero) return null;
  return n.slice(0, LUNGHEZZA_CORPO);
}

function sbloccaCon(blocco: BloccoRecupero, chiaveCodice: Uint8Array): Uint8Array | null {
  const avvolta = daBase64url(blocco.avvolta);
  try {
    return decifra(chiaveCodice, avvolta, datiAssociatiRecupero(blocco.bunch, blocco.utente));
  } catch (e) {
    if (e instanceof ErroreCifratura) return null;
    throw e;
  }
}

/**
 * The key-encryption key that the block wraps, or null when the code is not
 * this block's. A derivation that the block's own parameters make fail
 * (a bad salt, more memory than the device has) counts as this block
 * failing, so that one bad block never stops a recovery.
 */
export function apriBloccoRecupero(blocco: BloccoRecupero, codice: string): Uint8Array | null {
  const corpo = codiceDelBlocco(blocco, codice);
  if (corpo === null) return null;
  let chiaveCodice: Uint8Array | undefined;
  try {
    try {
      chiaveCodice = derivaChiave(
        corpo,
        daBase64url(blocco.kdf.sale),
        blocco.kdf.ops,
        blocco.kdf.mem,
      );
    } catch {
      return null;
    }
    return sbloccaCon(blocco, chiaveCodice);
  } finally {
    azzera(chiaveCodice);
  }
}

/** `apriBloccoRecupero` with the derivation off the page's thread. */
export async function apriBloccoRecuperoAsincrono(
  blocco: BloccoRecupero,
  codice: string,
): Promise<Uint8Array | null> {
  const corpo = codiceDelBlocco(blocco, codice);
  if (corpo === null) return null;
  let chiaveCodice: Uint8Array | undefined;
  try {
    try {
      chiaveCodice = await derivaChiaveAsincrona(
        corpo,
        daBase64url(blocco.kdf.sale),
        blocco.kdf.ops,
        blocco.kdf.mem,
      );
    } catch {
      return null;
    }
    return sbloccaCon(blocco, chiaveCodice);
  } finally {
    azzera(chiaveCodice);
  }
}
