// An export's list read record by record must answer exactly what parsing
// it whole answers: same entries, rows, errors and unknown fields, and the
// same refusal when the whole text is not JSON.

import { describe, expect, it } from "vitest";
import { leggiImportazione } from "./lettura";
import { pezziListaJson } from "./lista-json";

const RECORD = [
  {
    id: 1,
    descrizione: "Banca",
    creato: "2024-01-02 03:04:05",
    elementi: [{ etichetta: "pin", valore: "12" }],
  },
  { id: "a b", description: "Posta\ncon a capo", strano: { x: [1, 2] }, elements: [] },
  { id: 1, descrizione: "ripetuto" },
  { descrizione: "senza codice", ultima_variazione: "2024-13-01 00:00:00" },
];

/** The same reading with the list parsed whole, as a compact text forces it. */
function lettaIntera(testo: string) {
  return leggiImportazione(JSON.stringify(JSON.parse(testo)));
}

describe("an export's list read record by record", () => {
  const casi: Array<[string, string]> = [
    ["the export's layout", JSON.stringify(RECORD, null, 2) + "\n"],
    ["four spaces and CRLF", JSON.stringify(RECORD, null, 4).replace(/\n/g, "\r\n")],
    ["tab indentation", JSON.stringify(RECORD, null, "\t")],
    ["a single record", JSON.stringify(RECORD.slice(0, 1), null, 2)],
    ["a non-record among them", JSON.stringify([RECORD[0], 5, "x", RECORD[1]], null, 2)],
    [
      "braces and the separator's tail inside strings",
      JSON.stringify(
        [
          { id: 1, note: "{ },  { {" },
          { id: 2, note: "  },  {" },
          { id: 3, note: "{" },
        ],
        null,
        2,
      ),
    ],
    [
      "an inner object closed at the records' indentation",
      '[\n  {"id": 1, "x": {"a": 1\n  },\n  "y": {"b": 2}},\n  {"id": 2}\n]',
    ],
  ];
  it.each(casi)("%s: the same entries as the list parsed whole", (_, testo) => {
    expect(pezziListaJson(testo)).not.toBeNull();
    expect(leggiImportazione(testo)).toEqual(lettaIntera(testo));
  });

  it("cuts only between records", () => {
    const testo = JSON.stringify(RECORD, null, 2);
    expect(pezziListaJson(testo)!.map((p) => JSON.parse(p) as unknown)).toEqual(RECORD);
    const graffe = [{ a: "{" }, { b: "}, {" }, { c: [{}, { d: "{{" }] }];
    const conGraffe = JSON.stringify(graffe, null, 2);
    expect(pezziListaJson(conGraffe)!.map((p) => JSON.parse(p) as unknown)).toEqual(graffe);
  });

  it.each([
    ["a compact list", JSON.stringify(RECORD)],
    ["an empty list", "[\n]"],
    ["a list of numbers", "[\n  1,\n  2\n]"],
    ["text after the list", JSON.stringify(RECORD, null, 2) + "\nx"],
  ])("%s is left to the whole parse", (_, testo) => {
    expect(pezziListaJson(testo)).toBeNull();
  });

  it.each([
    ["a broken record", JSON.stringify(RECORD, null, 2).replace('"Banca"', '"Banca')],
    [
      "white space JSON does not allow",
      JSON.stringify(RECORD, null, 2).replace("\n  {", "\n \u00A0{"),
    ],
    ["a missing comma", JSON.stringify(RECORD, null, 2).replace("},\n  {", "}\n  {")],
  ])("%s: refused as the whole parse refuses it, nothing read", (_, testo) => {
    let atteso = "";
    try {
      JSON.parse(testo);
    } catch (e) {
      atteso = (e as Error).message;
    }
    expect(atteso).not.toBe("");
    const esito = leggiImportazione(testo);
    expect(esito.voci).toEqual([]);
    expect(esito.errori).toEqual([{ riga: 0, motivo: atteso }]);
  });

  it("keeps nothing of the pieces read before one that does not parse alone", () => {
    const primi = JSON.stringify(RECORD.slice(0, 2), null, 2).slice(0, -2);
    const testo = primi + ',\n  {"id": 9, "x": {"a": 1\n  },\n  "y": 2}\n]';
    const esito = leggiImportazione(testo);
    expect(esito).toEqual(lettaIntera(testo));
    expect(esito.voci.map((v) => v.codice)).toEqual(["1", "a-b", "9"]);
    expect(esito.campiIgnorati).toEqual({ strano: 1, x: 1, y: 1 });
  });
});
