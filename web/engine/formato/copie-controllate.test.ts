import { beforeAll, describe, expect, it } from "vitest";
import { byteCasuali, improntaHex, sodioPronto } from "../cripto";
import { corniciUnite } from "./contenitore";
import { copiaControllata } from "./copie-controllate";

beforeAll(() => sodioPronto());

const nomeDi = (dati: Uint8Array, n = 1) =>
  `seg/${String(n).padStart(9, "0")}.0000.abcdefgh_${improntaHex(dati)}.kz`;

describe("writing copies of blocks a read checked", () => {
  it("frames an unchanged copy exactly as the same bytes hashed afresh", () => {
    const dati = byteCasuali(600);
    const nome = nomeDi(dati);
    const copia = copiaControllata(nome, dati);
    expect(copia).not.toBe(dati);
    expect(corniciUnite([{ nome, dati: copia }], undefined, true)).toEqual(
      corniciUnite([{ nome, dati: dati.slice() }], undefined, true),
    );
  });

  // Each way a copy may stop matching what was checked: the write must then
  // hash it and refuse it, as it refuses any block that does not match its name.
  it.each([
    ["changed after the read", (c: Uint8Array) => c.fill(1, 0, 1)],
    ["changed in its last byte", (c: Uint8Array) => c.fill(0x80, c.length - 1)],
  ])("refuses a copy %s", (_, cambia) => {
    const dati = byteCasuali(600);
    const nome = nomeDi(dati);
    const copia = copiaControllata(nome, dati);
    cambia(copia);
    expect(() => corniciUnite([{ nome, dati: copia }], undefined, true)).toThrow(
      /non corrisponde al suo nome/,
    );
  });

  it("refuses a copy written under a name other than the one it was read under", () => {
    const dati = byteCasuali(600);
    const altri = byteCasuali(600);
    const copia = copiaControllata(nomeDi(dati), dati);
    expect(() => corniciUnite([{ nome: nomeDi(altri, 2), dati: copia }], undefined, true)).toThrow(
      /non corrisponde al suo nome/,
    );
  });

  it("hashes a copy whose checked bytes are gone", () => {
    const sorgente = byteCasuali(600);
    const nome = nomeDi(sorgente);
    const copia = copiaControllata(nome, sorgente);
    // The original handed away (as a transfer to a worker would leave it).
    structuredClone(sorgente.buffer, { transfer: [sorgente.buffer] });
    expect(corniciUnite([{ nome, dati: copia }], undefined, true).length).toBeGreaterThan(600);
  });
});
