// A login's three encrypted values made in one pass in libsodium's heap.
//
// Every login written carries its header and its body, each encrypted under
// the login's own key, and (unless private) that key wrapped under the
// Bunch's write key. Made one at a time, each value takes its own heap
// buffer, its own copies of the keys and its own wipe; a batch of thousands
// of logins (a change of password carries every login at once) spends as
// much in that as in the cipher. Here one buffer holds both keys, the three
// associated data, both plaintexts and the three results; each value gets
// its own fresh nonce exactly as when made alone, and its base64url text is
// read straight from the heap. The buffer is wiped before it is freed, on
// every path, so the plaintexts (passwords included) and the login key
// exist outside JavaScript only there.

import sodium from "libsodium-wrappers-sumo";
import { misure } from "../base";
import { aBase64url } from "./codifiche";
import { allocatore, cifraInPosizione, moduloAead } from "./aead-diretta";
import { nonceCasuale } from "./nonce";
import { cifraInBase64url } from "./primitivi";

const codificatore = new TextEncoder();

const TAG = 16;

type ModuloAead = NonNullable<ReturnType<typeof moduloAead>>;

/** A login's values in their stored form (nonce, ciphertext and tag, as base64url). */
export interface LoginCifrato {
  testata: string;
  corpo: string;
  /** The login key wrapped under the write key. */
  chiave: string;
}

/** What is encrypted for one login; the texts are the compact JSON to store. */
export interface LoginDaCifrare {
  chiaveScrittura: Uint8Array;
  chiaveLogin: Uint8Array;
  testata: string;
  datiTestata: string;
  corpo: string;
  datiCorpo: string;
  /** The associated data of the wrapped key. */
  datiChiave: string;
}

/**
 * The three values of `cifraNelHeap` (header and body under the login key,
 * the login key under the write key), the same bytes for the same nonces,
 * in one heap buffer. `nonce` gives a fresh nonce of the length asked at
 * each call, three times, in the order header, body, key. Lengths of keys
 * and nonces are the caller's to check.
 */
export function cifraLoginNelHeap(
  modulo: ModuloAead,
  login: LoginDaCifrare,
  nonce: () => Uint8Array,
): LoginCifrato {
  const { chiaveScrittura, chiaveLogin } = login;
  const nonceTestata = nonce();
  const nonceCorpo = nonce();
  const nonceChiave = nonce();
  const n = nonceTestata.length;
  // UTF-8 takes at most three bytes per UTF-16 unit.
  const maxAdT = login.datiTestata.length * 3;
  const maxAdC = login.datiCorpo.length * 3;
  const maxAdK = login.datiChiave.length * 3;
  const maxT = login.testata.length * 3;
  const maxC = login.corpo.length * 3;
  const lk = chiaveLogin.length;
  const totale =
    chiaveScrittura.length +
    lk +
    maxAdT +
    maxAdC +
    maxAdK +
    maxT +
    maxC +
    3 * (n + TAG) +
    maxT +
    maxC +
    lk;
  const memoria = allocatore(modulo);
  const base = memoria.alloca(totale);
  if (base === 0) throw new Error("Memoria insufficiente per cifrare.");
  try {
    // Read the heap after the allocation: it may have grown.
    const heap = modulo.HEAPU8;
    const pScrittura = base;
    const pLogin = pScrittura + chiaveScrittura.length;
    let p = pLogin + lk;
    heap.set(chiaveScrittura, pScrittura);
    heap.set(chiaveLogin, pLogin);
    const scrivi = (testo: string, massimo: number): [number, number] => {
      const dove = p;
      p += massimo;
      return [dove, codificatore.encodeInto(testo, heap.subarray(dove, dove + massimo)).written];
    };
    const adT = scrivi(login.datiTestata, maxAdT);
    const adC = scrivi(login.datiCorpo, maxAdC);
    const adK = scrivi(login.datiChiave, maxAdK);
    const chiaroT = scrivi(login.testata, maxT);
    const chiaroC = scrivi(login.corpo, maxC);
    // Each value's nonce sits just before its ciphertext, as it is stored.
    const cifraQui = (
      pNonce: number,
      valoreNonce: Uint8Array,
      chiaro: [number, number],
      ad: [number, number],
      pChiave: number,
    ): number => {
      heap.set(valoreNonce, pNonce);
      cifraInPosizione(modulo, pNonce + n, chiaro, ad, pNonce, pChiave);
      return n + chiaro[1] + TAG;
    };
    const pT = p;
    const lT = cifraQui(pT, nonceTestata, chiaroT, adT, pLogin);
    const pC = pT + n + maxT + TAG;
    const lC = cifraQui(pC, nonceCorpo, chiaroC, adC, pLogin);
    const pK = pC + n + maxC + TAG;
    const lK = cifraQui(pK, nonceChiave, [pLogin, lk], adK, pScrittura);
    const vista = modulo.HEAPU8;
    return {
      testata: aBase64url(vista.subarray(pT, pT + lT)),
      corpo: aBase64url(vista.subarray(pC, pC + lC)),
      chiave: aBase64url(vista.subarray(pK, pK + lK)),
    };
  } finally {
    modulo.HEAPU8.fill(0, base, base + totale);
    memoria.libera(base);
  }
}

let modulo: ModuloAead | undefined;
let cercato = false;

function moduloPronto(): ModuloAead | undefined {
  if (!cercato) {
    // Only once the library is ready (every caller awaits `sodioPronto`).
    const m = moduloAead((sodium as unknown as { libsodium?: unknown }).libsodium);
    if (m === undefined) return undefined;
    modulo = m;
    cercato = true;
  }
  return modulo;
}

const nonceNuovo = (): Uint8Array => nonceCasuale(misure.nonce);

/**
 * A login's header, body and wrapped key as `cifraInBase64url` makes each
 * (a fresh nonce apiece), in one pass; over a module that does not look
 * like the expected one, one value at a time through that very function.
 */
export function cifraLogin(login: LoginDaCifrare): LoginCifrato {
  for (const chiave of [login.chiaveScrittura, login.chiaveLogin]) {
    if (!(chiave instanceof Uint8Array) || chiave.length !== misure.chiave) {
      throw new Error("Chiave di lunghezza errata.");
    }
  }
  const m = moduloPronto();
  if (m !== undefined) return cifraLoginNelHeap(m, login, nonceNuovo);
  return {
    testata: cifraInBase64url(login.chiaveLogin, login.testata, login.datiTestata),
    corpo: cifraInBase64url(login.chiaveLogin, login.corpo, login.datiCorpo),
    chiave: cifraInBase64url(login.chiaveScrittura, login.chiaveLogin, login.datiChiave),
  };
}
