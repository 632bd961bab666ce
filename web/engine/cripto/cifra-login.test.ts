import sodium from "libsodium-wrappers-sumo";
import { beforeAll, describe, expect, it } from "vitest";
import { cifraNelHeap, moduloAead } from "./aead-diretta";
import { cifraLogin, cifraLoginNelHeap, type LoginDaCifrare } from "./cifra-login";
import { aBase64url, daBase64url, decodificaUtf8 } from "./codifiche";
import { byteCasuali, decifra, sodioPronto } from "./primitivi";

let modulo: NonNullable<ReturnType<typeof moduloAead>>;

beforeAll(async () => {
  await sodioPronto();
  const m = moduloAead((sodium as unknown as { libsodium?: unknown }).libsodium);
  if (!m) throw new Error("module without the expected functions");
  modulo = m;
});

function login(testata: string, corpo: string, dati: string): LoginDaCifrare {
  return {
    chiaveScrittura: byteCasuali(32),
    chiaveLogin: byteCasuali(32),
    testata,
    datiTestata: "testata:" + dati,
    corpo,
    datiCorpo: "corpo:" + dati,
    datiChiave: "chiave:" + dati,
  };
}

const casi: [string, string, string, string][] = [
  ["empty texts", "", "", ""],
  ["ASCII", '{"codice":"a"}', '{"password":"segreta"}', "rec1:op1"],
  ["beyond ASCII in every text", '{"d":"è€😀"}', '{"p":"ß✓\u{10FFFF}"}', "ü😀"],
  ["a large body", "{}", JSON.stringify({ nota: "x".repeat(200_000) }), "r:o"],
];

describe("a login's three values in one pass", () => {
  it.each(casi)("gives the bytes each value alone gives for the same nonce: %s", (_, t, c, d) => {
    const l = login(t, c, d);
    const nonces = [byteCasuali(24), byteCasuali(24), byteCasuali(24)];
    let i = 0;
    const uno = cifraLoginNelHeap(modulo, l, () => nonces[i++]!);
    expect(i).toBe(3);
    const solo = (chiave: Uint8Array, nonce: Uint8Array, chiaro: Uint8Array | string, ad: string) =>
      cifraNelHeap(modulo, chiave, nonce, chiaro, ad, aBase64url);
    expect(uno).toEqual({
      testata: solo(l.chiaveLogin, nonces[0]!, t, l.datiTestata),
      corpo: solo(l.chiaveLogin, nonces[1]!, c, l.datiCorpo),
      chiave: solo(l.chiaveScrittura, nonces[2]!, l.chiaveLogin, l.datiChiave),
    });
  });

  it.each(casi)("opens to the same texts, each under its own data only: %s", (_, t, c, d) => {
    const l = login(t, c, d);
    const v = cifraLogin(l);
    const apri = (chiave: Uint8Array, valore: string, ad: string) =>
      decifra(chiave, daBase64url(valore), ad);
    expect(decodificaUtf8(apri(l.chiaveLogin, v.testata, l.datiTestata))).toBe(t);
    expect(decodificaUtf8(apri(l.chiaveLogin, v.corpo, l.datiCorpo))).toBe(c);
    expect(apri(l.chiaveScrittura, v.chiave, l.datiChiave)).toEqual(l.chiaveLogin);
    // Header and body are not interchangeable, and the key opens only under the write key.
    expect(() => apri(l.chiaveLogin, v.testata, l.datiCorpo)).toThrow();
    expect(() => apri(l.chiaveLogin, v.chiave, l.datiChiave)).toThrow();
  });

  it("draws a fresh nonce for every value", () => {
    const l = login("{}", "{}", "x");
    const a = cifraLogin(l);
    const b = cifraLogin(l);
    const nonce = (v: string) => aBase64url(daBase64url(v).subarray(0, 24));
    const tutti = [a, b].flatMap((v) => [nonce(v.testata), nonce(v.corpo), nonce(v.chiave)]);
    expect(new Set(tutti).size).toBe(6);
  });

  it("refuses a key of the wrong length", () => {
    expect(() =>
      cifraLogin({ ...login("{}", "{}", "x"), chiaveLogin: new Uint8Array(16) }),
    ).toThrow("Chiave di lunghezza errata.");
  });

  it("leaves no plaintext in the heap", () => {
    const segreto = "segreto-" + aBase64url(byteCasuali(24));
    cifraLogin(login("{}", JSON.stringify({ password: segreto }), "x"));
    const heap = Buffer.from(modulo.HEAPU8.buffer, modulo.HEAPU8.byteOffset, modulo.HEAPU8.length);
    expect(heap.indexOf(segreto, 0, "utf8")).toBe(-1);
  });
});
