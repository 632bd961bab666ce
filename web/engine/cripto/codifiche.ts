// Text and byte encodings of the format: strict UTF-8, base64url, Crockford
// base32 and hexadecimal. None of these needs the cryptographic library.

const codificatore = new TextEncoder();
// `fatal` turns malformed bytes into an error instead of U+FFFD: a block that
// is not valid UTF-8 is damaged or hostile, never "nearly right". `ignoreBOM`
// keeps a byte-order mark in the text, where the JSON reader refuses it.
const decodificatore = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true });

/** The UTF-8 bytes of a text. */
export function codificaUtf8(testo: string): Uint8Array {
  return codificatore.encode(testo);
}

/** The text of UTF-8 bytes; throws on any malformed sequence. */
export function decodificaUtf8(byte: Uint8Array): string {
  return decodificatore.decode(byte);
}

const ALFABETO_64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Value of each accepted character, by its byte; both alphabets map to the
// same values, and every other byte (outside ASCII too) to -1.
const VALORI_64 = (() => {
  const t = new Int8Array(256).fill(-1);
  for (let i = 0; i < 64; i++) t[ALFABETO_64.charCodeAt(i)] = i;
  t["+".charCodeAt(0)] = 62;
  t["/".charCodeAt(0)] = 63;
  return t;
})();

// Every value of `ALFABETO_64` as its ASCII code.
const CODICI_64 = Uint8Array.from(ALFABETO_64, (c) => c.charCodeAt(0));
// Reads ASCII codes back into a text: ASCII is valid UTF-8, and UTF-8 is
// the decoding every platform makes fastest.
const decodificatoreAscii = new TextDecoder("utf-8");

/**
 * Base64url without padding. The characters are written into one array and
 * decoded at once: adding them to a text one group at a time makes a chain
 * of thousands of small pieces per value, which a batch of encrypted values
 * keeps alive until written, and the garbage collector then spends most of
 * the batch's time walking them. The array is wiped, as the bytes may be a
 * secret.
 */
export function aBase64url(byte: Uint8Array): string {
  const fuori = new Uint8Array(Math.ceil((byte.length * 4) / 3));
  let j = 0;
  let i = 0;
  for (; i + 2 < byte.length; i += 3) {
    const n = (byte[i]! << 16) | (byte[i + 1]! << 8) | byte[i + 2]!;
    fuori[j++] = CODICI_64[n >> 18]!;
    fuori[j++] = CODICI_64[(n >> 12) & 63]!;
    fuori[j++] = CODICI_64[(n >> 6) & 63]!;
    fuori[j++] = CODICI_64[n & 63]!;
  }
  const resto = byte.length - i;
  if (resto === 1) {
    const n = byte[i]! << 16;
    fuori[j++] = CODICI_64[n >> 18]!;
    fuori[j++] = CODICI_64[(n >> 12) & 63]!;
  } else if (resto === 2) {
    const n = (byte[i]! << 16) | (byte[i + 1]! << 8);
    fuori[j++] = CODICI_64[n >> 18]!;
    fuori[j++] = CODICI_64[(n >> 12) & 63]!;
    fuori[j++] = CODICI_64[(n >> 6) & 63]!;
  }
  try {
    return decodificatoreAscii.decode(fuori.subarray(0, j));
  } finally {
    fuori.fill(0);
  }
}

const ERRORE_64 = "Testo base64url non valido.";

/**
 * The number of bytes a base64url text holds (with or without "=" padding,
 * the "+" and "/" of the standard alphabet too). A length that no byte
 * string has, or stray "=", fails; the characters are checked as they are
 * read (`scriviDaBase64url`).
 */
export function lunghezzaBase64url(testo: string): number {
  if (typeof testo !== "string") throw new Error(ERRORE_64);
  const fine = fineBase64url(testo);
  return Math.floor((fine * 3) / 4);
}

function fineBase64url(testo: string): number {
  let fine = testo.length;
  while (fine > 0 && testo.charCodeAt(fine - 1) === 61 /* = */) fine--;
  const riempimento = testo.length - fine;
  if (riempimento > 2 || (riempimento > 0 && testo.length % 4 !== 0)) throw new Error(ERRORE_64);
  if (fine % 4 === 1) throw new Error(ERRORE_64);
  return fine;
}

// The characters of a text being decoded, as bytes: the encoder copies them
// in one native call, and reading bytes back costs less than reading the
// text a character at a time (an opening decodes a header and a login key
// per login). Shared by every call up to its size, which a longer text does
// not grow (it gets its own array); wiped after each use, as the text may
// be a secret.
const caratteriCondivisi = new Uint8Array(4096);

/**
 * Writes the bytes of a base64url text into `uscita` from `posizione`
 * (room for `lunghezzaBase64url(testo)` bytes is the caller's to make) and
 * gives how many it wrote. Any character outside the two alphabets fails,
 * white space included. Decoding straight into where the bytes are used
 * (the library's heap) spares an array per value.
 */
export function scriviDaBase64url(testo: string, uscita: Uint8Array, posizione: number): number {
  const fine = fineBase64url(testo);
  const caratteri =
    testo.length <= caratteriCondivisi.length ? caratteriCondivisi : new Uint8Array(testo.length);
  try {
    // With room for every character as one byte, the text is all read and
    // one byte made per character exactly when every character is ASCII.
    const { read, written } = codificatore.encodeInto(testo, caratteri);
    if (read !== testo.length || written !== testo.length) throw new Error(ERRORE_64);
    return scriviDaCaratteri(caratteri, fine, uscita, posizione);
  } finally {
    caratteri.fill(0, 0, testo.length);
  }
}

/** `scriviDaBase64url` over the text's first `fine` characters, given as ASCII bytes. */
function scriviDaCaratteri(
  caratteri: Uint8Array,
  fine: number,
  uscita: Uint8Array,
  posizione: number,
): number {
  // Whole groups of four characters make three bytes each; the short tail
  // goes through the bit accumulator below.
  const pieni = fine - (fine % 4);
  let j = posizione;
  let i = 0;
  for (; i < pieni; i += 4) {
    const a = VALORI_64[caratteri[i]!]!;
    const b = VALORI_64[caratteri[i + 1]!]!;
    const c = VALORI_64[caratteri[i + 2]!]!;
    const d = VALORI_64[caratteri[i + 3]!]!;
    if ((a | b | c | d) < 0) throw new Error(ERRORE_64);
    const n = (a << 18) | (b << 12) | (c << 6) | d;
    uscita[j++] = n >> 16;
    uscita[j++] = (n >> 8) & 0xff;
    uscita[j++] = n & 0xff;
  }
  let accumulo = 0;
  let bit = 0;
  for (; i < fine; i++) {
    const v = VALORI_64[caratteri[i]!]!;
    if (v < 0) throw new Error(ERRORE_64);
    accumulo = ((accumulo << 6) | v) & 0xffffff;
    bit += 6;
    if (bit >= 8) {
      bit -= 8;
      uscita[j++] = (accumulo >> bit) & 0xff;
    }
  }
  return j - posizione;
}

/** Reads base64url as `scriviDaBase64url` does, into a new array. */
export function daBase64url(testo: string): Uint8Array {
  const uscita = new Uint8Array(lunghezzaBase64url(testo));
  scriviDaBase64url(testo, uscita, 0);
  return uscita;
}

/** The 32 symbols of Crockford's base32: no I, L, O or U. */
export const alfabetoCrockford = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

/**
 * Crockford base32 of the bytes read as one bit string, most significant bit
 * first; a last short group is filled with zero bits on the right.
 */
export function inBase32(byte: Uint8Array): string {
  let s = "";
  let accumulo = 0;
  let bit = 0;
  for (const b of byte) {
    accumulo = ((accumulo << 8) | b) & 0xffff;
    bit += 8;
    while (bit >= 5) {
      bit -= 5;
      s += alfabetoCrockford[(accumulo >> bit) & 31]!;
    }
  }
  if (bit > 0) s += alfabetoCrockford[(accumulo << (5 - bit)) & 31]!;
  return s;
}

/** Lower-case hexadecimal of the bytes. */
export function inHex(byte: Uint8Array): string {
  let s = "";
  for (const b of byte) s += b.toString(16).padStart(2, "0");
  return s;
}

/** Cuts a text into groups of `n` characters from the left, joined by "-". */
export function aGruppi(testo: string, n: number): string {
  const gruppi: string[] = [];
  for (let i = 0; i < testo.length; i += n) gruppi.push(testo.slice(i, i + n));
  return gruppi.join("-");
}

/** Byte-wise equality, for public values only (not constant time). */
export function stessiByte(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/** The bytes of a JSON block: two-space indentation and a final line feed. */
export function jsonBlocco(valore: unknown): Uint8Array {
  return codificaUtf8(JSON.stringify(valore, null, 2) + "\n");
}

/**
 * Compact JSON, the form of every signed text: no white space, members in
 * insertion order, strings escaping only the quotation mark, the reverse
 * solidus and control characters (the platform's JSON writer does exactly
 * this, with lower-case hexadecimal in its "\u00xx" escapes).
 */
export function jsonCompatto(valore: unknown): string {
  return JSON.stringify(valore);
}
