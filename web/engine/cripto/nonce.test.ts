import { describe, expect, it } from "vitest";
import { creaRiservaNonce } from "./nonce";

// A source that numbers every byte it ever fills: a byte handed out twice,
// or a byte never drawn, would show as a repeated or missing number.
function sorgenteNumerata(): { sorgente: (b: Uint8Array) => void; riempimenti: () => number } {
  let prossimo = 0;
  let riempimenti = 0;
  return {
    sorgente: (b) => {
      riempimenti++;
      for (let i = 0; i < b.length; i++) b[i] = prossimo++ & 0xff;
    },
    riempimenti: () => riempimenti,
  };
}

describe("nonce pool", () => {
  it("hands out each drawn byte once and refills when used up, dropping a short tail", () => {
    // 50 bytes hold two nonces of 24 and a tail of 2 that is never used.
    const s = sorgenteNumerata();
    const prendi = creaRiservaNonce(50, s.sorgente);
    expect(s.riempimenti()).toBe(0);
    const nonce = [prendi(24), prendi(24), prendi(24), prendi(24), prendi(24)];
    expect(s.riempimenti()).toBe(3);
    const inizi = nonce.map((n) => n[0]);
    expect(inizi).toEqual([0, 24, 50, 74, 100]);
    for (const n of nonce) {
      expect(n.length).toBe(24);
      for (let i = 1; i < n.length; i++) expect(n[i]).toBe((n[0]! + i) & 0xff);
    }
  });

  it("gives copies that the next refill does not overwrite", () => {
    const s = sorgenteNumerata();
    const prendi = creaRiservaNonce(24, s.sorgente);
    const primo = prendi(24);
    const copia = primo.slice();
    prendi(24);
    expect(primo).toEqual(copia);
  });

  it("never repeats a nonce across refills of the platform's generator", () => {
    const prendi = creaRiservaNonce(1000);
    const visti = new Set<string>();
    for (let i = 0; i < 500; i++) visti.add(Buffer.from(prendi(24)).toString("hex"));
    expect(visti.size).toBe(500);
  });

  it.each([0, -1, 1.5, 51, Number.NaN])("refuses a length of %s", (n) => {
    const prendi = creaRiservaNonce(50, sorgenteNumerata().sorgente);
    expect(() => prendi(n)).toThrow("Lunghezza del nonce non valida.");
  });
});
