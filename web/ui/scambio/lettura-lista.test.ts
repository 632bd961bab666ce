// An export's list goes through the platform's parser a record at a time;
// the same records written one per line go through the line reader. Where
// the two could part (duplicate names, line ends, a byte-order mark, an
// empty list, one huge record, damage in the middle or after the end) they
// must give the same entries, rows, errors and unknown fields, and a damaged
// list the parser's own refusal on row 0 with nothing read.

import { describe, expect, it } from "vitest";
import { leggiImportazione } from "./lettura";

/** A record as the text of its members, `"name": value` each. */
type Membri = string[];

/** The export's layout: one member per line, the record's braces on lines of their own. */
function lista(record: Membri[], fine = "\n"): string {
  const testi = record.map(
    (m) => "{" + fine + m.map((x) => "    " + x).join("," + fine) + fine + "  }",
  );
  return "[" + fine + "  " + testi.join("," + fine + "  ") + fine + "]" + fine;
}

/** The same records one per line. */
function righe(record: Membri[]): string {
  return record.map((m) => "{" + m.join(", ") + "}\n").join("");
}

const TRE: Membri[] = [
  ['"id": 1', '"descrizione": "Banca"', '"elementi": [{"etichetta": "pin", "valore": "12"}]'],
  ['"id": "a b"', '"description": "Posta"', '"colore": "blu"'],
  ['"descrizione": "senza codice"', '"creato": "2024-01-02 03:04:05"'],
];

describe("an export's list and the same records one per line", () => {
  const grande: Membri = [
    '"id": 7',
    `"note": ${JSON.stringify("x".repeat(1 << 20))}`,
    `"elementi": [${Array.from({ length: 5000 }, (_, i) => `{"etichetta": "campo ${i}", "valore": "${i}"}`).join(", ")}]`,
  ];
  const casi: Array<[string, Membri[], string?]> = [
    ["three records", TRE],
    ["CRLF line ends", TRE, "\r\n"],
    [
      "a name given twice in one record (the parser keeps the last)",
      [['"id": 1', '"descrizione": "prima"', '"descrizione": "seconda"', '"id": 2']],
    ],
    ["the same code in two records", [['"id": 1'], ['"id": 1', '"note": "doppio"'], ['"id": 2']]],
    ["one huge record", [grande]],
  ];
  it.each(casi)("%s: the same reading", (_, record, fine) => {
    const daLista = leggiImportazione(lista(record, fine));
    expect(daLista).toEqual(leggiImportazione(righe(record)));
    expect(daLista.righe).toBe(record.length);
  });

  it("reads past a byte-order mark as without it", () => {
    const testo = lista(TRE);
    expect(leggiImportazione("\uFEFF" + testo)).toEqual(leggiImportazione(testo));
  });

  it("numbers non-records among records by their place in the list", () => {
    const testo = '[\n  {\n    "id": 1\n  },\n  5,\n  {\n    "id": 2\n  }\n]';
    const esito = leggiImportazione(testo);
    expect(esito.voci.map((v) => v.codice)).toEqual(["1", "2"]);
    expect(esito.errori).toEqual([{ riga: 2, motivo: "non è un login" }]);
    expect(esito.righe).toBe(3);
  });

  it.each(["[]", "[\n]", "[\r\n]\r\n", "  [ ]  "])("the empty list %j: no rows, no errors", (t) => {
    const esito = leggiImportazione(t);
    expect(esito).toMatchObject({ voci: [], righe: 0, errori: [], riparate: 0 });
  });

  const corretta = lista(TRE);
  it.each([
    ["a damaged record in the middle", corretta.replace('"Posta"', '"Posta')],
    ["a record with a trailing comma", corretta.replace('"colore": "blu"', '"colore": "blu",')],
    ["text after the list", corretta + "x"],
    ["a second list after the first", corretta + "[]"],
    ["a list never closed", corretta.trimEnd().slice(0, -1)],
  ])("%s: the parser's refusal on row 0, nothing read", (_, testo) => {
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
    expect({ ...esito.campiIgnorati }).toEqual({});
  });
});
