// The request code: what a person who wants to join prepares from a name and
// a password of their own, and sends to someone already in the Bunch. It
// holds no secret, only public keys, the derivation's salt and parameters,
// and the person's own signature over them.

import {
  ErroreUtenti,
  formati,
  kdfMinimo,
  kdfPredefinito,
  kdfRichiestaMassimo,
  misure,
} from "../base";
import {
  aBase64url,
  azzera,
  azzeraIdentita,
  byteCasuali,
  codificaUtf8,
  daBase64url,
  decodificaUtf8,
  derivaChiaveAsincrona,
  firmaStaccata,
  identitaDa,
  jsonCompatto,
  verificaFirma,
  type Identita,
  type ParametriKdf,
} from "../cripto";
import { improntaChiave } from "./impronte";
import { testoRichiesta, type DatiRichiesta } from "./testi";

export interface Richiesta extends DatiRichiesta {
  firma: string;
}

export const NOME_MASSIMO = 60;
const PREFISSO_CODICE = formati.richiesta + ":";

export const messaggiRichiesta = Object.freeze({
  nomeVuoto: "Scrivi il tuo nome.",
  nomeLungo: "Nome troppo lungo (al massimo 60 caratteri).",
  nomeMalformato: "Il nome contiene caratteri non validi.",
  prefisso: "Non è un codice di richiesta di morvel.",
  illeggibile: "Codice di richiesta incompleto o illeggibile.",
  nonValida: "Codice di richiesta non valido o manomesso (la firma non torna).",
});

// A lone surrogate has no UTF-8 form: the bytes a signature covers would
// not be the text that was typed, and two programs could disagree on them.
const SURROGATO_SOLO = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;

/** Whether a text holds a UTF-16 surrogate without its other half. */
export function haSurrogatiSoli(testo: string): boolean {
  return SURROGATO_SOLO.test(testo);
}

const FORMA_BASE64URL = /^[A-Za-z0-9_-]*$/;

/** The bytes of a strict base64url text of the given length, or nothing. */
export function byteEsatti(testo: unknown, lunghezza: number): Uint8Array | undefined {
  if (typeof testo !== "string" || !FORMA_BASE64URL.test(testo)) return undefined;
  try {
    const byte = daBase64url(testo);
    return byte.length === lunghezza ? byte : undefined;
  } catch {
    return undefined;
  }
}

function intero(v: unknown, minimo: number, massimo: number): v is number {
  return typeof v === "number" && Number.isSafeInteger(v) && v >= minimo && v <= massimo;
}

/**
 * The request that a value stands for, with its members only and `nome` as
 * written, or nothing when any bound or the person's own signature fails.
 */
export function richiestaValida(v: unknown): Richiesta | undefined {
  if (typeof v !== "object" || v === null || Array.isArray(v)) return undefined;
  const o = v as Record<string, unknown>;
  const { nome, sale, ops, mem, pubBox, pubFirma, firma } = {
    nome: proprio(o, "nome"),
    sale: proprio(o, "sale"),
    ops: proprio(o, "ops"),
    mem: proprio(o, "mem"),
    pubBox: proprio(o, "pubBox"),
    pubFirma: proprio(o, "pubFirma"),
    firma: proprio(o, "firma"),
  };
  if (typeof nome !== "string" || nome.trim() === "" || nome.length > NOME_MASSIMO)
    return undefined;
  if (haSurrogatiSoli(nome)) return undefined;
  if (!byteEsatti(sale, misure.sale)) return undefined;
  if (!intero(ops, kdfMinimo.ops, kdfRichiestaMassimo.ops)) return undefined;
  if (!intero(mem, kdfMinimo.mem, kdfRichiestaMassimo.mem)) return undefined;
  if (!byteEsatti(pubBox, misure.chiavePubblica)) return undefined;
  const chiave = byteEsatti(pubFirma, misure.chiavePubblica);
  if (!chiave) return undefined;
  const f = byteEsatti(firma, misure.firma);
  if (!f) return undefined;
  const r: Richiesta = {
    nome,
    sale: sale as string,
    ops,
    mem,
    pubBox: pubBox as string,
    pubFirma: pubFirma as string,
    firma: firma as string,
  };
  return verificaFirma(chiave, codificaUtf8(testoRichiesta(r)), f) ? r : undefined;
}

/** A member of a parsed object, never one of its prototype. */
export function proprio(o: object, nome: string): unknown {
  return Object.prototype.hasOwnProperty.call(o, nome)
    ? (o as Record<string, unknown>)[nome]
    : undefined;
}

/** The request code of a request: the tag, ":" and base64url of its compact JSON. */
export function codiceRichiesta(r: Richiesta): string {
  const ordinata: Richiesta = {
    nome: r.nome,
    sale: r.sale,
    ops: r.ops,
    mem: r.mem,
    pubBox: r.pubBox,
    pubFirma: r.pubFirma,
    firma: r.firma,
  };
  return PREFISSO_CODICE + aBase64url(codificaUtf8(jsonCompatto(ordinata)));
}

/** Reads a request code as pasted (line breaks and spaces inside are dropped). */
export function leggiCodiceRichiesta(codice: string): Richiesta {
  const testo = String(codice).replace(/\s/g, "");
  if (!testo.startsWith(PREFISSO_CODICE)) throw new ErroreUtenti(messaggiRichiesta.prefisso);
  let valore: unknown;
  try {
    const resto = testo.slice(PREFISSO_CODICE.length);
    if (!FORMA_BASE64URL.test(resto)) throw new Error();
    valore = JSON.parse(decodificaUtf8(daBase64url(resto)));
  } catch {
    throw new ErroreUtenti(messaggiRichiesta.illeggibile);
  }
  const nome = typeof valore === "object" && valore !== null ? proprio(valore, "nome") : undefined;
  if (typeof nome === "string" && haSurrogatiSoli(nome)) {
    throw new ErroreUtenti(messaggiRichiesta.nomeMalformato);
  }
  const r = richiestaValida(valore);
  if (!r) throw new ErroreUtenti(messaggiRichiesta.nonValida);
  return { ...r, nome: r.nome.trim() };
}

/**
 * The identity a password stands for under a salt and parameters. The
 * derived key is wiped as soon as the identity exists.
 */
export async function identitaDaPassword(
  password: string,
  sale: Uint8Array,
  ops: number,
  mem: number,
): Promise<Identita> {
  const chiave = await derivaChiaveAsincrona(password, sale, ops, mem);
  try {
    return identitaDa(chiave);
  } finally {
    azzera(chiave);
  }
}

/** Checks and trims a name for a request. */
export function nomeRichiesta(nome: string): string {
  const pulito = String(nome).trim();
  if (pulito === "") throw new ErroreUtenti(messaggiRichiesta.nomeVuoto);
  if (pulito.length > NOME_MASSIMO) throw new ErroreUtenti(messaggiRichiesta.nomeLungo);
  if (haSurrogatiSoli(pulito)) throw new ErroreUtenti(messaggiRichiesta.nomeMalformato);
  return pulito;
}

export interface NuovaRichiesta {
  richiesta: Richiesta;
  codice: string;
  impronta: string;
}

/**
 * Prepares a request on the joining person's device. The password is taken
 * in its NFC form, so the same password typed on another keyboard (composed
 * or decomposed accents) gives the same identity. Nothing is stored: the
 * same password later gives the same identity again.
 */
export async function creaRichiesta(
  nome: string,
  password: string,
  parametri: ParametriKdf = kdfPredefinito,
  sale: Uint8Array = byteCasuali(misure.sale),
): Promise<NuovaRichiesta> {
  const pulito = nomeRichiesta(nome);
  const identita = await identitaDaPassword(
    password.normalize("NFC"),
    sale,
    parametri.ops,
    parametri.mem,
  );
  try {
    return firmaRichiesta(pulito, sale, parametri, identita);
  } finally {
    azzeraIdentita(identita);
  }
}

/** Builds and signs the request of an identity (the private keys are the caller's). */
export function firmaRichiesta(
  nome: string,
  sale: Uint8Array,
  parametri: ParametriKdf,
  identita: Identita,
): NuovaRichiesta {
  const dati: DatiRichiesta = {
    nome,
    sale: aBase64url(sale),
    ops: parametri.ops,
    mem: parametri.mem,
    pubBox: aBase64url(identita.box.pubblica),
    pubFirma: aBase64url(identita.firma.pubblica),
  };
  const firma = aBase64url(
    firmaStaccata(identita.firma.privata, codificaUtf8(testoRichiesta(dati))),
  );
  const richiesta: Richiesta = { ...dati, firma };
  return { richiesta, codice: codiceRichiesta(richiesta), impronta: improntaChiave(dati.pubFirma) };
}
