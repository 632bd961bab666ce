import sodium from "libsodium-wrappers-sumo";
import { beforeAll, describe, expect, it } from "vitest";
import { cifraNelHeap, moduloAead } from "./aead-diretta";
import { cifraSegmento, cifraSegmentoNelHeap } from "./cifra-segmento";
import { decodificaUtf8 } from "./codifiche";
import { improntaDiretta } from "./impronta-diretta";
import { byteCasuali, decifra, sodioPronto } from "./primitivi";

let modulo: Parameters<typeof cifraSegmentoNelHeap>[0];

beforeAll(async () => {
  await sodioPronto();
  modulo = moduloAead((sodium as unknown as { libsodium?: unknown }).libsodium) as typeof modulo;
});

const casi: [string, string, string][] = [
  ["empty text", "", "seg:a"],
  ["ASCII", '{"v":1,"ops":[]}', "seg:b"],
  ["beyond ASCII", '{"d":"è€😀\u{10FFFF}"}', "seg:ü"],
  ["a large text", JSON.stringify({ ops: "x".repeat(1_000_000) }), "seg:c"],
];

describe("a segment encrypted and hashed in one heap buffer", () => {
  it.each(casi)("gives the bytes and the address of the two steps: %s", (_, testo, ad) => {
    const chiave = byteCasuali(32);
    const nonce = byteCasuali(24);
    const uno = cifraSegmentoNelHeap(modulo, chiave, nonce, testo, ad);
    const attesi = cifraNelHeap(modulo, chiave, nonce, testo, ad, (v) => v.slice());
    // Compared as one buffer: an element-wise comparison of megabytes is slow.
    expect(Buffer.from(uno.dati).equals(Buffer.from(attesi))).toBe(true);
    expect(uno.impronta).toBe(improntaDiretta(attesi));
  });

  it.each(casi)("opens to the same text under its own data only: %s", (_, testo, ad) => {
    const chiave = byteCasuali(32);
    const { dati, impronta } = cifraSegmento(chiave, testo, ad);
    expect(impronta).toBe(improntaDiretta(dati));
    expect(decodificaUtf8(decifra(chiave, dati, ad))).toBe(testo);
    expect(() => decifra(chiave, dati, ad + "x")).toThrow();
  });

  it("copies the stored bytes once into the place given for their address and length", () => {
    const chiave = byteCasuali(32);
    const nonce = byteCasuali(24);
    const testo = JSON.stringify({ ops: "è".repeat(50_000) });
    const solo = cifraSegmentoNelHeap(modulo, chiave, nonce, testo, "seg:d");
    const grande = new Uint8Array(solo.dati.length + 10).fill(9);
    const chiesti: [string, number][] = [];
    const posto = cifraSegmentoNelHeap(modulo, chiave, nonce, testo, "seg:d", (h, n) => {
      chiesti.push([h, n]);
      return grande.subarray(5, 5 + n);
    });
    expect(chiesti).toEqual([[solo.impronta, solo.dati.length]]);
    expect(posto.impronta).toBe(solo.impronta);
    expect(posto.dati.buffer).toBe(grande.buffer);
    expect(Buffer.from(posto.dati).equals(Buffer.from(solo.dati))).toBe(true);
    // The bytes around the place are left as they were.
    expect([...grande.subarray(0, 5), ...grande.subarray(5 + solo.dati.length)]).toEqual(
      new Array(10).fill(9),
    );
    expect(() => cifraSegmento(chiave, testo, "seg:d", (_, n) => new Uint8Array(n - 1))).toThrow(
      "Posto del segmento di lunghezza errata.",
    );
  });

  it("draws a fresh nonce each time and refuses a short key", () => {
    const chiave = byteCasuali(32);
    const a = cifraSegmento(chiave, "{}", "seg");
    const b = cifraSegmento(chiave, "{}", "seg");
    expect(a.impronta).not.toBe(b.impronta);
    expect(() => cifraSegmento(new Uint8Array(31), "{}", "seg")).toThrow(
      "Chiave di lunghezza errata.",
    );
  });
});
