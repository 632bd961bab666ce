import { describe, expect, it } from "vitest";
import { testataVuota } from "../../engine/formato";
import { leggiDataImportata } from "./date-importate";
import { leggiImportazione, righeDi, sintesiImportazione } from "./lettura";
import { blocchiXml, decodificaEntita } from "./lettura-xml";
import { esportaJson, esportaXml, type VoceEsportazione } from "./scrittura";

const LOCALE = (a: number, m: number, g: number, o = 0, mi = 0, s = 0) =>
  new Date(a, m - 1, g, o, mi, s).toISOString();

describe("import dates", () => {
  it.each([
    ["2024-01-02 03:04:05", LOCALE(2024, 1, 2, 3, 4, 5)],
    [" 2024-01-02T03:04 ", LOCALE(2024, 1, 2, 3, 4)],
    ["2024-01-02", LOCALE(2024, 1, 2)],
    ["2024-01-02T03:04:05Z", "2024-01-02T03:04:05.000Z"],
    ["2024-01-02T03:04:05.250+02:00", "2024-01-02T01:04:05.250Z"],
    ["2024-13-02", null],
    ["2024-02-30", null],
    ["02/01/2024", null],
    ["", null],
  ])("%j → %j", (testo, atteso) => {
    expect(leggiDataImportata(testo)).toBe(atteso);
  });
});

describe("rows of a line-per-record text", () => {
  it.each([
    ["a\nb\n", ["a", "b"]],
    ["a\r\nb\r\n", ["a", "b"]],
    ["a\rb\r", ["a", "b"]],
    ["a\n\nb", ["a", "", "b"]],
    ["a\nb\n\n", ["a", "b", ""]],
    ["a", ["a"]],
    ["\n", [""]],
  ])("%j → %j", (testo, atteso) => {
    expect(righeDi(testo)).toEqual(atteso);
  });
});

describe("reading JSON lines", () => {
  it("reads records with LF, CRLF, CR and a BOM, with no extra row at the end", () => {
    for (const fine of ["\n", "\r\n", "\r"]) {
      const testo = "\uFEFF" + ['{"id": 1}', '{"code": "b"}'].join(fine) + fine;
      const r = leggiImportazione(testo);
      expect(r).toMatchObject({ formato: "json", righe: 2, errori: [], riparate: 0 });
      expect(r.voci.map((v) => v.codice)).toEqual(["1", "b"]);
    }
  });

  it("repairs a hand-made line and names the failures", () => {
    const r = leggiImportazione(
      ['{"id": 1, "remarks": "disse "ciao" poi"}', "", "[1]", '{"id": 2,}', '{"id": 3}'].join("\n"),
    );
    expect(r.riparate).toBe(1);
    expect(r.voci[0]!.attr.note).toBe('disse "ciao" poi');
    expect(r.errori).toEqual([
      { riga: 2, motivo: "Valore inatteso (posizione 0)" },
      { riga: 3, motivo: "non è un login" },
      { riga: 4, motivo: "Atteso il nome di un campo (posizione 9)" },
    ]);
    expect(r.righe).toBe(5);
  });

  it("reads invalid UTF-8 as one unreadable line among good ones", () => {
    const testo = new TextDecoder().decode(
      new Uint8Array([...new TextEncoder().encode('{"id":1}\n'), 0xff, 0x0a, 0x7b, 0x7d]),
    );
    const r = leggiImportazione(testo);
    expect(r.errori.map((e) => e.riga)).toEqual([2]);
    expect(r.voci.map((v) => v.codice)).toEqual(["1", "2"]);
  });
});

describe("codes", () => {
  it("gives missing codes the smallest free numbers and drops repeats", () => {
    const r = leggiImportazione(
      '[{"id": 1}, {"description": "a"}, {"id": 3}, {"description": "b"}, {"ID": " Uno "}, {"code": "uno"}]',
    );
    expect(r.voci.map((v) => [v.codice, v.provvisorio ?? false])).toEqual([
      ["1", false],
      ["2", true],
      ["3", false],
      ["4", true],
      ["uno", false],
    ]);
    expect(r.errori).toEqual([{ riga: 6, motivo: "id ripetuto nel file: uno" }]);
  });

  it("treats codes named like an object's own members as any other code", () => {
    const codici = ["__proto__", "constructor", "tostring", "0", "00", "__proto__", "0", "1e3"];
    const r = leggiImportazione(
      JSON.stringify([...codici.map((id) => ({ id })), { description: "senza" }]),
    );
    expect(r.voci.map((v) => v.codice)).toEqual([
      "__proto__",
      "constructor",
      "tostring",
      "0",
      "00",
      "1e3",
      "1",
    ]);
    expect(r.errori).toEqual([
      { riga: 6, motivo: "id ripetuto nel file: __proto__" },
      { riga: 7, motivo: "id ripetuto nel file: 0" },
    ]);
  });
});

describe("records to entries", () => {
  it("takes the first non-empty field of each attribute, aliases included", () => {
    const r = leggiImportazione(
      JSON.stringify([
        {
          " Description ": "",
          descrizione: "Banca",
          owner_org: 12,
          keywords: "Conto, BANCA;conto",
          notes: { a: 1 },
          lastchg: "x",
          colore: "blu",
          __proto__: "p",
          obsolete: "Sì",
          elements: [
            { key: " Password  PIN", value: " s3 ", mode: "Mnemonico", exp: "2024-01-01" },
            { label: "utente", valore: "ugo", rem: " nota " },
            { value: "senza etichetta" },
          ],
          modified: "2024-05-06 07:08:09",
        },
      ]).replace('"__proto__"', '"__proto__"'),
    );
    const v = r.voci[0]!;
    expect(v.attr).toEqual({
      descrizione: "Banca",
      organizzazione: "12",
      paroleChiave: "conto banca",
      note: '{"a":1}',
    });
    expect(v.obsoleto).toBe(true);
    expect(v.elementi).toEqual([
      {
        etichetta: "password pin",
        valore: " s3 ",
        modo: "mnemonico",
        segreto: true,
        obsoletoDal: LOCALE(2024, 1, 1),
        inserito: LOCALE(2024, 5, 6, 7, 8, 9),
      },
      {
        etichetta: "utente",
        valore: "ugo",
        modo: "chiaro",
        segreto: false,
        nota: "nota",
        inserito: LOCALE(2024, 5, 6, 7, 8, 9),
      },
    ]);
    expect({ ...r.campiIgnorati }).toEqual({ colore: 1 });
  });

  it("keeps __proto__ an unknown field, counted and harmless", () => {
    const r = leggiImportazione('[{"id": 1, "__proto__": {"polluted": true}}]');
    expect(r.campiIgnorati["__proto__"]).toBe(1);
    expect(({} as Record<string, unknown>)["polluted"]).toBeUndefined();
  });

  it("a malformed JSON list is one error on row 0", () => {
    const r = leggiImportazione('[{"id": 1},');
    expect(r.voci).toEqual([]);
    expect(r.errori).toHaveLength(1);
    expect(r.errori[0]!.riga).toBe(0);
  });
});

describe("reading XML", () => {
  it("reads the earlier instance layout", () => {
    const testo = `<?xml version="1.0"?>
<archive>
  <INSTANCE id="42" extra="x">
    <description>A &amp;amp; B &#x41;&#66;</description>
    <owner><![CDATA[<ugo>]]></owner>
    <ID>99</ID>
    <elements>
      <item expired="2023-04-05"><key>PIN</key><value mode="mnemonic"> 1 2 </value><notes>n</notes></item>
      <item mode="m"><key>sito</key><value>x</value></item>
    </elements>
    <notes>fuori</notes>
  </INSTANCE>
  <instance><description>due</description></instance>
  <instance><description>aperto</description>
</archive>`;
    const r = leggiImportazione(testo);
    expect(r.formato).toBe("xml");
    expect(r.righe).toBe(2);
    expect(r.voci[0]).toMatchObject({
      codice: "42",
      attr: { descrizione: "A &amp; B AB", utente: "<ugo>", note: "fuori" },
      elementi: [
        {
          etichetta: "pin",
          valore: " 1 2 ",
          modo: "mnemonico",
          nota: "n",
          obsoletoDal: LOCALE(2023, 4, 5),
        },
        { etichetta: "sito", valore: "x", modo: "mnemonico" },
      ],
    });
    expect(r.voci[1]).toMatchObject({ codice: "1", provvisorio: true });
    expect({ ...r.campiIgnorati }).toEqual({ extra: 1 });
  });

  it.each([
    ["&#xD800;", "Riferimento numerico non valido: &#xD800;"],
    ["&#1114112;", "Riferimento numerico non valido: &#1114112;"],
    ["&#x110000;", "Riferimento numerico non valido: &#x110000;"],
  ])("a bad numeric reference %s fails its block only", (ref, motivo) => {
    const r = leggiImportazione(
      `<logins><login id="1"><note>${ref}</note></login><login id="2"/></logins>`,
    );
    expect(r.errori).toEqual([{ riga: 1, motivo }]);
  });

  it("decodes named entities in any case and leaves unknown ones", () => {
    expect(decodificaEntita("&LT;&Amp;&quot;&apos;&nbsp;&#233;")).toBe("<&\"'&nbsp;é");
  });

  it("refuses nesting deeper than 100 levels", () => {
    const r = leggiImportazione(`<login id="1">${"<a>".repeat(120)}</login>`);
    expect(r.errori[0]!.motivo).toMatch(/^Troppi livelli annidati \(posizione \d+\)$/);
  });

  it("finds blocks in linear time among many unclosed tags", () => {
    const testo = "<login>" + "<note>".repeat(100_000) + "</login>" + "<instance ".repeat(10);
    const t = performance.now();
    expect(blocchiXml(testo)).toHaveLength(1);
    leggiImportazione(testo.replace(/<note>/g, "<x/>"));
    expect(performance.now() - t).toBeLessThan(10_000);
  });
});

describe("export and import round trip", () => {
  const T = new Date(2024, 2, 3, 4, 5, 6).toISOString();
  const T2 = new Date(2024, 6, 8, 9, 10, 11).toISOString();
  const voci: VoceEsportazione[] = ["007", "7", "9", "10"].map((codice, i) => {
    const testata = { ...testataVuota(T), codice, modificato: T2 };
    testata.attr.descrizione.v = `Login <${i}> & "c"`;
    testata.attr.paroleChiave.v = "a b";
    if (i === 1) testata.obsoleto = { dal: T2, dichiarato: T2 };
    return {
      testata,
      corpo: {
        v: 2,
        elementi: [
          {
            id: "x",
            etichetta: "password",
            valore: ' p"w\\ ',
            modo: "mnemonico",
            segreto: true,
            nota: "vecchia",
            inserito: T,
            obsoletoDal: T2,
          },
          {
            id: "y",
            etichetta: "utente",
            valore: "ugo",
            modo: "chiaro",
            segreto: false,
            nota: "",
            inserito: T,
          },
        ],
      },
    };
  });

  it.each([
    ["JSON", esportaJson],
    ["XML", esportaXml],
  ])("%s", (_, esporta) => {
    const r = leggiImportazione(esporta(voci));
    expect(r.errori).toEqual([]);
    expect({ ...r.campiIgnorati }).toEqual({});
    expect(r.voci).toHaveLength(4);
    r.voci.forEach((v, i) => {
      const o = voci[i]!;
      expect(v.codice).toBe(o.testata.codice);
      expect(v.attr).toEqual({ descrizione: o.testata.attr.descrizione.v, paroleChiave: "a b" });
      expect(v.creato).toBe(T);
      expect(v.modificato).toBe(T2);
      expect(v.obsoleto).toBe(i === 1 ? T2 : undefined);
      expect(v.elementi).toEqual([
        {
          etichetta: "password",
          valore: ' p"w\\ ',
          modo: "mnemonico",
          segreto: true,
          nota: "vecchia",
          obsoletoDal: T2,
          inserito: T2,
        },
        { etichetta: "utente", valore: "ugo", modo: "chiaro", segreto: false, inserito: T2 },
      ]);
    });
  });
});

describe("summary", () => {
  it("names repairs, unreadable rows and unknown fields", () => {
    const righe = ['{"id":1,"colore":"x","elements":[{"key":"a","exp":"2024-01-01"},{"key":"b"}]}'];
    righe.push('{"id": 2, "note": "a"b"}');
    for (let i = 0; i < 12; i++) righe.push("rotta");
    const r = leggiImportazione(righe.join("\n"));
    expect(sintesiImportazione("vecchio.tab", r)).toBe(
      "Dal file «vecchio.tab» (JSON): 2 login con 2 elementi, di cui 1 obsoleto. " +
        "1 riga letta con correzioni automatiche. " +
        "12 righe illeggibili (righe 3, 4, 5, 6, 7, 8, 9, 10, 11, 12). " +
        "Campi sconosciuti, non importati: colore. " +
        "I login con lo stesso codice si aggiornano invece di duplicarsi.",
    );
  });
});
