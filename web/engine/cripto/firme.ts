// Checking many Ed25519 signatures quickly, always with libsodium's verdict.
//
// Opening a Bunch with users checks one signature per segment, and the
// passes that settle it read every segment again: through libsodium's
// WebAssembly build a check costs more than the whole rest of a segment's
// reading. Two things make it cheaper without making it laxer:
//
// - a signature found valid stays valid for the same key and message, so
//   `verificaFirmaRicordata` remembers a valid check (by signature and key,
//   with a hash of the message) and a second check only hashes the message;
// - before the passes, the platform's own Ed25519 (WebCrypto, native code on
//   the platform's worker threads) checks the whole opening's signatures at
//   once. Implementations differ on edge cases that libsodium refuses
//   (non-canonical scalars, small-order or mixed-order points, cofactored
//   equations), so the platform is used only where its "valid" implies
//   libsodium's: a key libsodium itself calls a valid point of the main
//   subgroup, a canonical scalar, a commitment that is not the neutral point,
//   and a platform that refuses a signature only a cofactored check would
//   accept. Anything else, and every "not valid", goes to libsodium.

import sodium from "libsodium-wrappers-sumo";
import { misure } from "../base";
import { aBase64url, stessiByte } from "./codifiche";
import { verificaFirma } from "./primitivi";

/** One signature to check: the signer's public key, the signed bytes and the signature. */
export interface FirmaDaVerificare {
  pubblica: Uint8Array;
  messaggio: Uint8Array;
  firma: Uint8Array;
}

// About 200 bytes an entry: a Bunch of 50,000 segments still fits whole.
const RICORDATE_MASSIME = 50_000;
const ricordate = new Map<string, string>();

function forma(pubblica: Uint8Array, firma: Uint8Array): boolean {
  return (
    pubblica instanceof Uint8Array &&
    pubblica.length === misure.chiavePubblica &&
    firma instanceof Uint8Array &&
    firma.length === misure.firma
  );
}

const chiaveRicordo = (pubblica: Uint8Array, firma: Uint8Array) =>
  aBase64url(firma) + "." + aBase64url(pubblica);

const improntaMessaggio = (messaggio: Uint8Array) =>
  aBase64url(sodium.crypto_generichash(32, messaggio, null));

function ricorda(chiave: string, impronta: string): void {
  if (ricordate.size >= RICORDATE_MASSIME) ricordate.clear();
  ricordate.set(chiave, impronta);
}

/**
 * `verificaFirma`, remembering valid signatures: the same key, message and
 * signature found valid before are not checked again. Same verdicts.
 */
export function verificaFirmaRicordata(
  pubblica: Uint8Array,
  messaggio: Uint8Array,
  firma: Uint8Array,
): boolean {
  if (!forma(pubblica, firma) || !(messaggio instanceof Uint8Array)) return false;
  const chiave = chiaveRicordo(pubblica, firma);
  const impronta = improntaMessaggio(messaggio);
  if (ricordate.get(chiave) === impronta) return true;
  const valida = verificaFirma(pubblica, messaggio, firma);
  if (valida) ricorda(chiave, impronta);
  return valida;
}

/** Forgets every remembered signature, key and platform test (the tests start from nothing). */
export function dimenticaFirme(): void {
  ricordate.clear();
  chiaviPiattaforma.clear();
  chiaviPronte.clear();
  ultimaChiave = null;
  piattaforma = undefined;
}

// The group order L, little-endian: a canonical scalar is below it.
const ORDINE = Uint8Array.from([
  0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14, 0,
  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10,
]);

function scalareCanonico(firma: Uint8Array): boolean {
  for (let i = 31; i >= 0; i--) {
    const s = firma[32 + i]!;
    if (s !== ORDINE[i]) return s < ORDINE[i]!;
  }
  return false;
}

/**
 * Whether the commitment is one libsodium's byte comparison could meet: the
 * canonical encoding (y below 2^255 - 19) of a point other than the neutral
 * one (whatever its sign bit). With a key of the main subgroup, that is what
 * a valid signature's commitment always is; it also keeps a platform that
 * compares points rather than bytes from accepting another encoding.
 */
function impegnoAmmesso(firma: Uint8Array): boolean {
  const alto = firma[31]! & 0x7f;
  let tuttiFf = alto === 0x7f;
  for (let i = 1; i < 31 && tuttiFf; i++) tuttiFf = firma[i] === 0xff;
  if (tuttiFf && firma[0]! >= 0xed) return false;
  if (firma[0] !== 1 || alto !== 0) return true;
  for (let i = 1; i < 31; i++) if (firma[i] !== 0) return true;
  return false;
}

const daHex = (h: string) => Uint8Array.from(h.match(/../g)!, (x) => parseInt(x, 16));

// A key of the main subgroup, a message, a sound signature of it, and one
// whose commitment carries a point of order 8: only a cofactored check
// accepts the second, and libsodium refuses it.
const PROVA_CHIAVE = "ea4a6c63e29c520abef5507b132ec5f9954776aebebe7b92421eea691446d22c";
const PROVA_MESSAGGIO = "firma con R di ordine misto";
const PROVA_BUONA =
  "f1b9a5ebdfb5e33dd0b3647f05677ce73a92d986018d132e34efb8fca9f38d67" +
  "74c0ed79645d8837eb13ec2287c930142c78a27022354444beae1564dda21005";
const PROVA_MISTA =
  "e2148748bd6a3e87e5b3b435311be0c52ad79c4d5a6a291c063ad6e3f7210d69" +
  "6df593bc3ba19506ff6b11619e16822f17b047efad828d64a869ba82d1318a05";

type Sottile = SubtleCrypto;
let piattaforma: Promise<Sottile | null> | undefined;
const chiaviPiattaforma = new Map<string, Promise<CryptoKey | null>>();
// The same keys once imported, so that a check under them starts at once.
const chiaviPronte = new Map<string, CryptoKey | null>();

async function provaPiattaforma(): Promise<Sottile | null> {
  const sottile = globalThis.crypto?.subtle;
  if (!sottile || typeof sottile.verify !== "function") return null;
  try {
    const chiave = await sottile.importKey("raw", daHex(PROVA_CHIAVE), { name: "Ed25519" }, false, [
      "verify",
    ]);
    const messaggio = new TextEncoder().encode(PROVA_MESSAGGIO);
    const buona = await sottile.verify("Ed25519", chiave, daHex(PROVA_BUONA), messaggio);
    const mista = await sottile.verify("Ed25519", chiave, daHex(PROVA_MISTA), messaggio);
    return buona === true && mista === false ? sottile : null;
  } catch {
    return null;
  }
}

/** The platform's Ed25519 when it is present and checks as strictly as needed; else null. */
function piattaformaAffidabile(): Promise<Sottile | null> {
  piattaforma ??= provaPiattaforma();
  return piattaforma;
}

/** The key imported once per signer; null when libsodium does not call it a point of the main subgroup. */
function chiavePiattaforma(sottile: Sottile, testo: string, pubblica: Uint8Array) {
  let chiave = chiaviPiattaforma.get(testo);
  if (!chiave) {
    const importata = sodium.crypto_core_ed25519_is_valid_point(pubblica)
      ? sottile
          .importKey("raw", pubblica.slice(), { name: "Ed25519" }, false, ["verify"])
          .catch(() => null)
      : Promise.resolve(null);
    const questa: Promise<CryptoKey | null> = importata.then((k) => {
      // Not when forgotten meanwhile: the key may belong to another platform.
      if (chiaviPiattaforma.get(testo) === questa) chiaviPronte.set(testo, k);
      return k;
    });
    chiave = questa;
    chiaviPiattaforma.set(testo, chiave);
  }
  return chiave;
}

// The last key's text: an opening's signatures are nearly all under a few
// keys, and comparing 32 bytes costs less than encoding them each time.
let ultimaChiave: { pubblica: Uint8Array; testo: string } | null = null;

function testoChiave(pubblica: Uint8Array): string {
  const u = ultimaChiave;
  if (u !== null && stessiByte(u.pubblica, pubblica)) return u.testo;
  const testo = aBase64url(pubblica);
  ultimaChiave = { pubblica: pubblica.slice(), testo };
  return testo;
}

/** The platform's check under a key already imported; every "not valid" goes to libsodium. */
function suPiattaforma(
  sottile: Sottile,
  chiave: CryptoKey,
  f: FirmaDaVerificare,
): Promise<boolean> {
  const { pubblica, messaggio, firma } = f;
  const diSodio = () => verificaFirma(pubblica, messaggio, firma);
  let esito: Promise<boolean>;
  try {
    esito = sottile.verify(
      "Ed25519",
      chiave,
      firma as Uint8Array<ArrayBuffer>,
      messaggio as Uint8Array<ArrayBuffer>,
    );
  } catch {
    return Promise.resolve(diSodio());
  }
  return Promise.resolve(esito).then(
    (valida) => valida === true || diSodio(),
    () => diSodio(),
  );
}

/**
 * Starts one check. With the signer's key already imported the platform's
 * check starts before this returns (on its threads), so a caller issuing
 * many can go on with other work while they run.
 */
function verificaUna(sottile: Sottile | null, f: FirmaDaVerificare): Promise<boolean> {
  const { pubblica, messaggio, firma } = f;
  if (!forma(pubblica, firma) || !(messaggio instanceof Uint8Array)) return Promise.resolve(false);
  if (!sottile || !scalareCanonico(firma) || !impegnoAmmesso(firma)) {
    return Promise.resolve(verificaFirma(pubblica, messaggio, firma));
  }
  const testo = testoChiave(pubblica);
  const pronta = chiaviPronte.get(testo);
  if (pronta === null) return Promise.resolve(verificaFirma(pubblica, messaggio, firma));
  if (pronta !== undefined) return suPiattaforma(sottile, pronta, f);
  return chiavePiattaforma(sottile, testo, pubblica).then((k) =>
    k === null ? verificaFirma(pubblica, messaggio, firma) : suPiattaforma(sottile, k, f),
  );
}

/** Checks issued one at a time while the caller goes on; each verdict is libsodium's. */
export interface VerificatoreFirme {
  /**
   * Null when a check under this key starts at once; else a promise to
   * await first (the key's import, once per signer).
   */
  prepara(pubblica: Uint8Array): Promise<unknown> | null;
  /** Starts checking one signature. Nothing is remembered. */
  verifica(f: FirmaDaVerificare): Promise<boolean>;
}

/** A checker over the platform's Ed25519 when it is trustworthy, else libsodium alone. */
export async function verificatoreFirme(): Promise<VerificatoreFirme> {
  const sottile = await piattaformaAffidabile();
  return {
    prepara(pubblica) {
      if (!sottile || !(pubblica instanceof Uint8Array)) return null;
      if (pubblica.length !== misure.chiavePubblica) return null;
      const testo = testoChiave(pubblica);
      return chiaviPronte.has(testo) ? null : chiavePiattaforma(sottile, testo, pubblica);
    },
    verifica: (f) => verificaUna(sottile, f),
  };
}

/**
 * Checks many signatures at once; each verdict is libsodium's. Nothing is
 * remembered: the caller keeps what it needs of the valid ones.
 */
export async function verificaFirme(firme: readonly FirmaDaVerificare[]): Promise<boolean[]> {
  if (firme.length === 0) return [];
  const verificatore = await verificatoreFirme();
  const esiti: Promise<boolean>[] = [];
  for (const f of firme) {
    const attesa = verificatore.prepara(f.pubblica);
    if (attesa) await attesa;
    esiti.push(verificatore.verifica(f));
  }
  return Promise.all(esiti);
}
