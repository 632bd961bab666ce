import {
  TextReader,
  Uint8ArrayReader,
  Uint8ArrayWriter,
  ZipReader,
  ZipWriter,
} from "@zip.js/zip.js";
import { describe, expect, it } from "vitest";
import { colonneElementi, colonneFisse } from "./foglio-intestazioni";
import { creaFoglioVuoto, letteraColonna, righeInfo } from "./foglio-vuoto";
import { eFoglioExcel, indiceColonna, leggiXlsx, testoCella } from "./foglio-xlsx";

const NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"';
const NS_R = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"';

/** A package of the given parts; the workbook and its relationships name the sheets given. */
async function pacchetto(
  fogli: Array<[nome: string, righe: string]>,
  altro: Record<string, string> = {},
  rif = "r:id",
): Promise<Uint8Array> {
  const parti: Record<string, string> = {
    "xl/workbook.xml":
      `<workbook ${NS} ${NS_R}><sheets>` +
      fogli
        .map(([n], i) => `<sheet name="${n}" sheetId="${9 - i}" ${rif}="rId${i + 1}"/>`)
        .join("") +
      `</sheets></workbook>`,
    "xl/_rels/workbook.xml.rels":
      `<Relationships>` +
      fogli
        .map(([,], i) => `<Relationship Id="rId${i + 1}" Target="worksheets/s${i + 1}.xml"/>`)
        .join("") +
      `</Relationships>`,
    ...Object.fromEntries(
      fogli.map(([, righe], i) => [
        `xl/worksheets/s${i + 1}.xml`,
        `<worksheet ${NS}><sheetData>${righe}</sheetData></worksheet>`,
      ]),
    ),
    ...altro,
  };
  const z = new ZipWriter(new Uint8ArrayWriter(), { useWebWorkers: false });
  for (const [nome, testo] of Object.entries(parti)) await z.add(nome, new TextReader(testo));
  return z.close();
}

const cellaT = (r: string, t: string) => `<c r="${r}" t="inlineStr"><is><t>${t}</t></is></c>`;

describe("the empty workbook", () => {
  it("writes the parts in order, two sheets, and reads back its 17 headers", async () => {
    const byte = await creaFoglioVuoto("en");
    const lettore = new ZipReader(new Uint8ArrayReader(byte), { useWebWorkers: false });
    const nomi = (await lettore.getEntries()).map((v) => v.filename);
    await lettore.close();
    expect(nomi).toEqual([
      "[Content_Types].xml",
      "_rels/.rels",
      "xl/workbook.xml",
      "xl/_rels/workbook.xml.rels",
      "xl/styles.xml",
      "xl/worksheets/sheet1.xml",
      "xl/worksheets/sheet2.xml",
    ]);
    expect(await eFoglioExcel(byte)).toBe(true);
    const letto = await leggiXlsx(byte);
    expect(letto.foglio).toBe("data");
    expect(letto.righe).toEqual([
      { n: 1, celle: [...colonneFisse.map(([, , en]) => en), ...colonneElementi] },
    ]);
    expect(letto.numeri).toBe(0);
  });

  it("has 33 instruction rows in each language", () => {
    expect(righeInfo("it")).toHaveLength(33);
    expect(righeInfo("en")).toHaveLength(33);
  });

  it.each([
    [0, "A"],
    [25, "Z"],
    [26, "AA"],
    [27, "AB"],
    [16_383, "XFD"],
  ])("column %i is %s and back", (i, lettere) => {
    expect(letteraColonna(i)).toBe(lettere);
    expect(indiceColonna(lettere + "7")).toBe(i);
  });
});

describe("reading XLSX", () => {
  it("reads shared, inline, boolean, error, formula-string and number cells", async () => {
    const condivise =
      `<sst ${NS}><si><t>uno</t></si>` +
      `<si><r><t>du</t></r><r><t xml:space="preserve">e</t></r><rPh><t>ふ</t></rPh></si>` +
      `<si><t>a_x000D_b</t></si></sst>`;
    const byte = await pacchetto(
      [
        [
          "data",
          `<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c>` +
            `<c r="D1" t="s"><v>99</v></c></row>` +
            `<row r="2">${cellaT("A2", "x &amp; y &#x263A;")}<c r="B2" t="b"><v>1</v></c>` +
            `<c r="C2" t="b"><v>0</v></c><c r="D2" t="e"><v>#N/A</v></c>` +
            `<c r="E2" t="str"><v>f</v></c><c r="F2"><v>0123</v></c><c r="G2"/></row>`,
        ],
      ],
      { "xl/sharedStrings.xml": condivise },
    );
    const letto = await leggiXlsx(byte);
    expect(letto.righe[0]!.celle).toEqual(["uno", "due", "a\rb", ""]);
    expect(letto.righe[1]!.celle).toEqual(["x & y ☺", "TRUE", "FALSE", "", "f", "0123", ""]);
    expect(letto.numeri).toBe(1);
  });

  it("numbers rows and columns without references from the previous ones", async () => {
    const byte = await pacchetto([
      [
        "data",
        `<row r="3"><c><v>1</v></c><c r="C3"><v>2</v></c><c><v>3</v></c></row><row><c/></row>`,
      ],
    ]);
    const righe = (await leggiXlsx(byte)).righe;
    expect(righe.map((r) => r.n)).toEqual([3, 4]);
    expect([...righe[0]!.celle]).toEqual(["1", undefined, "2", "3"]);
  });

  it("keeps cells sparse: one at XFD20000 makes no long row", async () => {
    const byte = await pacchetto([["data", `<row r="20000">${cellaT("XFD20000", "z")}</row>`]]);
    const [riga] = (await leggiXlsx(byte)).righe;
    expect(riga!.n).toBe(20_000);
    expect(Object.keys(riga!.celle)).toEqual(["16383"]);
  });

  it("counts row elements, not row numbers, against the limit", async () => {
    const righe = (k: number) =>
      Array.from({ length: k }, (_, i) => `<row r="${i * 7 + 1}"/>`).join("");
    expect((await leggiXlsx(await pacchetto([["data", righe(20_001)]]))).righe).toHaveLength(
      20_001,
    );
    await expect(leggiXlsx(await pacchetto([["data", righe(20_002)]]))).rejects.toThrow(
      "Il foglio ha più di 20000 righe: dividilo in più file.",
    );
  });

  it("chooses the sheet named data, else the first with a description header", async () => {
    const intestazione = `<row r="1">${cellaT("A1", " Description ")}</row>`;
    const altro = `<row r="1">${cellaT("A1", "altro")}</row>`;
    expect(
      (
        await leggiXlsx(
          await pacchetto([
            ["x", altro],
            [" DATA ", altro],
          ]),
        )
      ).foglio,
    ).toBe(" DATA ");
    expect(
      (
        await leggiXlsx(
          await pacchetto([
            ["x", altro],
            ["y", intestazione],
          ]),
        )
      ).foglio,
    ).toBe("y");
    await expect(leggiXlsx(await pacchetto([["x", altro]]))).rejects.toThrow(
      "Non trovo il foglio «data» (né un foglio con la colonna «descrizione» nella riga 1).",
    );
  });

  it.each([
    [
      "a row left open ends where the next begins",
      `<row r="1">${cellaT("A1", "a")}<row r="2"><c r="A2"><v>5</v></c></row>`,
      "",
      [["a"], ["5"]],
    ],
    [
      "a cell left open ends where the next begins",
      `<row r="1">${`<c r="A1" t="inlineStr"><is><t>a</t></is>`}<c r="B1"><v>2</v></c></row>`,
      "",
      [["a", "2"]],
    ],
    [
      "a cell head cut short is skipped, the next row read",
      `<row r="1"><c r="A1"<row r="2">${cellaT("A2", "b")}</row>`,
      "",
      [[], ["b"]],
    ],
    [
      "a shared string left open ends where the next begins",
      `<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>`,
      `<sst><si><t>uno</t><si><t>due</t></si></sst>`,
      [["uno", "due"]],
    ],
    [
      "a phonetic run left open hides the rest of its string only",
      `<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>`,
      `<sst><si><t>a</t><rPh><t>x</t></si><si><t>b</t></si></sst>`,
      [["a", "b"]],
    ],
  ])("reads a sheet with tags left open: %s", async (_, righe, condivise, attese) => {
    const altro: Record<string, string> =
      condivise === "" ? {} : { "xl/sharedStrings.xml": condivise };
    const letto = await leggiXlsx(await pacchetto([["data", righe]], altro));
    expect(letto.righe.map((r) => [...r.celle])).toEqual(attese);
  });

  it("follows the relationship attribute, never sheetId", async () => {
    const byte = await pacchetto([["data", `<row r="1">${cellaT("A1", "a")}</row>`]], {}, "x:id");
    expect((await leggiXlsx(byte)).righe[0]!.celle).toEqual(["a"]);
  });

  it.each([
    [
      "no workbook",
      { "a.xml": "<x/>" },
      "Non è un foglio Excel (.xlsx): manca la cartella di lavoro.",
    ],
    [
      "a target outside the package",
      {
        "xl/workbook.xml": `<workbook><sheets><sheet name="data" r:id="rId1"/></sheets></workbook>`,
        "xl/_rels/workbook.xml.rels": `<Relationships><Relationship Id="rId1" Target="/xl/../x.xml"/></Relationships>`,
        "x.xml": "<worksheet/>",
      },
      "Nel file non c'è nessun foglio leggibile.",
    ],
  ])("refuses %s", async (_, parti, messaggio) => {
    const z = new ZipWriter(new Uint8ArrayWriter(), { useWebWorkers: false });
    for (const [nome, testo] of Object.entries(parti)) await z.add(nome, new TextReader(testo));
    await expect(leggiXlsx(await z.close())).rejects.toThrow(messaggio);
  });

  it("refuses parts that inflate past the budget", async () => {
    const z = new ZipWriter(new Uint8ArrayWriter(), { useWebWorkers: false });
    await z.add("xl/workbook.xml", new TextReader("<workbook/>"));
    await z.add("xl/worksheets/big.xml", new Uint8ArrayReader(new Uint8Array(65 * 1024 * 1024)));
    await expect(leggiXlsx(await z.close())).rejects.toThrow("oltre 64 MiB");
  });

  it("refuses a package of over 1,000 entries before reading them", async () => {
    const z = new ZipWriter(new Uint8ArrayWriter(), { useWebWorkers: false });
    await z.add("xl/workbook.xml", new TextReader("<workbook/>"));
    for (let i = 0; i < 1000; i++) await z.add(`xl/media/${i}.png`, new TextReader(""));
    await expect(leggiXlsx(await z.close())).rejects.toThrow("oltre 1000");
  });

  it("says no to bytes that are not a workbook", async () => {
    expect(await eFoglioExcel(new TextEncoder().encode("PK rotto"))).toBe(false);
    expect(await eFoglioExcel(await pacchetto([], {}))).toBe(true);
  });

  it.each([
    ["a_x000A_b", "a\nb"],
    ["&LT;&#65;&#x42;&apos;", "<AB'"],
    ["_x00zz_", "_x00zz_"],
  ])("unescapes %j", (grezzo, atteso) => {
    expect(testoCella(grezzo)).toBe(atteso);
  });
});

describe("the empty workbook read by another reader", () => {
  it("is a package Python's zipfile and ElementTree read: sheets, headers, frozen row", async () => {
    const { execFileSync } = await import("node:child_process");
    const { mkdtempSync, writeFileSync } = await import("node:fs");
    const { tmpdir } = await import("node:os");
    const { join } = await import("node:path");
    const file = join(mkdtempSync(join(tmpdir(), "foglio-")), "f.xlsx");
    writeFileSync(file, await creaFoglioVuoto("it"));
    const programma = `
import sys, zipfile, xml.etree.ElementTree as ET, json
ns = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}
z = zipfile.ZipFile(sys.argv[1])
wb = ET.fromstring(z.read("xl/workbook.xml"))
s2 = ET.fromstring(z.read("xl/worksheets/sheet2.xml"))
pane = s2.find(".//m:pane", ns)
print(json.dumps({
  "fogli": [s.get("name") for s in wb.findall(".//m:sheet", ns)],
  "intestazioni": ["".join(t.text or "" for t in c.iter("{%s}t" % ns["m"])) for c in s2.findall(".//m:c", ns)],
  "pane": [pane.get("state"), pane.get("topLeftCell")],
  "righeInfo": len(ET.fromstring(z.read("xl/worksheets/sheet1.xml")).findall(".//m:row", ns)),
}))`;
    const r = JSON.parse(execFileSync("python3", ["-c", programma, file], { encoding: "utf8" }));
    expect(r).toEqual({
      fogli: ["info", "data"],
      intestazioni: [...colonneFisse.map(([, it]) => it), ...colonneElementi],
      pane: ["frozen", "A2"],
      righeInfo: 33,
    });
  });
});
