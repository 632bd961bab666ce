import { describe, expect, it } from "vitest";
import {
  coloreDi,
  coloriAvatar,
  dataOra,
  dataRelativa,
  inizialeDi,
  nomeHost,
  pezziDaSpezzare,
  piega,
  tagliTermini,
} from "./formato";

describe("piega", () => {
  it.each([
    ["Città", "citta"],
    ["ÈRA", "era"],
    ["Straße", "straße"],
    ["ﬁ", "ﬁ"],
    ["a😀b", "a😀b"],
    ["", ""],
  ])("%s → %s, keeping the length", (testo, atteso) => {
    expect(piega(testo)).toBe(atteso);
    expect(piega(testo).length).toBe(testo.length);
  });
});

describe("tagliTermini", () => {
  it.each([
    ["no terms", "Banca", [], []],
    ["accented capital found by a folded term", "È la banca", ["e"], [[0, 1]]],
    [
      "every occurrence",
      "anna",
      ["n"],
      [
        [1, 2],
        [2, 3],
      ],
    ],
    ["overlapping hits: the first wins", "abcd", ["abc", "bcd"], [[0, 3]]],
    ["empty term ignored", "abc", [""], []],
    ["positions after a non-BMP character", "😀mail", ["mail"], [[2, 6]]],
  ] as const)("%s", (_, testo, termini, attesi) => {
    expect(tagliTermini(testo, termini)).toEqual(attesi);
  });
});

describe("avatar", () => {
  it("gives one of the four colours, the same for the same name", () => {
    const c = coloreDi("Casa");
    expect(coloreDi("Casa")).toBe(c);
    expect(coloriAvatar.map((t) => `var(${t})`)).toContain(c);
    expect(new Set(["a", "b", "c", "d", "e", "f", "g"].map(coloreDi)).size).toBeGreaterThan(1);
  });

  it.each([
    ["banca", "B"],
    ["  éclair", "É"],
    ["42 posta", "4"],
    ["—", "?"],
    ["", "?"],
  ])("initial of %j is %s", (testo, attesa) => {
    expect(inizialeDi(testo)).toBe(attesa);
  });
});

describe("nomeHost", () => {
  it.each([
    ["https://www.example.com/login", "example.com"],
    ["example.org/a", "example.org"],
    ["http://sub.www.example.net", "sub.www.example.net"],
    ["non un url con spazi", "non un url con spazi"],
  ])("%s → %s", (url, atteso) => {
    expect(nomeHost(url)).toBe(atteso);
  });
});

describe("dates", () => {
  const adesso = new Date(2024, 4, 10, 15, 0).getTime();
  it.each([
    ["", "it", "—", ""],
    ["non una data", "it", "non una data", "non una data"],
  ] as const)("%j", (t, lingua, assoluta, relativa) => {
    expect(dataOra(t, lingua)).toBe(assoluta);
    expect(dataRelativa(t, lingua, adesso)).toBe(relativa);
  });

  it("says today and yesterday with the time, else the date", () => {
    expect(dataRelativa(new Date(2024, 4, 10, 9, 5).toISOString(), "it", adesso)).toBe(
      "oggi 09:05",
    );
    expect(dataRelativa(new Date(2024, 4, 9, 23, 59).toISOString(), "en", adesso)).toBe(
      "yesterday 23:59",
    );
    expect(dataRelativa(new Date(2024, 4, 1, 8, 0).toISOString(), "it", adesso)).toBe("01/05/2024");
    expect(dataOra(new Date(2024, 0, 2, 3, 4).toISOString(), "en")).toBe("02/01/2024, 03:04");
  });
});

describe("where a value may break", () => {
  it.each([
    ["anna.rossi@example.org", ["anna", ".rossi@", "example", ".org"]],
    ["https://a.it/x_y", ["https:/", "/", "a", ".it/", "x", "_y"]],
    ["mario+posta@ex-ample.com", ["mario", "+posta@", "ex", "-ample", ".com"]],
    ["parolalunga", ["parolalunga"]],
    ["", []],
    ["@..", ["@", ".", "."]],
  ])("%s", (testo, atteso) => {
    const pezzi = pezziDaSpezzare(testo);
    expect(pezzi).toEqual(atteso);
    expect(pezzi.join("")).toBe(testo);
  });
});
