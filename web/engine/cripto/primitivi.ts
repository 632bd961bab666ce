// The cryptographic primitives of the engine, over libsodium (the "sumo"
// build, the only one with Argon2id). Stateless except for the one wait for
// the library's readiness; every other function is synchronous and needs
// `sodioPronto` to have resolved first (the boot awaits it).

import sodium from "libsodium-wrappers-sumo";
import { ErroreCifratura, etichette, kdfMassimo, kdfMinimo, misure } from "../base";
import {
  aBase64url,
  aGruppi,
  codificaUtf8,
  daBase64url,
  inBase32,
  inHex,
  lunghezzaBase64url,
} from "./codifiche";
import {
  chiaveNonAperta,
  cifraNelHeap,
  decifraAnnidatoNelHeapCon,
  decifraNelHeap,
  decifraNelHeapCon,
  moduloAead,
} from "./aead-diretta";
import { custodisciMemoria } from "./memoria-sodio";
import { nonceCasuale } from "./nonce";

let pronto: Promise<void> | undefined;
let modulo: ReturnType<typeof moduloAead>;

/** Resolves once the library is ready; every caller shares the one wait. */
export function sodioPronto(): Promise<void> {
  pronto ??= sodium.ready.then(() => {
    const interno = (sodium as unknown as { libsodium?: unknown }).libsodium;
    custodisciMemoria(interno);
    modulo = moduloAead(interno);
  });
  return pronto;
}

// The platform's generator is the very source that this build of libsodium
// draws from (it requires `crypto.getRandomValues`), but the library's own
// call costs about 0.2 ms through the WebAssembly bridge: a nonce per value
// made encrypting small values 30 times slower. The platform hands out at
// most 65536 bytes per call.
const BLOCCO_CASUALE = 65536;

/**
 * `n` bytes from the cryptographically secure generator, drawn for this
 * call alone: for keys and secrets. Nonces come from `nonceCasuale`.
 */
export function byteCasuali(n: number): Uint8Array {
  const uscita = new Uint8Array(n);
  for (let i = 0; i < n; i += BLOCCO_CASUALE) {
    globalThis.crypto.getRandomValues(uscita.subarray(i, Math.min(n, i + BLOCCO_CASUALE)));
  }
  return uscita;
}

/** Keys handed out one at a time from a batch's own draws. */
export interface ChiaviDelLotto {
  /** A fresh key: its own copy, its bytes in the draw zeroed at once. */
  prendi(): Uint8Array;
  /** Zeroes what the batch did not use; the batch calls it when it ends, also on failure. */
  azzera(): void;
}

/**
 * Fresh keys of `lunghezza` bytes for one synchronous batch of up to
 * `quante`, drawn a block at a time rather than one generator call each
 * (about 10 µs a call, more than a small value's encryption). The block
 * lives only while the batch runs: every key is zeroed in it as it is
 * handed out, and the rest when the batch ends.
 */
export function chiaviDelLotto(quante: number, lunghezza: number = misure.chiave): ChiaviDelLotto {
  const perBlocco = Math.floor(BLOCCO_CASUALE / lunghezza);
  const blocco = new Uint8Array(Math.max(1, Math.min(quante, perBlocco)) * lunghezza);
  // Starts used up: the first key draws the first block.
  let usati = blocco.length;
  return {
    prendi() {
      if (blocco.length - usati < lunghezza) {
        globalThis.crypto.getRandomValues(blocco);
        usati = 0;
      }
      const chiave = blocco.slice(usati, usati + lunghezza);
      blocco.fill(0, usati, usati + lunghezza);
      usati += lunghezza;
      return chiave;
    },
    azzera() {
      blocco.fill(0);
      usati = blocco.length;
    },
  };
}

/** Zeroes a key or secret in place; nothing given, nothing done. */
export function azzera(byte?: Uint8Array | null): void {
  if (byte) sodium.memzero(byte);
}

// The WebAssembly build addresses memory with 32-bit signed sizes: its
// wrapper refuses 2 GiB and more, and the heap cannot grow much past it.
const MEMORIA_WASM_MASSIMA = 2 ** 31 - 1;

function memoriaInsufficiente(mem: number): Error {
  return new Error(
    "Derivazione della chiave non riuscita: memoria insufficiente per Argon2id con " +
      Math.round(mem / (1024 * 1024)) +
      " MiB su questo dispositivo.",
  );
}

/**
 * Checks a salt and a parameter pair as the derivation does, in its order,
 * so that a caller that derives elsewhere (a worker) fails the same way.
 */
export function controllaParametriKdf(sale: Uint8Array, ops: number, mem: number): void {
  if (!(sale instanceof Uint8Array) || sale.length !== misure.sale) {
    throw new Error("Sale di lunghezza errata.");
  }
  if (!Number.isSafeInteger(ops) || !Number.isSafeInteger(mem)) {
    throw new Error("Parametri Argon2id non validi.");
  }
  if (ops < kdfMinimo.ops || mem < kdfMinimo.mem) {
    throw new Error("Parametri Argon2id troppo deboli.");
  }
  if (ops > kdfMassimo.ops || mem > kdfMassimo.mem) {
    throw new Error("Parametri Argon2id spropositati: testata non valida.");
  }
}

/**
 * Argon2id (version 1.3) of the password's UTF-8 bytes, exactly as given:
 * normalising the text is the caller's business. Gives a 32-byte key that
 * the caller owns and must wipe. A derivation that the device cannot hold in
 * memory fails with a plain error of its own, never with a decryption error,
 * so that it is not mistaken for a wrong password.
 */
export function derivaChiave(
  password: string,
  sale: Uint8Array,
  ops: number,
  mem: number,
): Uint8Array {
  controllaParametriKdf(sale, ops, mem);
  if (mem > MEMORIA_WASM_MASSIMA) throw memoriaInsufficiente(mem);
  // Without this, a call before the library is ready would be reported as
  // lack of memory below.
  if (typeof sodium.crypto_pwhash !== "function") {
    throw new Error("Libreria crittografica non ancora pronta.");
  }
  const byte = codificaUtf8(password);
  try {
    return sodium.crypto_pwhash(
      misure.chiave,
      byte,
      sale,
      ops,
      mem,
      sodium.crypto_pwhash_ALG_ARGON2ID13,
    );
  } catch {
    throw memoriaInsufficiente(mem);
  } finally {
    azzera(byte);
  }
}

function controllaChiave(chiave: Uint8Array): void {
  if (!(chiave instanceof Uint8Array) || chiave.length !== misure.chiave) {
    throw new Error("Chiave di lunghezza errata.");
  }
}

/**
 * XChaCha20-Poly1305 of the plaintext, bound to the associated-data text:
 * a fresh random 24-byte nonce followed by the ciphertext and its tag.
 */
export function cifra(chiave: Uint8Array, chiaro: Uint8Array, datiAssociati: string): Uint8Array {
  controllaChiave(chiave);
  const nonce = nonceCasuale(misure.nonce);
  if (modulo) return cifraNelHeap(modulo, chiave, nonce, chiaro, datiAssociati, copia);
  const cifrato = sodium.crypto_aead_xchacha20poly1305_ietf_encrypt(
    chiaro,
    codificaUtf8(datiAssociati),
    null,
    nonce,
    chiave,
  );
  const uscita = new Uint8Array(nonce.length + cifrato.length);
  uscita.set(nonce);
  uscita.set(cifrato, nonce.length);
  return uscita;
}

const copia = (vista: Uint8Array): Uint8Array => vista.slice();

/**
 * `cifra` of a text's UTF-8 (or of bytes), written as base64url: the form
 * the format stores. A text is encoded only inside the library's heap, which
 * is wiped, and no intermediate arrays are made: a batch of thousands of
 * values gives the collector far less to do.
 */
export function cifraInBase64url(
  chiave: Uint8Array,
  chiaro: Uint8Array | string,
  datiAssociati: string,
): string {
  controllaChiave(chiave);
  if (modulo) {
    return cifraNelHeap(
      modulo,
      chiave,
      nonceCasuale(misure.nonce),
      chiaro,
      datiAssociati,
      aBase64url,
    );
  }
  const byte = typeof chiaro === "string" ? codificaUtf8(chiaro) : chiaro;
  try {
    return aBase64url(cifra(chiave, byte, datiAssociati));
  } finally {
    if (byte !== chiaro) azzera(byte);
  }
}

/**
 * Opens a value made by `cifra` with the same key and associated data.
 * Anything else (wrong key, another role's data, altered or short bytes)
 * is an `ErroreCifratura`.
 */
export function decifra(chiave: Uint8Array, valore: Uint8Array, datiAssociati: string): Uint8Array {
  controllaChiave(chiave);
  if (valore.length < misure.aggiuntaCifratura) {
    throw new ErroreCifratura("Dati cifrati troppo corti.");
  }
  if (modulo) {
    const chiaro = decifraNelHeap(modulo, chiave, valore, datiAssociati, misure.nonce);
    if (chiaro === null) throw new ErroreCifratura();
    return chiaro;
  }
  try {
    return sodium.crypto_aead_xchacha20poly1305_ietf_decrypt(
      null,
      valore.subarray(misure.nonce),
      codificaUtf8(datiAssociati),
      valore.subarray(0, misure.nonce),
      chiave,
    );
  } catch {
    throw new ErroreCifratura();
  }
}

/**
 * `decifra` that hands `leggi` the plaintext and gives what `leggi` makes of
 * it: the plaintext itself is wiped right after (also when `leggi` throws),
 * so `leggi` copies what it keeps. The value may be its base64url text, as
 * the format stores it. Opening thousands of small values (a Bunch's login
 * keys and headers, its segments) then makes no array per value for the
 * ciphertext nor for a plaintext only read once, which is most of what
 * such a batch costs beyond the cipher. Fails as `decifra` fails, and as
 * `daBase64url` on a malformed text.
 */
export function decifraCon<T>(
  chiave: Uint8Array,
  valore: Uint8Array | string,
  datiAssociati: string,
  leggi: (chiaro: Uint8Array) => T,
): T {
  controllaChiave(chiave);
  const lunghezza = typeof valore === "string" ? lunghezzaBase64url(valore) : valore.length;
  if (lunghezza < misure.aggiuntaCifratura) {
    throw new ErroreCifratura("Dati cifrati troppo corti.");
  }
  if (modulo) {
    const esito = decifraNelHeapCon(modulo, chiave, valore, datiAssociati, misure.nonce, leggi);
    if (esito === null) throw new ErroreCifratura();
    return esito;
  }
  const chiaro = decifra(
    chiave,
    typeof valore === "string" ? daBase64url(valore) : valore,
    datiAssociati,
  );
  try {
    return leggi(chiaro);
  } finally {
    azzera(chiaro);
  }
}

/**
 * `decifraCon` of a value encrypted under a key that is stored encrypted
 * under one of `chiavi` (a login's header under its login key), both as
 * their base64url text. The keys are tried in order and the first that
 * opens the inner key is the one used, as opening the key then the value
 * would; the inner key is opened in the library's heap and never copied
 * out. Fails with `ErroreCifratura` when no key opens the inner key, or the
 * value does not open under it.
 */
export function decifraAnnidatoCon<T>(
  chiavi: Iterable<Uint8Array>,
  chiaveCifrata: string,
  datiAssociatiChiave: string,
  valore: string,
  datiAssociati: string,
  leggi: (chiaro: Uint8Array) => T,
): T {
  if (lunghezzaBase64url(valore) < misure.aggiuntaCifratura) {
    throw new ErroreCifratura("Dati cifrati troppo corti.");
  }
  if (lunghezzaBase64url(chiaveCifrata) < misure.aggiuntaCifratura) throw new ErroreCifratura();
  for (const chiave of chiavi) {
    controllaChiave(chiave);
    if (modulo) {
      const esito = decifraAnnidatoNelHeapCon(
        modulo,
        chiave,
        chiaveCifrata,
        datiAssociatiChiave,
        valore,
        datiAssociati,
        misure.nonce,
        leggi,
      );
      if (esito === chiaveNonAperta) continue;
      if (esito === null) throw new ErroreCifratura();
      return esito;
    }
    let interna: Uint8Array;
    try {
      interna = decifraCon(chiave, chiaveCifrata, datiAssociatiChiave, copia);
    } catch {
      continue;
    }
    try {
      return decifraCon(interna, valore, datiAssociati, leggi);
    } finally {
      azzera(interna);
    }
  }
  throw new ErroreCifratura();
}

// The stream ciphers inside the library work a message's last partial block
// (up to 63 bytes) in a buffer on the WebAssembly stack and leave it there:
// the tail of the last plaintext opened, which may be a key or a password,
// stays in memory after the wrappers' own copies have been wiped. Every call
// from here starts from the same empty stack, so the same operations on 63
// bytes of zeros, with a throwaway key, land on the very same spots and
// overwrite them with nothing secret.
const CODA_MASSIMA = 63;

/** Overwrites what the library's ciphers leave on its stack; for closing a Bunch. */
export function ripulisciPila(): void {
  const chiave = new Uint8Array(misure.chiave);
  const nonce = new Uint8Array(misure.nonce);
  const zeri = new Uint8Array(CODA_MASSIMA);
  const cifrato = sodium.crypto_aead_xchacha20poly1305_ietf_encrypt(
    zeri,
    null,
    null,
    nonce,
    chiave,
  );
  sodium.crypto_aead_xchacha20poly1305_ietf_decrypt(null, cifrato, null, nonce, chiave);
  const coppia = sodium.crypto_box_keypair();
  sodium.crypto_box_seal_open(
    sodium.crypto_box_seal(zeri, coppia.publicKey),
    coppia.publicKey,
    coppia.privateKey,
  );
  azzera(coppia.privateKey);
}

/** BLAKE2b with its own digest length (never a cut of a longer digest). */
function blake2b(
  lunghezza: number,
  byte: Uint8Array,
  chiave: Uint8Array | null = null,
): Uint8Array {
  return sodium.crypto_generichash(lunghezza, byte, chiave);
}

/** The content address of a block: BLAKE2b-128 in lower-case hex. */
export function improntaHex(byte: Uint8Array): string {
  return inHex(blake2b(misure.impronta, byte));
}

/** Unkeyed BLAKE2b of the UTF-8 of a text, with the given digest length. */
export function blake2bTesto(lunghezza: number, testo: string): Uint8Array {
  return blake2b(lunghezza, codificaUtf8(testo));
}

/**
 * The Bunch fingerprint that people compare across devices: 80 bits as 16
 * Crockford symbols in four groups. Not secret.
 */
export function improntaBunch(idBunch: string): string {
  return aGruppi(inBase32(blake2bTesto(10, etichette.improntaBunch + idBunch)), 4);
}

/** Keyed BLAKE2b-256 of a context text: a sub-key for that context. */
export function hashConChiave(chiave: Uint8Array, contesto: string): Uint8Array {
  controllaChiave(chiave);
  return blake2b(32, codificaUtf8(contesto), chiave);
}

/** An X25519 key pair, or any pair of public and private halves. */
export interface CoppiaChiavi {
  pubblica: Uint8Array;
  privata: Uint8Array;
}

/** A person's keys: Ed25519 for signing, X25519 for sealed boxes. */
export interface Identita {
  firma: CoppiaChiavi;
  box: CoppiaChiavi;
}

/** A new random X25519 pair. */
export function nuovaCoppiaBox(): CoppiaChiavi {
  const c = sodium.crypto_box_keypair();
  return { pubblica: c.publicKey, privata: c.privateKey };
}

/** The X25519 public key of a private key. */
export function pubblicaBoxDa(privata: Uint8Array): Uint8Array {
  return sodium.crypto_scalarmult_base(privata);
}

/** An anonymous sealed box of the message to an X25519 public key. */
export function sigilla(pubblica: Uint8Array, messaggio: Uint8Array): Uint8Array {
  return sodium.crypto_box_seal(messaggio, pubblica);
}

/** Opens a sealed box with both halves of the pair. */
export function apriSigillata(coppia: CoppiaChiavi, sigillata: Uint8Array): Uint8Array {
  try {
    return sodium.crypto_box_seal_open(sigillata, coppia.pubblica, coppia.privata);
  } catch {
    throw new ErroreCifratura("Busta sigillata non valida.");
  }
}

/**
 * The identity that a 32-byte key stands for. The same key always gives the
 * same identity, so an identity is never stored. Seeds are wiped on every
 * path; wiping the identity's private halves is the caller's business.
 */
export function identitaDa(chiave: Uint8Array): Identita {
  let semeFirma: Uint8Array | undefined;
  let semeBox: Uint8Array | undefined;
  try {
    semeFirma = hashConChiave(chiave, etichette.contestoFirma);
    semeBox = hashConChiave(chiave, etichette.contestoBox);
    const f = sodium.crypto_sign_seed_keypair(semeFirma);
    const b = sodium.crypto_box_seed_keypair(semeBox);
    return {
      firma: { pubblica: f.publicKey, privata: f.privateKey },
      box: { pubblica: b.publicKey, privata: b.privateKey },
    };
  } finally {
    azzera(semeFirma);
    azzera(semeBox);
  }
}

/** Wipes both private halves of an identity. */
export function azzeraIdentita(identita: Identita | null | undefined): void {
  if (!identita) return;
  azzera(identita.firma.privata);
  azzera(identita.box.privata);
}

/** Ed25519 detached signature (64 bytes) with the 64-byte secret key. */
export function firmaStaccata(privata: Uint8Array, messaggio: Uint8Array): Uint8Array {
  return sodium.crypto_sign_detached(messaggio, privata);
}

/** Whether the signature verifies; malformed inputs are simply false. */
export function verificaFirma(
  pubblica: Uint8Array,
  messaggio: Uint8Array,
  firma: Uint8Array,
): boolean {
  if (!(pubblica instanceof Uint8Array) || pubblica.length !== misure.chiavePubblica) return false;
  if (!(firma instanceof Uint8Array) || firma.length !== misure.firma) return false;
  try {
    return sodium.crypto_sign_verify_detached(firma, messaggio, pubblica);
  } catch {
    return false;
  }
}
