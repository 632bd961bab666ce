import { beforeAll, describe, expect, it } from "vitest";
import type { RecordLapide } from "../base";
import {
  aBase64url,
  byteCasuali,
  firmaStaccata,
  identitaDa,
  sodioPronto,
  type Identita,
} from "../cripto";
import { fileLapide, lapideDaFile } from "../formato";
import { creaLapide, lapideValida, lapideValidaAmministratori } from "./lapide-prova";

let chiave: Uint8Array;
let io: Identita;
let altro: Identita;

beforeAll(async () => {
  await sodioPronto();
  chiave = byteCasuali(32);
  io = identitaDa(byteCasuali(32));
  altro = identitaDa(byteCasuali(32));
});

const campi = {
  bunch: "AAAAAAAAAAAAAAAAAAAAAA",
  etichetta: "Personale «casa»",
  quando: "2025-03-05T09:07:00.000Z",
  dispositivo: "abcdefgh",
  nomeDispositivo: "Portatile",
  testata: { formato: "morvel/1", id: "AAAAAAAAAAAAAAAAAAAAAA", kdf: { ops: 1 } },
};

const firmatario = (id: Identita) => ({
  pubblica: id.firma.pubblica,
  firma: (m: Uint8Array) => firmaStaccata(id.firma.privata, m),
});

describe("tombstones", () => {
  it("a signed tombstone survives the trip through its file and verifies", () => {
    const r = creaLapide(chiave, campi, firmatario(io));
    const letto = lapideDaFile(fileLapide(r));
    expect(letto).toEqual(r);
    expect(lapideValida(chiave, letto!)).toBe(true);
    expect(lapideValida(chiave, letto!, io.firma.pubblica)).toBe(true);
    expect(lapideValidaAmministratori(chiave, letto!, [aBase64url(io.firma.pubblica)])).toBe(true);
  });

  it("fields the reader would normalise are normalised when made, so the proof holds", () => {
    const strani = {
      ...campi,
      etichetta: undefined,
      nomeDispositivo: 42,
      testata: ["non", "un oggetto"],
    } as unknown as typeof campi;
    const r = creaLapide(chiave, strani);
    const letto = lapideDaFile(fileLapide(r))!;
    expect(letto).toEqual(r);
    expect(letto.testata).toBeUndefined();
    expect(lapideValida(chiave, letto)).toBe(true);
  });

  it("an unsigned tombstone passes on its proof alone, never for administrators", () => {
    const r = creaLapide(chiave, campi);
    expect(lapideValida(chiave, r)).toBe(true);
    expect(lapideValidaAmministratori(chiave, r, [aBase64url(io.firma.pubblica)])).toBe(false);
  });

  const guasti: [string, (r: RecordLapide) => RecordLapide][] = [
    ["another label", (r) => ({ ...r, etichetta: "Lavoro" })],
    ["another time", (r) => ({ ...r, quando: "2025-03-05T09:08:00.000Z" })],
    ["another device", (r) => ({ ...r, dispositivo: "zzzzzzzz" })],
    ["another device name", (r) => ({ ...r, nomeDispositivo: "Telefono" })],
    ["another Bunch", (r) => ({ ...r, bunch: "BBBBBBBBBBBBBBBBBBBBBB" })],
    [
      "the header removed",
      (r) => {
        const c = { ...r };
        delete c.testata;
        return c;
      },
    ],
    ["the header changed", (r) => ({ ...r, testata: { ...campi.testata, id: "x" } })],
    ["a proof that is not base64url", (r) => ({ ...r, prova: "***" })],
    ["a proof cut short", (r) => ({ ...r, prova: r.prova.slice(0, 20) })],
    [
      "the signature of another text",
      (r) => ({
        ...r,
        firma: creaLapide(chiave, { ...campi, etichetta: "x" }, firmatario(io)).firma!,
      }),
    ],
    ["the signer's key swapped", (r) => ({ ...r, chiaveFirma: aBase64url(altro.firma.pubblica) })],
    [
      "the signature without its key",
      (r) => {
        const c = { ...r };
        delete c.chiaveFirma;
        return c;
      },
    ],
  ];

  it.each(guasti)("tampering: %s fails", (_n, guasta) => {
    const r = creaLapide(chiave, campi, firmatario(io));
    expect(lapideValida(chiave, guasta(structuredClone(r)))).toBe(false);
  });

  it("a wrong key, an unexpected signer or a signer who is not an administrator fail", () => {
    const r = creaLapide(chiave, campi, firmatario(altro));
    expect(lapideValida(byteCasuali(32), r)).toBe(false);
    expect(lapideValida(chiave, r, io.firma.pubblica)).toBe(false);
    expect(lapideValida(chiave, r)).toBe(true);
    expect(lapideValidaAmministratori(chiave, r, [aBase64url(io.firma.pubblica)])).toBe(false);
  });
});
