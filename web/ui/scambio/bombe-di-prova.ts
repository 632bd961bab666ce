// Hand-built compressed files for the import's tests: gzip and raw Deflate
// of many MiB of zeros (bombs of a few KB), and ZIP archives whose entries
// claim whatever sizes a test needs.

import type { Transform } from "node:stream";
import { createDeflateRaw, createGzip } from "node:zlib";

/** `mib` MiB of zeros through a zlib compressor, streamed so that no MiB is held twice. */
async function diZeri(compressore: Transform, mib: number): Promise<Uint8Array> {
  const pezzi: Buffer[] = [];
  compressore.on("data", (c: Buffer) => pezzi.push(c));
  const zeri = Buffer.alloc(1 << 20);
  for (let i = 0; i < mib; i++) {
    if (!compressore.write(zeri)) await new Promise((ok) => compressore.once("drain", ok));
  }
  compressore.end();
  await new Promise((ok) => compressore.on("end", ok));
  return new Uint8Array(Buffer.concat(pezzi));
}

/** gzip of `mib` MiB of zeros, made by the native zlib so a bomb costs a second. */
export function gzipDiZeri(mib: number): Promise<Uint8Array> {
  return diZeri(createGzip({ level: 9 }), mib);
}

/** A raw Deflate stream of `mib` MiB of zeros, as a ZIP entry holds it. */
export function deflateDiZeri(mib: number): Promise<Uint8Array> {
  return diZeri(createDeflateRaw({ level: 9 }), mib);
}

function u16(v: number): number[] {
  return [v & 0xff, (v >> 8) & 0xff];
}
function u32(v: number): number[] {
  return [v & 0xff, (v >>> 8) & 0xff, (v >>> 16) & 0xff, (v >>> 24) & 0xff];
}

/**
 * A hand-built ZIP: each entry is stored as given (method 8 for a raw
 * Deflate stream, 0 for stored bytes) with whatever sizes it claims.
 */
export function zipFatto(
  voci: ReadonlyArray<{ nome: string; dati: Uint8Array; metodo: 0 | 8; dichiarata: number }>,
): Uint8Array {
  const locali: number[][] = [];
  const centrale: number[] = [];
  let posizione = 0;
  const pezzi: Uint8Array[] = [];
  for (const v of voci) {
    const nome = [...new TextEncoder().encode(v.nome)];
    const comune = [
      ...u16(20),
      ...u16(0),
      ...u16(v.metodo),
      ...u16(0),
      ...u16(0x21),
      ...u32(0),
      ...u32(v.dati.length),
      ...u32(v.dichiarata),
      ...u16(nome.length),
      ...u16(0),
    ];
    const locale = [...u32(0x04034b50), ...comune, ...nome];
    locali.push(locale);
    centrale.push(
      ...u32(0x02014b50),
      ...u16(20),
      ...comune,
      ...u16(0),
      ...u16(0),
      ...u16(0),
      ...u32(0),
      ...u32(posizione),
      ...nome,
    );
    pezzi.push(new Uint8Array(locale), v.dati);
    posizione += locale.length + v.dati.length;
  }
  const n = Math.min(voci.length, 0xffff);
  const fine = [
    ...u32(0x06054b50),
    ...u16(0),
    ...u16(0),
    ...u16(n),
    ...u16(n),
    ...u32(centrale.length),
    ...u32(posizione),
    ...u16(0),
  ];
  pezzi.push(new Uint8Array(centrale), new Uint8Array(fine));
  const tot = pezzi.reduce((s, p) => s + p.length, 0);
  const out = new Uint8Array(tot);
  let i = 0;
  for (const p of pezzi) {
    out.set(p, i);
    i += p.length;
  }
  return out;
}
