import { beforeAll, describe, expect, it } from "vitest";
import { improntaDiretta, improntaUguale, improntaUgualeByte } from "./impronta-diretta";
import { byteCasuali, improntaHex, sodioPronto } from "./primitivi";

beforeAll(() => sodioPronto());

describe("a block's address hashed straight in the heap", () => {
  // Sizes around the kept buffer's first size and its limit, where a wrong
  // offset or a stale byte left from a longer input would show.
  it.each([0, 1, 15, 16, 17, 600, 65_519, 65_520, 65_536, 200_000, 1_048_560, 1_048_577])(
    "gives the wrapper's text for %i bytes",
    (n) => {
      const dati = byteCasuali(n);
      expect(improntaDiretta(dati)).toBe(improntaHex(dati));
    },
  );

  it("hashes a view by its own bytes, and a shorter input after a longer one", () => {
    const grande = byteCasuali(5000);
    const vista = grande.subarray(1234, 1834);
    expect(improntaDiretta(grande)).toBe(improntaHex(grande));
    expect(improntaDiretta(vista)).toBe(improntaHex(vista.slice()));
    expect(improntaDiretta(new Uint8Array(3))).toBe(improntaHex(new Uint8Array(3)));
  });

  it("compares a digest with an expected text where it lies", () => {
    const dati = byteCasuali(600);
    const grande = byteCasuali(1_048_577);
    const giusta = improntaHex(dati);
    const ultima = giusta.at(-1) === "0" ? "1" : "0";
    const casi: [string, Uint8Array, string, boolean][] = [
      ["the right text", dati, giusta, true],
      ["above the kept buffer", grande, improntaHex(grande), true],
      ["the last digit changed", dati, giusta.slice(0, -1) + ultima, false],
      ["upper-case digits", dati, giusta.toUpperCase(), giusta === giusta.toUpperCase()],
      ["one digit short", dati, giusta.slice(0, -1), false],
      ["the text twice", dati, giusta + giusta, false],
      ["another block's text", byteCasuali(600), giusta, false],
    ];
    for (const [caso, byte, attesa, esito] of casi) {
      expect(improntaUguale(byte, attesa), caso).toBe(esito);
      // The same text as bytes amid others, as a header holds it.
      if (attesa.length !== 32) continue;
      const testo = new TextEncoder().encode("xx" + attesa + "yy");
      expect(improntaUgualeByte(byte, testo, 2), caso).toBe(esito);
    }
  });
});
