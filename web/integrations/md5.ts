// MD5 (RFC 1321), only to compare contents with the checksums that Drive
// keeps for every file. Not used for anything that needs a secure hash.

const S = [
  7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14,
  20, 5, 9, 14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 6, 10, 15, 21, 6,
  10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
];

// K[i] = floor(abs(sin(i + 1)) * 2^32).
const K = Array.from(
  { length: 64 },
  (_, i) => Math.floor(Math.abs(Math.sin(i + 1)) * 2 ** 32) >>> 0,
);

/** The MD5 digest of `dati` as 32 lower-case hexadecimal characters. */
export function md5Hex(dati: Uint8Array): string {
  const lunghezza = dati.length;
  // The message, a 0x80 byte, zeros to 56 mod 64, then the bit length (64 bits, little-endian).
  const totale = (((lunghezza + 8) >>> 6) + 1) * 64;
  const m = new Uint8Array(totale);
  m.set(dati);
  m[lunghezza] = 0x80;
  const bit = lunghezza * 8;
  const vista = new DataView(m.buffer);
  vista.setUint32(totale - 8, bit >>> 0, true);
  vista.setUint32(totale - 4, Math.floor(bit / 2 ** 32) >>> 0, true);

  let a0 = 0x67452301;
  let b0 = 0xefcdab89;
  let c0 = 0x98badcfe;
  let d0 = 0x10325476;
  const w = new Uint32Array(16);
  for (let blocco = 0; blocco < totale; blocco += 64) {
    for (let j = 0; j < 16; j++) w[j] = vista.getUint32(blocco + j * 4, true);
    let a = a0;
    let b = b0;
    let c = c0;
    let d = d0;
    for (let i = 0; i < 64; i++) {
      let f: number;
      let g: number;
      if (i < 16) {
        f = (b & c) | (~b & d);
        g = i;
      } else if (i < 32) {
        f = (d & b) | (~d & c);
        g = (5 * i + 1) % 16;
      } else if (i < 48) {
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
      } else {
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
      }
      const somma = (a + f + K[i]! + w[g]!) >>> 0;
      a = d;
      d = c;
      c = b;
      const s = S[i]!;
      b = (b + ((somma << s) | (somma >>> (32 - s)))) >>> 0;
    }
    a0 = (a0 + a) >>> 0;
    b0 = (b0 + b) >>> 0;
    c0 = (c0 + c) >>> 0;
    d0 = (d0 + d) >>> 0;
  }
  const uscita = new DataView(new ArrayBuffer(16));
  [a0, b0, c0, d0].forEach((v, i) => uscita.setUint32(i * 4, v, true));
  let hex = "";
  for (let i = 0; i < 16; i++) hex += uscita.getUint8(i).toString(16).padStart(2, "0");
  return hex;
}
