import sodium from "libsodium-wrappers-sumo";
import { beforeAll, describe, expect, it } from "vitest";
import { ErroreCifratura } from "../base";
import { aBase64url } from "./codifiche";
import { byteCasuali, cifra, decifraAnnidatoCon, sodioPronto } from "./primitivi";

beforeAll(() => sodioPronto());

const copia = (v: Uint8Array): Uint8Array => v.slice();

// A login as the list opens it: its key wrapped by the Bunch key, its header under its key.
function login(bunch: Uint8Array, testo = "intestazione: " + "x".repeat(80)) {
  const chiaveLogin = byteCasuali(32);
  const chiaro = new TextEncoder().encode(testo);
  return {
    chiaro,
    chiave: aBase64url(cifra(bunch, chiaveLogin, "ad-chiave")),
    testata: aBase64url(cifra(chiaveLogin, chiaro, "ad-testata")),
  };
}

describe("opening a header under its wrapped login key in one pass", () => {
  it("uses the first Bunch key that opens the login key, and leaves nothing in the heap", () => {
    const giusta = byteCasuali(32);
    const l = login(giusta);
    const aperto = decifraAnnidatoCon(
      [byteCasuali(32), giusta],
      l.chiave,
      "ad-chiave",
      l.testata,
      "ad-testata",
      copia,
    );
    expect(aperto).toEqual(l.chiaro);
    const heap = (sodium as unknown as { libsodium: { HEAPU8: Uint8Array } }).libsodium.HEAPU8;
    expect(Buffer.from(heap).indexOf(Buffer.from(l.chiaro))).toBe(-1);
  });

  // The associated data are written into the heap byte for byte while they
  // are ASCII and through the encoder from the first other character: both
  // ways must give the bytes the library's own encryption bound.
  it.each([
    ["ASCII", "ad-chiave", "ad-testata"],
    ["beyond ASCII from the start", "è-chiave", "€"],
    ["beyond ASCII after an ASCII run", "ad-chiave-è", "ad-testata-😀"],
  ])(
    "opens a header whose associated data are %s, and not under one character changed",
    (_, adK, adT) => {
      const k = byteCasuali(32);
      const chiaveLogin = byteCasuali(32);
      const chiaro = new TextEncoder().encode("intestazione");
      const chiave = aBase64url(cifra(k, chiaveLogin, adK));
      const testata = aBase64url(cifra(chiaveLogin, chiaro, adT));
      expect(decifraAnnidatoCon([k], chiave, adK, testata, adT, copia)).toEqual(chiaro);
      const altro = (ad: string) => ad.slice(0, -1) + "x";
      expect(() => decifraAnnidatoCon([k], chiave, altro(adK), testata, adT, copia)).toThrow(
        ErroreCifratura,
      );
      expect(() => decifraAnnidatoCon([k], chiave, adK, testata, altro(adT), copia)).toThrow(
        ErroreCifratura,
      );
    },
  );

  interface Caso {
    chiavi: (giusta: Uint8Array) => Uint8Array[];
    adChiave?: string;
    adTestata?: string;
    testata?: (t: string) => string;
  }
  const sola = (k: Uint8Array) => [k];
  it.each<[string, Caso]>([
    ["no Bunch key opens the login key", { chiavi: () => [byteCasuali(32)] }],
    ["no Bunch key at all", { chiavi: () => [] }],
    ["the login key's data differ", { chiavi: sola, adChiave: "altro" }],
    ["the header's data differ", { chiavi: sola, adTestata: "altro" }],
    [
      "the header altered",
      { chiavi: sola, testata: (t) => (t[0] === "A" ? "B" : "A") + t.slice(1) },
    ],
    ["the header too short", { chiavi: sola, testata: (t) => t.slice(0, 50) }],
  ])("refuses with a decryption error when %s", (_, caso) => {
    const k = byteCasuali(32);
    const l = login(k);
    expect(() =>
      decifraAnnidatoCon(
        caso.chiavi(k),
        l.chiave,
        caso.adChiave ?? "ad-chiave",
        caso.testata ? caso.testata(l.testata) : l.testata,
        caso.adTestata ?? "ad-testata",
        copia,
      ),
    ).toThrow(ErroreCifratura);
  });

  it("wipes the plaintext it handed over, also when the reader throws", () => {
    const k = byteCasuali(32);
    const l = login(k);
    let vista: Uint8Array | null = null;
    expect(() =>
      decifraAnnidatoCon([k], l.chiave, "ad-chiave", l.testata, "ad-testata", (v) => {
        vista = v;
        throw new Error("lettore");
      }),
    ).toThrow("lettore");
    expect(vista!.length).toBe(l.chiaro.length);
    expect(vista!.every((b) => b === 0)).toBe(true);
  });
});
