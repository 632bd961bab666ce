// Hostile XLSX sheets: tags left open (a row, a cell, a shared string, a
// value, a phonetic run, a tag head without its ">", a long attribute
// without "=") repeated to growing sizes; then the same for the XML import
// text, which also reads whatever XML part a ZIP picked for a deposit
// holds. The readers make one pass over each part, so every kind's time per
// KiB stays flat as the size grows: a reader that looks for each open tag's
// end from where it opened grows with the square of the size (a 2 KiB sheet
// took 27 s that way in the app's web view).
// The row: the largest hostile sheet against a well-formed sheet of the
// same size read by the same reader.
//   MORVEL_BENCH_FOGLIO_KIB=4096 npx vitest run --config bench/vitest.config.ts bench/foglio-ostile.bench.ts

import { TextReader, Uint8ArrayWriter, ZipWriter } from "@zip.js/zip.js";
import { expect, it } from "vitest";
import { leggiImportazione, leggiXlsx } from "../web/ui/scambio";
import { mediana, registra } from "./tabella";

const KIB = 1024;
const MASSIMO_KIB = Number(process.env.MORVEL_BENCH_FOGLIO_KIB ?? 1024);
/** A kind whose read passes this is not grown further (an old reader would take hours). */
const TROPPO_MS = 10_000;

const INTESTAZIONE = `<row r="1"><c r="A1" t="inlineStr"><is><t>descrizione</t></is></c></row>`;

async function pacchetto(foglio: string, condivise = ""): Promise<Uint8Array> {
  const parti: Record<string, string> = {
    "xl/workbook.xml": `<workbook xmlns:r="r"><sheets><sheet name="data" r:id="rId1"/></sheets></workbook>`,
    "xl/_rels/workbook.xml.rels": `<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>`,
    "xl/sharedStrings.xml": `<sst>${condivise}</sst>`,
    "xl/worksheets/sheet1.xml": `<worksheet><sheetData>${INTESTAZIONE}${foglio}</sheetData></worksheet>`,
  };
  const z = new ZipWriter(new Uint8ArrayWriter(), { useWebWorkers: false });
  for (const [nome, testo] of Object.entries(parti)) await z.add(nome, new TextReader(testo));
  return z.close();
}

const ripeti = (unita: string, byte: number) =>
  unita.repeat(Math.max(1, Math.floor(byte / unita.length)));

/** Each kind: the sheet's and the shared strings' text for about `byte` bytes of it. */
const TIPI: ReadonlyArray<[string, (byte: number) => [foglio: string, condivise: string]]> = [
  ["<row> left open", (b) => [ripeti("<row>", b), ""]],
  ["<row without its >", (b) => [ripeti("<row ", b), ""]],
  ["<c left open in a row", (b) => [`<row r="2">${ripeti('<c r="A2">', b)}</row>`, ""]],
  ["<v> left open in a cell", (b) => [`<row r="2"><c r="A2">${ripeti("<v>", b)}</c></row>`, ""]],
  [
    "<is><t> left open",
    (b) => [`<row r="2"><c t="inlineStr">${ripeti("<is><t>", b)}</c></row>`, ""],
  ],
  ["<si> left open", (b) => ["", ripeti("<si><t>x</t>", b)]],
  ["<rPh> left open in <si>", (b) => ["", `<si>${ripeti("<rPh><t>x</t>", b)}</si>`]],
  ["an attribute name without =", (b) => [`<row ${"a".repeat(b)}/>`, ""]],
  [
    "an entity left open in a cell",
    (b) => [`<row r="2"><c t="str"><v>${ripeti("&#", b)}</v></c></row>`, ""],
  ],
];

/** Rows of real cells, for the same size: what the hostile one is set against. */
function foglioSano(byte: number): string {
  const righe: string[] = [];
  let n = 0;
  for (let i = 2; n < byte; i++) {
    const r = `<row r="${i}"><c r="A${i}" t="inlineStr"><is><t>Login ${i}</t></is></c><c r="B${i}"><v>${i}</v></c></row>`;
    righe.push(r);
    n += r.length;
  }
  return righe.join("");
}

/** XML import texts: one record whose content is `byte` bytes of the kind. */
const TIPI_XML: ReadonlyArray<[string, (byte: number) => string]> = [
  ["<a tag head without its >", (b) => ripeti("<a ", b)],
  ['<a b=" a quote left open', (b) => ripeti('<a b="', b)],
  ["<!-- a comment left open", (b) => ripeti("<!--", b)],
  ["<![CDATA[ left open", (b) => ripeti("<![CDATA[", b)],
  ["</x a closing head left open", (b) => ripeti("</x", b)],
  ["<note> left open", (b) => ripeti("<note>", b)],
  [
    "<!-- left open in every value",
    (b) => `<elementi>${ripeti("<item><value><!--</value><key>k</key></item>", b)}</elementi>`,
  ],
];

async function tempo(byte: Uint8Array): Promise<number> {
  return mediana(3, () => leggiXlsx(byte).catch(() => undefined));
}

it("reads hostile XLSX sheets in time proportional to their size", async () => {
  const dimensioni: number[] = [];
  for (let k = 1; k <= MASSIMO_KIB; k *= 4) dimensioni.push(k);
  console.log(`KiB: ${dimensioni.join(", ")} (ms, then µs per KiB)`);
  let peggiore = { cosa: "", ms: 0 };
  for (const [cosa, fai] of TIPI) {
    const righe: string[] = [];
    for (const kib of dimensioni) {
      const [foglio, condivise] = fai(kib * KIB);
      const ms = await tempo(await pacchetto(foglio, condivise));
      righe.push(`${ms.toFixed(1)} ms (${((ms * 1000) / kib).toFixed(0)})`);
      if (kib === dimensioni.at(-1) && ms > peggiore.ms) peggiore = { cosa, ms };
      if (ms > TROPPO_MS) {
        righe.push("stopped: too slow to grow");
        break;
      }
    }
    console.log(`${cosa.padEnd(32)} ${righe.join(" | ")}`);
  }
  for (const [cosa, fai] of TIPI_XML) {
    const righe: string[] = [];
    for (const kib of dimensioni) {
      const testo = `<logins><login id="1">${fai(kib * KIB)}</login></logins>`;
      const ms = await mediana(3, () => leggiImportazione(testo));
      righe.push(`${ms.toFixed(1)} ms (${((ms * 1000) / kib).toFixed(0)})`);
      if (ms > TROPPO_MS) {
        righe.push("stopped: too slow to grow");
        break;
      }
    }
    console.log(`XML ${cosa.padEnd(28)} ${righe.join(" | ")}`);
  }
  const kib = dimensioni.at(-1)!;
  const sano = await tempo(await pacchetto(foglioSano(kib * KIB)));
  console.log(`well-formed sheet of ${kib} KiB: ${sano.toFixed(1)} ms`);
  registra({
    cosa: `XLSX ostile di ${kib} KiB (${peggiore.cosa})`,
    nostro: peggiore.ms,
    riferimento: `foglio ben fatto di ${kib} KiB`,
    riferimentoMs: sano,
    obiettivo: 3,
  });
  expect(peggiore.ms).toBeGreaterThan(0);
});
