// Base32 as authenticator apps print their seeds (RFC 4648 alphabet): spaces
// and dashes are only grouping, padding is optional, case does not matter.

const alfabeto = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

/** The bytes of a base32 text, or nothing when it is empty or holds a foreign character. */
export function daBase32(testo: string): Uint8Array | undefined {
  const pulito = testo
    .replace(/[\s-]+/gu, "")
    .replace(/=+$/u, "")
    .toUpperCase();
  if (pulito === "") return undefined;
  const uscita = new Uint8Array(Math.floor((pulito.length * 5) / 8));
  let accumulo = 0;
  let bit = 0;
  let n = 0;
  for (const c of pulito) {
    const v = alfabeto.indexOf(c);
    if (v < 0) return undefined;
    accumulo = ((accumulo << 5) | v) & 0xfff;
    bit += 5;
    if (bit >= 8) {
      bit -= 8;
      uscita[n++] = (accumulo >> bit) & 0xff;
    }
  }
  return uscita;
}
