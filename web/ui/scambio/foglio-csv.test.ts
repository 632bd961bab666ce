import { describe, expect, it } from "vitest";
import { delimitatoreCsv, leggiCsv } from "./foglio-csv";

const celle = (testo: string) => leggiCsv(testo).righe.map((r) => r.celle);

describe("delimited text", () => {
  it.each([
    ["a,b;c", ","],
    ["a;b;c,d", ";"],
    ["a\tb\tc;d", "\t"],
    ["a;b\tc", ";"],
    ["a,b\tc", ","],
    ["senza", ","],
    ["a;b\nc,d,e,f", ";"],
  ])("%j splits on %j", (testo, atteso) => {
    expect(delimitatoreCsv(testo)).toBe(atteso);
  });

  it.each([
    [
      "plain rows",
      "a,b\nc,d",
      [
        ["a", "b"],
        ["c", "d"],
      ],
    ],
    [
      "a final line break adds no row",
      "a,b\r\nc,d\r\n",
      [
        ["a", "b"],
        ["c", "d"],
      ],
    ],
    ["a blank line inside is a row", "a\n\nb", [["a"], [""], ["b"]]],
    ["a lone CR ends a row", "a\rb", [["a"], ["b"]]],
    [
      "a byte-order mark is dropped",
      "\uFEFFcodice;note\n1;x",
      [
        ["codice", "note"],
        ["1", "x"],
      ],
    ],
    ["quotes hold delimiters and doubled quotes", 'a,"b,""c"""', [["a", 'b,"c"']]],
    ["quotes hold line breaks", '"riga 1\r\nriga 2",x\ny', [["riga 1\r\nriga 2", "x"], ["y"]]],
    ["a quote inside a field is a character", 'a,b"c"', [["a", 'b"c"']]],
    ["a trailing delimiter makes an empty cell", "a,\n", [["a", ""]]],
    [
      "tabs",
      "a\tb\tc,d\n1\t2",
      [
        ["a", "b", "c,d"],
        ["1", "2"],
      ],
    ],
    ["an empty quoted field", '"",x', [["", "x"]]],
    ["nothing", "", []],
  ])("%s", (_, testo, atteso) => {
    expect(celle(testo)).toEqual(atteso);
  });

  it("numbers rows from 1 and names the sheet csv", () => {
    const r = leggiCsv('a\n"x\ny"\nb');
    expect(r.righe.map((x) => x.n)).toEqual([1, 2, 3]);
    expect(r.foglio).toBe("csv");
  });

  it("refuses a quote left open, naming where it began", () => {
    expect(() => leggiCsv('a\nb,"c\nd')).toThrow("Virgolette non chiuse nel CSV (dalla riga 2).");
  });

  it("reads 20,001 rows and refuses one more", () => {
    const righe = (k: number) => Array.from({ length: k }, (_, i) => String(i)).join("\n");
    expect(leggiCsv(righe(20_001)).righe).toHaveLength(20_001);
    expect(() => leggiCsv(righe(20_002))).toThrow(
      "Il foglio ha più di 20000 righe: dividilo in più file.",
    );
  });
});
