import { beforeAll, describe, expect, it } from "vitest";
import { byteCasuali, cifra, codificaUtf8, sodioPronto } from "../cripto";
import { datiAssociati } from "../formato";
import {
  conLetture,
  conLettureAsincrone,
  illeggibile,
  leggiSegmentoCon,
  testoSegmento,
} from "./letture-segmenti";
import type { StatoCassaforte } from "./stato-cassaforte";

const hlc = "0m7pyhsxc.0006.abcd1234";
// Only the Bunch id is read from the state.
const stato = () => ({ id: "bunchlet" }) as unknown as StatoCassaforte;
const segmento = (c: StatoCassaforte, k: Uint8Array, testo: string) =>
  cifra(k, codificaUtf8(testo), datiAssociati.segmento(c.id, hlc));

beforeAll(sodioPronto);

describe("readings of one reading", () => {
  it("parse once inside a reading and are gone after it, even when it fails", async () => {
    const c = stato();
    const k = byteCasuali(32);
    const dati = segmento(c, k, '{"v":1,"ops":[]}');
    let dentro: unknown[] = [];
    conLetture(c, () => {
      dentro = [
        leggiSegmentoCon(c, dati, k, hlc)?.contenuto,
        leggiSegmentoCon(c, dati, k, hlc)?.contenuto,
      ];
      // a reading inside another keeps the outer one's readings
      conLetture(c, () => dentro.push(leggiSegmentoCon(c, dati, k, hlc)?.contenuto));
      dentro.push(leggiSegmentoCon(c, dati, k, hlc)?.contenuto);
    });
    expect(new Set(dentro).size).toBe(1);
    const dopo = leggiSegmentoCon(c, dati, k, hlc)?.contenuto;
    expect(dopo).toEqual(dentro[0]);
    expect(dopo).not.toBe(dentro[0]);

    let prima: unknown;
    await expect(
      conLettureAsincrone(c, async () => {
        prima = leggiSegmentoCon(c, dati, k, hlc)?.contenuto;
        await Promise.resolve();
        throw new Error("interrotta");
      }),
    ).rejects.toThrow("interrotta");
    expect(leggiSegmentoCon(c, dati, k, hlc)?.contenuto).not.toBe(prima);
  });

  it.each([
    ["another key", (_k: Uint8Array) => byteCasuali(32), hlc, "nessuno"],
    ["the same key, another hlc", (k: Uint8Array) => k, "0m7pyhsxc.0007.abcd1234", "nessuno"],
    ["the same key, a copy of its bytes", (k: Uint8Array) => k.slice(), hlc, "stesso"],
  ] as const)("answer for %s as a fresh decryption would", (_, altra, altroHlc, atteso) => {
    const c = stato();
    const k = byteCasuali(32);
    const dati = segmento(c, k, '{"v":1}');
    conLetture(c, () => {
      expect(testoSegmento(c, dati, k, hlc)).toBe('{"v":1}');
      const testo = testoSegmento(c, dati, altra(k), altroHlc);
      expect(testo).toBe(atteso === "stesso" ? '{"v":1}' : null);
      expect(testoSegmento(c, dati, k, hlc)).toBe('{"v":1}');
    });
  });

  it("tell a text that does not parse from one that does not open", () => {
    const c = stato();
    const k = byteCasuali(32);
    const dati = segmento(c, k, "{non json");
    conLetture(c, () => {
      expect(leggiSegmentoCon(c, dati, k, hlc)?.contenuto).toBe(illeggibile);
      expect(leggiSegmentoCon(c, dati, byteCasuali(32), hlc)).toBeNull();
    });
  });

  it.each([
    ["signed content keeps its text", '{"v":1,"ops":[],"fv":1,"firma":"abc"}', true],
    ["unsigned content lets it go", '{"v":1,"ops":[]}', false],
    ["a signature that is not a text does not count", '{"v":1,"ops":[],"fv":1,"firma":7}', false],
    ["content that does not parse lets it go", "{non json", false],
  ])("after parsing, %s, and the text is still there when asked for", (_, testo, tenuto) => {
    const c = stato();
    const k = byteCasuali(32);
    const dati = segmento(c, k, testo);
    conLetture(c, () => {
      expect(leggiSegmentoCon(c, dati, k, hlc)?.testo).toBe(tenuto ? testo : null);
      expect(leggiSegmentoCon(c, dati, k, hlc)?.testo).toBe(tenuto ? testo : null);
      // a signature check asking later gets it decrypted again
      expect(testoSegmento(c, dati, k, hlc)).toBe(testo);
      expect(testoSegmento(c, dati, byteCasuali(32), hlc)).toBeNull();
    });
    // outside a reading nothing is kept, so the text comes with the content
    expect(leggiSegmentoCon(c, dati, k, hlc)?.testo).toBe(testo);
  });
});
