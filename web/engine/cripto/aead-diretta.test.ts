import sodium from "libsodium-wrappers-sumo";
import { beforeAll, describe, expect, it } from "vitest";
import { cifraNelHeap, decifraNelHeap, moduloAead } from "./aead-diretta";
import { byteCasuali, decifra, sodioPronto } from "./primitivi";

const copia = (v: Uint8Array): Uint8Array => v.slice();

let modulo: NonNullable<ReturnType<typeof moduloAead>>;

beforeAll(async () => {
  await sodioPronto();
  const m = moduloAead((sodium as unknown as { libsodium?: unknown }).libsodium);
  if (!m) throw new Error("module without the expected functions");
  modulo = m;
});

function conWrapper(
  chiave: Uint8Array,
  nonce: Uint8Array,
  chiaro: Uint8Array,
  ad: string,
): Uint8Array {
  const c = sodium.crypto_aead_xchacha20poly1305_ietf_encrypt(
    chiaro,
    new TextEncoder().encode(ad),
    null,
    nonce,
    chiave,
  );
  return new Uint8Array([...nonce, ...c]);
}

describe("encryption straight into the heap", () => {
  it.each([
    ["empty plaintext and data", 0, ""],
    ["short value, ASCII data", 5, "morvel-testata:abc:def"],
    ["a block and a tail, data beyond ASCII", 100, "è€😀 ✓"],
    ["a large value", 300_000, "s".repeat(2000)],
  ])("gives the wrapper's bytes: %s", (_, n, ad) => {
    const chiave = byteCasuali(32);
    const nonce = byteCasuali(24);
    const chiaro = byteCasuali(n);
    const atteso = Buffer.from(conWrapper(chiave, nonce, chiaro, ad));
    const ottenuto = cifraNelHeap(modulo, chiave, nonce, chiaro, ad, copia);
    expect(Buffer.from(ottenuto).equals(atteso)).toBe(true);
    expect(Buffer.from(decifra(chiave, ottenuto, ad)).equals(Buffer.from(chiaro))).toBe(true);
    // The same plaintext given as text is encoded to the same UTF-8 bytes.
    const testo = ad.repeat(n % 7);
    const daTesto = cifraNelHeap(modulo, chiave, nonce, testo, ad, copia);
    const daByte = conWrapper(chiave, nonce, new TextEncoder().encode(testo), ad);
    expect(Buffer.from(daTesto).equals(Buffer.from(daByte))).toBe(true);
  });

  it("leaves neither the key nor the plaintext in the heap", () => {
    // Whole blocks only: the cipher's own stack copy of a last partial block
    // is wiped elsewhere, when a Bunch closes.
    const chiave = byteCasuali(32);
    const chiaro = byteCasuali(128);
    cifraNelHeap(modulo, chiave, byteCasuali(24), chiaro, "dati", copia);
    const parola = "segreta-" + "x".repeat(120);
    cifraNelHeap(modulo, chiave, byteCasuali(24), parola, "dati", copia);
    // Encoded shorter than the room made for it, with the result right
    // after: what was written is wiped, also when the reader throws.
    const largo = "segreta-è€😀-" + "y".repeat(120);
    expect(() =>
      cifraNelHeap(modulo, chiave, byteCasuali(24), largo, "dati", () => {
        throw new Error("lettore rotto");
      }),
    ).toThrow("lettore rotto");
    const heap = Buffer.from(modulo.HEAPU8.buffer, modulo.HEAPU8.byteOffset, modulo.HEAPU8.length);
    expect(heap.indexOf(Buffer.from(chiave))).toBe(-1);
    expect(heap.indexOf(Buffer.from(chiaro))).toBe(-1);
    expect(heap.indexOf(Buffer.from(parola))).toBe(-1);
    expect(heap.indexOf(Buffer.from(largo))).toBe(-1);
  });
});

describe("decryption straight into the heap", () => {
  const chiave = new Uint8Array(32).fill(7);
  const nonce = new Uint8Array(24).fill(9);
  const chiaro = new TextEncoder().encode("utente e password: segreta-" + "y".repeat(90));
  const valore = () => conWrapper(chiave, nonce, chiaro, "dati è");

  it("opens the wrapper's value and leaves no plaintext in the heap", () => {
    const aperto = decifraNelHeap(modulo, chiave, valore(), "dati è", 24);
    expect(aperto && Buffer.from(aperto).equals(Buffer.from(chiaro))).toBe(true);
    const heap = Buffer.from(modulo.HEAPU8.buffer, modulo.HEAPU8.byteOffset, modulo.HEAPU8.length);
    expect(heap.indexOf(Buffer.from(chiaro.subarray(0, 64)))).toBe(-1);
  });

  it.each([
    ["another key", () => [new Uint8Array(32).fill(8), valore(), "dati è"] as const],
    ["other data", () => [chiave, valore(), "dati e"] as const],
    [
      "an altered byte",
      () => {
        const v = valore();
        v[30]! ^= 1;
        return [chiave, v, "dati è"] as const;
      },
    ],
    ["the tag alone", () => [chiave, valore().subarray(0, 40), "dati è"] as const],
  ])("gives null for %s", (_, caso) => {
    const [k, v, ad] = caso();
    expect(decifraNelHeap(modulo, k, v, ad, 24)).toBeNull();
  });
});
