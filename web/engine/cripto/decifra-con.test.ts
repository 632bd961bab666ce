import { beforeAll, describe, expect, it } from "vitest";
import { ErroreCifratura } from "../base";
import { aBase64url, daBase64url } from "./codifiche";
import { byteCasuali, cifra, decifra, decifraCon, sodioPronto } from "./primitivi";

beforeAll(() => sodioPronto());

const copia = (v: Uint8Array): Uint8Array => v.slice();

describe("opening a value where it was decrypted", () => {
  it.each([
    ["empty plaintext", 0],
    ["a login key", 32],
    ["a segment", 5000],
  ])("gives what decifra gives, from bytes and from base64url: %s", (_, n) => {
    const k = byteCasuali(32);
    const chiaro = byteCasuali(n);
    const valore = cifra(k, chiaro, "morvel-testata:r:o");
    expect(decifraCon(k, valore, "morvel-testata:r:o", copia)).toEqual(chiaro);
    expect(decifraCon(k, aBase64url(valore), "morvel-testata:r:o", copia)).toEqual(chiaro);
    expect(
      decifraCon(
        k,
        aBase64url(valore) + "=".repeat((4 - (aBase64url(valore).length % 4)) % 4),
        "morvel-testata:r:o",
        copia,
      ),
    ).toEqual(chiaro);
  });

  it("wipes the plaintext it handed over, also when the reader throws", () => {
    const k = byteCasuali(32);
    const valore = cifra(k, new Uint8Array(64).fill(7), "d");
    let vista: Uint8Array | null = null;
    expect(decifraCon(k, valore, "d", (v) => ((vista = v), v[0]))).toBe(7);
    expect(vista!.every((b) => b === 0)).toBe(true);
    vista = null;
    expect(() =>
      decifraCon(k, aBase64url(valore), "d", (v) => {
        vista = v;
        throw new Error("lettore");
      }),
    ).toThrow("lettore");
    expect(vista!.every((b) => b === 0)).toBe(true);
  });

  it.each([
    ["another key", (v: Uint8Array) => [byteCasuali(32), v, "d"] as const, ErroreCifratura],
    ["other associated data", (v: Uint8Array) => [null, v, "e"] as const, ErroreCifratura],
    [
      "an altered byte",
      (v: Uint8Array) => [null, v.map((b, i) => (i === 30 ? b ^ 1 : b)), "d"] as const,
      ErroreCifratura,
    ],
    [
      "too short",
      (v: Uint8Array) => [null, aBase64url(v.subarray(0, 39)), "d"] as const,
      ErroreCifratura,
    ],
    ["empty text", () => [null, "", "d"] as const, ErroreCifratura],
    [
      "a character outside base64url",
      (v: Uint8Array) => [null, "*" + aBase64url(v).slice(1), "d"] as const,
      Error,
    ],
    ["a length no bytes have", (v: Uint8Array) => [null, aBase64url(v) + "A", "d"] as const, Error],
  ])("refuses %s as decifra and daBase64url refuse it", (_, caso, errore) => {
    const k = byteCasuali(32);
    const valore = cifra(k, new Uint8Array(10), "d");
    const [altra, v, ad] = caso(valore);
    const chiave = altra ?? k;
    expect(() => decifraCon(chiave, v, ad, copia)).toThrow(errore);
    const riferimento = () => decifra(chiave, typeof v === "string" ? daBase64url(v) : v, ad);
    expect(riferimento).toThrow(errore);
  });
});
