// Time-based one-time passwords (RFC 4226 and RFC 6238): reading a seed from
// an "otpauth" address or from a labelled base32 value, and computing the
// code with the platform's HMAC. Readers give nothing for anything they do
// not understand, so a strange element never breaks a screen.

import { daBase32 } from "./base32";
import { etichettaTotp } from "./etichette";

export type AlgoritmoOtp = "SHA-1" | "SHA-256" | "SHA-512";

export interface ParametriTotp {
  segreto: Uint8Array;
  algoritmo: AlgoritmoOtp;
  cifre: number;
  periodo: number;
  emittente?: string;
  account?: string;
}

export interface CodiceOtp {
  codice: string;
  /** Seconds left before the code changes. */
  restano: number;
  periodo: number;
}

const SEGRETO_MINIMO = 10;
const algoritmi: Record<string, AlgoritmoOtp> = {
  SHA1: "SHA-1",
  SHA256: "SHA-256",
  SHA512: "SHA-512",
};

function decodifica(testo: string): string {
  try {
    return decodeURIComponent(testo);
  } catch {
    return testo;
  }
}

function interoTra(testo: string | undefined, predefinito: number, min: number, max: number) {
  if (testo === undefined) return predefinito;
  const n = testo.trim() === "" ? NaN : Number(testo);
  return Number.isInteger(n) && n >= min && n <= max ? n : undefined;
}

/** The parameters of an "otpauth://totp/" address, or nothing when it is not a valid one. */
export function leggiOtpauth(indirizzo: string): ParametriTotp | undefined {
  const m = /^otpauth:\/\/totp\/([^?]*)(?:\?(.*))?$/isu.exec(indirizzo.trim());
  if (m === null) return undefined;
  const parametri = new Map<string, string>();
  for (const pezzo of (m[2] ?? "").split("&")) {
    if (pezzo === "") continue;
    const uguale = pezzo.indexOf("=");
    const nome = (uguale < 0 ? pezzo : pezzo.slice(0, uguale)).toLowerCase();
    const valore = uguale < 0 ? "" : decodifica(pezzo.slice(uguale + 1).replace(/\+/gu, " "));
    parametri.set(nome, valore);
  }
  const segreto = daBase32(parametri.get("secret") ?? "");
  if (segreto === undefined || segreto.length < SEGRETO_MINIMO) return undefined;
  const algoritmo =
    algoritmi[(parametri.get("algorithm") ?? "SHA1").toUpperCase().replace("-", "")];
  const cifre = interoTra(parametri.get("digits"), 6, 6, 8);
  const periodo = interoTra(parametri.get("period"), 30, 1, 300);
  if (algoritmo === undefined || cifre === undefined || periodo === undefined) {
    segreto.fill(0);
    return undefined;
  }
  const etichetta = decodifica(m[1] ?? "");
  const dueP = etichetta.indexOf(":");
  const emittente =
    (parametri.get("issuer") ?? "").trim() || (dueP < 0 ? "" : etichetta.slice(0, dueP).trim());
  const account = (dueP < 0 ? etichetta : etichetta.slice(dueP + 1)).trim();
  const p: ParametriTotp = { segreto, algoritmo, cifre, periodo };
  if (emittente !== "") p.emittente = emittente;
  if (account !== "") p.account = account;
  return p;
}

/**
 * False when `valore` surely does not start an "otpauth" address: its first
 * character is a letter or digit other than "o". The login check report asks
 * about every element of every login; most fail here without the expression.
 */
function forseOtpauth(valore: string): boolean {
  const c = valore.charCodeAt(0) | 0x20;
  return !((c >= 0x61 && c <= 0x7a && c !== 0x6f) || (c >= 0x30 && c <= 0x39));
}

/** The seed an element holds, or nothing: an "otpauth" address, or base32 under a TOTP label. */
export function semeTotp(etichetta: string, valore: string): ParametriTotp | undefined {
  if (forseOtpauth(valore) && /^\s*otpauth:\/\//iu.test(valore)) return leggiOtpauth(valore);
  if (!etichettaTotp(etichetta)) return undefined;
  if (valore.replace(/[\s-]+/gu, "").length < 16) return undefined;
  const segreto = daBase32(valore);
  if (segreto === undefined || segreto.length < SEGRETO_MINIMO) return undefined;
  return { segreto, algoritmo: "SHA-1", cifre: 6, periodo: 30 };
}

/** The HOTP code of `contatore` (any safe integer: counters past 2^32 keep their high word). */
export async function codiceHotp(
  segreto: Uint8Array,
  contatore: number,
  algoritmo: AlgoritmoOtp = "SHA-1",
  cifre = 6,
): Promise<string> {
  const messaggio = new Uint8Array(8);
  const vista = new DataView(messaggio.buffer);
  vista.setUint32(0, Math.floor(contatore / 2 ** 32));
  vista.setUint32(4, contatore % 2 ** 32);
  // A copy the platform may take, wiped once the key is made.
  const grezza = Uint8Array.from(segreto);
  const chiave = await crypto.subtle.importKey(
    "raw",
    grezza,
    { name: "HMAC", hash: algoritmo },
    false,
    ["sign"],
  );
  grezza.fill(0);
  const mac = new Uint8Array(await crypto.subtle.sign("HMAC", chiave, messaggio));
  const o = (mac.at(-1) ?? 0) & 0x0f;
  const numero = new DataView(mac.buffer).getUint32(o) & 0x7fffffff;
  mac.fill(0);
  return String(numero % 10 ** cifre).padStart(cifre, "0");
}

/** The code at `ms` (default now) and the seconds it has left. */
export async function codiceTotp(p: ParametriTotp, ms: number = Date.now()): Promise<CodiceOtp> {
  const secondi = Math.floor(ms / 1000);
  const codice = await codiceHotp(p.segreto, Math.floor(secondi / p.periodo), p.algoritmo, p.cifre);
  return { codice, restano: p.periodo - (secondi % p.periodo), periodo: p.periodo };
}

/** A code as it is shown: two groups, so that it reads at a glance. */
export function raggruppaCodice(codice: string): string {
  const taglio = { 6: 3, 7: 3, 8: 4 }[codice.length];
  return taglio === undefined ? codice : `${codice.slice(0, taglio)} ${codice.slice(taglio)}`;
}
