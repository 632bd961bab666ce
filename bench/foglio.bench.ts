// Reading a 20,000-row XLSX workbook into rows, against only unpacking the
// same package with zip.js: the cell reading should cost little more than
// the inflation it cannot avoid.

import {
  TextReader,
  TextWriter,
  Uint8ArrayReader,
  Uint8ArrayWriter,
  ZipReader,
  ZipWriter,
} from "@zip.js/zip.js";
import { expect, it } from "vitest";
import { leggiXlsx } from "../web/ui/scambio";
import { mediana, registra } from "./tabella";

const quanti = 20_000;

async function cartella(): Promise<Uint8Array> {
  const righe = [
    `<row r="1"><c r="A1" t="inlineStr"><is><t>codice</t></is></c><c r="B1" t="inlineStr"><is><t>descrizione</t></is></c><c r="C1" t="inlineStr"><is><t>password</t></is></c></row>`,
  ];
  for (let i = 2; i <= quanti + 1; i++)
    righe.push(
      `<row r="${i}"><c r="A${i}"><v>${i}</v></c><c r="B${i}" t="s"><v>${i % 100}</v></c>` +
        `<c r="C${i}" t="inlineStr"><is><t>segreta-${i}</t></is></c></row>`,
    );
  const condivise = Array.from({ length: 100 }, (_, i) => `<si><t>Login ${i}</t></si>`).join("");
  const parti: Record<string, string> = {
    "xl/workbook.xml": `<workbook xmlns:r="r"><sheets><sheet name="data" sheetId="1" r:id="rId1"/></sheets></workbook>`,
    "xl/_rels/workbook.xml.rels": `<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>`,
    "xl/sharedStrings.xml": `<sst>${condivise}</sst>`,
    "xl/worksheets/sheet1.xml": `<worksheet><sheetData>${righe.join("")}</sheetData></worksheet>`,
  };
  const z = new ZipWriter(new Uint8ArrayWriter(), { useWebWorkers: false });
  for (const [nome, testo] of Object.entries(parti)) await z.add(nome, new TextReader(testo));
  return z.close();
}

it("reads a 20,000-row XLSX against unpacking it with zip.js (target: 3× at most)", async () => {
  const byte = await cartella();
  const spacchetta = async () => {
    const r = new ZipReader(new Uint8ArrayReader(byte), { useWebWorkers: false });
    for (const v of await r.getEntries())
      if (!v.directory) await v.getData(new TextWriter(), { useWebWorkers: false });
    await r.close();
  };
  const riferimento = await mediana(5, spacchetta);
  const nostro = await mediana(5, () => leggiXlsx(byte));
  console.log(
    `zip.js ${riferimento.toFixed(0)} ms, lettura ${nostro.toFixed(0)} ms, ${(nostro / riferimento).toFixed(1)}×`,
  );
  registra({
    cosa: "XLSX di 20.000 righe letto",
    nostro,
    riferimento: "solo spacchettato con zip.js",
    riferimentoMs: riferimento,
    obiettivo: 3,
  });
  expect((await leggiXlsx(byte)).righe).toHaveLength(quanti + 1);
});
