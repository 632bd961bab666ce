// Making and checking a tombstone's proof and signature.
//
// The proof shows that whoever wrote the tombstone held the Bunch key: it is
// the hash of the tombstone text, encrypted under that key and bound to the
// Bunch id. The signature, when there is one, shows which user wrote it, so
// that a Bunch with administrators accepts only their tombstones. Checking
// never throws: anything malformed is simply not a genuine tombstone.

import { etichette, formati, type RecordLapide } from "../base";
import {
  aBase64url,
  cifra,
  codificaUtf8,
  daBase64url,
  decifra,
  decodificaUtf8,
  improntaHex,
  jsonCompatto,
  verificaFirma,
} from "../cripto";

/** The fields of a new tombstone, before its proof. */
export interface CampiLapide {
  bunch: string;
  etichetta: string;
  quando: string;
  dispositivo: string;
  nomeDispositivo: string;
  testata?: object | null;
}

/** Who signs: the Ed25519 public key and a function that signs with its secret half. */
export interface FirmatarioLapide {
  pubblica: Uint8Array;
  firma(messaggio: Uint8Array): Uint8Array | null | undefined;
}

const testo = (v: unknown): string => (typeof v === "string" ? v : "");
const oggetto = (v: unknown): v is object =>
  typeof v === "object" && v !== null && !Array.isArray(v);

function datiProva(bunch: string): string {
  return etichette.provaLapide + "|" + bunch;
}

/**
 * The tombstone text: compact JSON of the six fields, and the header as a
 * seventh element when there is one. Fields are read exactly as the reader of
 * a tombstone file normalises them, so what is signed is what is read back.
 */
export function testoLapide(r: Partial<RecordLapide>): Uint8Array {
  const elementi: unknown[] = [
    testo(r.formato),
    testo(r.bunch),
    testo(r.etichetta),
    testo(r.quando),
    testo(r.dispositivo),
    testo(r.nomeDispositivo),
  ];
  if (oggetto(r.testata)) elementi.push(r.testata);
  return codificaUtf8(jsonCompatto(elementi));
}

/** The text a tombstone's signature covers. */
export function testoFirmaLapide(r: Partial<RecordLapide>): Uint8Array {
  return codificaUtf8(etichette.firmaLapide + decodificaUtf8(testoLapide(r)));
}

/**
 * A new tombstone record with its proof, signed when a signer is given.
 * The keys are the caller's, who wipes them. A header is kept only as a
 * plain copy of its JSON, as the file will hold it.
 */
export function creaLapide(
  chiave: Uint8Array,
  campi: CampiLapide,
  firmatario: FirmatarioLapide | null = null,
): RecordLapide {
  if (typeof campi.bunch !== "string" || typeof campi.quando !== "string") {
    throw new Error("Lapide senza Bunch o senza data.");
  }
  const record: RecordLapide = {
    formato: formati.lapide,
    bunch: campi.bunch,
    etichetta: testo(campi.etichetta),
    quando: campi.quando,
    dispositivo: testo(campi.dispositivo),
    nomeDispositivo: testo(campi.nomeDispositivo),
    prova: "",
  };
  if (oggetto(campi.testata)) record.testata = JSON.parse(JSON.stringify(campi.testata)) as object;
  const impronta = improntaHex(testoLapide(record));
  record.prova = aBase64url(cifra(chiave, codificaUtf8(impronta), datiProva(record.bunch)));
  if (firmatario !== null) {
    const firma = firmatario.firma(testoFirmaLapide(record));
    if (firma instanceof Uint8Array) {
      record.firma = aBase64url(firma);
      record.chiaveFirma = aBase64url(firmatario.pubblica);
    }
  }
  return record;
}

/**
 * Whether the tombstone was made with this Bunch key and, when signed, by
 * the expected signer (any signer when none is expected).
 */
export function lapideValida(
  chiave: Uint8Array,
  record: RecordLapide,
  atteso: Uint8Array | null = null,
): boolean {
  try {
    if (typeof record.prova !== "string" || typeof record.bunch !== "string") return false;
    const impronta = improntaHex(testoLapide(record));
    const aperta = decifra(chiave, daBase64url(record.prova), datiProva(record.bunch));
    if (decodificaUtf8(aperta) !== impronta) return false;
    if (record.firma === undefined) return true;
    if (typeof record.firma !== "string" || typeof record.chiaveFirma !== "string") return false;
    if (atteso !== null && record.chiaveFirma !== aBase64url(atteso)) return false;
    return verificaFirma(
      daBase64url(record.chiaveFirma),
      testoFirmaLapide(record),
      daBase64url(record.firma),
    );
  } catch {
    return false;
  }
}

/**
 * Whether the tombstone is genuine and signed by one of the administrators
 * (their signing public keys as base64url). An unsigned tombstone never is:
 * anyone holding the Bunch key could have made it.
 */
export function lapideValidaAmministratori(
  chiave: Uint8Array,
  record: RecordLapide,
  amministratori: readonly string[],
): boolean {
  if (typeof record.firma !== "string" || typeof record.chiaveFirma !== "string") return false;
  if (!amministratori.includes(record.chiaveFirma)) return false;
  try {
    return lapideValida(chiave, record, daBase64url(record.chiaveFirma));
  } catch {
    return false;
  }
}
