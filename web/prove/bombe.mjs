// Decompression bombs for the tests and benchmarks of the import: a few MB
// that inflate to GiBs of spaces, built by streaming through zlib so that
// making one never holds what it inflates to; and ZIP archives built by hand,
// whose entries claim whatever sizes a test needs.
//   bombaGzip(mib)                 gzip of `mib` MiB of spaces
//   deflateDiSpazi(mib)            {dati, crc, byte}: a raw Deflate stream of them
//   bombaZip(mib, dichiarata)      a ZIP of one "bomba.json" entry of `mib` MiB
//                                  of spaces that declares `dichiarata` bytes
//   bombaXlsx(mib, dichiarata?)    an XLSX package whose one sheet is `mib` MiB
//                                  of spaces, its size declared truly unless given
//   zipDi(voci)                    the archive of the entries as they are given

import { createDeflateRaw, createGzip, crc32 } from "node:zlib";

const MIB = 1024 * 1024;
const SPAZI = Buffer.alloc(MIB, 0x20);

/** `mib` MiB of spaces through a zlib compressor; the output, the input's CRC-32 and length. */
async function comprimi(compressore, mib) {
  const pezzi = [];
  compressore.on("data", (p) => pezzi.push(p));
  const finito = new Promise((ok, ko) => {
    compressore.on("end", ok);
    compressore.on("error", ko);
  });
  let crc = 0;
  for (let i = 0; i < mib; i++) {
    crc = crc32(SPAZI, crc);
    if (!compressore.write(SPAZI)) await new Promise((ok) => compressore.once("drain", ok));
  }
  compressore.end();
  await finito;
  return { dati: Buffer.concat(pezzi), crc, byte: mib * MIB };
}

export function deflateDiSpazi(mib) {
  return comprimi(createDeflateRaw({ level: 9 }), mib);
}

export async function bombaGzip(mib) {
  return (await comprimi(createGzip({ level: 9 }), mib)).dati;
}

const u16 = (v) => [v & 0xff, (v >>> 8) & 0xff];
const u32 = (v) => [v & 0xff, (v >>> 8) & 0xff, (v >>> 16) & 0xff, (v >>> 24) & 0xff];

/**
 * A ZIP of the given entries, each stored as given (method 8: a raw Deflate
 * stream; 0: stored) with the sizes and CRC (0 when none) it claims.
 */
export function zipDi(voci) {
  const pezzi = [];
  const centrale = [];
  let posizione = 0;
  for (const v of voci) {
    const nome = Buffer.from(v.nome, "utf8");
    const comune = [
      ...u16(20),
      ...u16(0),
      ...u16(v.metodo),
      ...u16(0),
      ...u16(0x21),
      ...u32((v.crc ?? 0) >>> 0),
      ...u32(v.dati.length),
      ...u32(v.dichiarata >>> 0),
      ...u16(nome.length),
      ...u16(0),
    ];
    const locale = Buffer.from([...u32(0x04034b50), ...comune]);
    pezzi.push(locale, nome, v.dati);
    centrale.push(
      Buffer.from([
        ...u32(0x02014b50),
        ...u16(20),
        ...comune,
        ...u16(0),
        ...u16(0),
        ...u16(0),
        ...u32(0),
        ...u32(posizione),
      ]),
      nome,
    );
    posizione += locale.length + nome.length + v.dati.length;
  }
  const dimensioneCentrale = centrale.reduce((s, p) => s + p.length, 0);
  const fine = Buffer.from([
    ...u32(0x06054b50),
    ...u16(0),
    ...u16(0),
    ...u16(voci.length),
    ...u16(voci.length),
    ...u32(dimensioneCentrale),
    ...u32(posizione),
    ...u16(0),
  ]);
  return Buffer.concat([...pezzi, ...centrale, fine]);
}

const testo = (nome, t) => {
  const dati = Buffer.from(t, "utf8");
  return { nome, dati, metodo: 0, dichiarata: dati.length, crc: crc32(dati) };
};

export async function bombaZip(mib, dichiarata) {
  const { dati, crc } = await deflateDiSpazi(mib);
  return zipDi([{ nome: "bomba.json", dati, metodo: 8, dichiarata, crc }]);
}

/** A workbook whose one sheet is the Deflate stream `deflate` ({dati, crc, byte}). */
export function cartellaDi(deflate, dichiarata = Math.min(deflate.byte, 0xffffffff)) {
  return zipDi([
    testo(
      "xl/workbook.xml",
      `<workbook xmlns:r="r"><sheets><sheet name="data" r:id="rId1"/></sheets></workbook>`,
    ),
    testo(
      "xl/_rels/workbook.xml.rels",
      `<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>`,
    ),
    {
      nome: "xl/worksheets/sheet1.xml",
      dati: deflate.dati,
      metodo: 8,
      dichiarata,
      crc: deflate.crc,
    },
  ]);
}

export async function bombaXlsx(mib, dichiarata) {
  return cartellaDi(await deflateDiSpazi(mib), dichiarata);
}
