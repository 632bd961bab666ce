import { describe, expect, it } from "vitest";
import {
  ALFABETO_FRASE,
  CLASSE_RISERVA,
  classiScelte,
  fraseCasuale,
  generaPassword,
  indiceCasuale,
  opzioniGeneratore,
  type OpzioniGeneratore,
} from "./generatore";

const con = (extra: Partial<OpzioniGeneratore>): OpzioniGeneratore => ({
  ...opzioniGeneratore(),
  ...extra,
});

describe("indiceCasuale", () => {
  it("refuses the values above the last whole multiple and draws again", () => {
    // n = 3: the limit is 4294967295; the value 4294967295 itself is refused.
    const valori = [4294967295, 4294967294, 7];
    const sorgente = () => valori.shift()!;
    expect(indiceCasuale(3, sorgente)).toBe(4294967294 % 3);
    expect(indiceCasuale(3, sorgente)).toBe(1);
  });

  it.each([0, -1, 1.5, 2 ** 32 + 1, Number.NaN])("refuses n = %s", (n) => {
    expect(() => indiceCasuale(n)).toThrow(RangeError);
  });

  it("answers 0 for n = 1 and works up to 2^32", () => {
    expect(indiceCasuale(1)).toBe(0);
    expect(indiceCasuale(2 ** 32, () => 123)).toBe(123);
  });

  it("is uniform: a chi-square test over 56 buckets stays within bounds", () => {
    const n = 56;
    const prove = 56_000;
    const conteggi = new Array<number>(n).fill(0);
    for (let i = 0; i < prove; i++) conteggi[indiceCasuale(n)]!++;
    const atteso = prove / n;
    const chi2 = conteggi.reduce((s, c) => s + (c - atteso) ** 2 / atteso, 0);
    // 55 degrees of freedom: a fair source passes with P > 0.99999, while a
    // byte taken modulo 56 (a quarter more weight on 0–31) lands in the hundreds.
    expect(chi2).toBeLessThan(120);
  });
});

describe("generaPassword", () => {
  it.each([
    ["every class, defaults", {}, 20],
    [
      "only digits, no ambiguous",
      { minuscole: false, maiuscole: false, simboli: false, lunghezza: 8 },
      8,
    ],
    ["below the slider", { lunghezza: 3 }, 8],
    ["above the slider", { lunghezza: 500 }, 64],
    ["no class at all", { minuscole: false, maiuscole: false, cifre: false, simboli: false }, 20],
  ] as const)("%s", (_n, extra, lunghezza) => {
    const o = con(extra);
    const scelte = classiScelte(o);
    const alfabeto = new Set(scelte.join(""));
    for (let i = 0; i < 200; i++) {
      const p = generaPassword(o);
      expect(p).toHaveLength(lunghezza);
      for (const c of p) expect(alfabeto.has(c)).toBe(true);
      for (const classe of scelte) expect([...p].some((c) => classe.includes(c))).toBe(true);
    }
  });

  it.each([
    [{ minuscole: false, maiuscole: false, simboli: false }, ["23456789"]],
    [{ senzaAmbigui: false, minuscole: false, maiuscole: false, simboli: false }, ["0123456789"]],
    [{ minuscole: false, maiuscole: false, cifre: false, simboli: false }, [CLASSE_RISERVA]],
    [
      {},
      [
        "abcdefghijkmnpqrstuvwxyz",
        "ABCDEFGHJKLMNPQRSTUVWXYZ",
        "23456789",
        "!#$%&*+-=?@^_~.,:;()[]{}<>/",
      ],
    ],
  ] as const)("alphabets of %j", (extra, atteso) => {
    expect(classiScelte(con(extra))).toEqual(atteso);
  });

  it("draws a whole new password until every class is present", () => {
    // Alphabet "23456789" + "!#…" (8 + 27); the first draw gives digits only.
    const o = con({ minuscole: false, maiuscole: false, lunghezza: 8 });
    let i = 0;
    const sorgente = () => (i++ < 8 || i % 2 === 0 ? 0 : 8);
    expect(generaPassword(o, sorgente)).toBe("!2!2!2!2");
    expect(i).toBe(16);
  });
});

describe("fraseCasuale", () => {
  it("is five groups of four from the phrase alphabet", () => {
    for (let i = 0; i < 50; i++) {
      const f = fraseCasuale();
      expect(f).toMatch(/^[^-]{4}(-[^-]{4}){4}$/);
      for (const c of f.replaceAll("-", "")) expect(ALFABETO_FRASE).toContain(c);
    }
    expect(ALFABETO_FRASE).toHaveLength(56);
  });
});
