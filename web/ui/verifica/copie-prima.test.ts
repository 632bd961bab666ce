import { beforeAll, describe, expect, it } from "vitest";
import { sodioPronto } from "../../engine/cripto";
import {
  cartellaConReplica,
  nomeCopiaPrima,
  scriviCopiePrima,
  type DiscoCopie,
} from "./copie-prima";

beforeAll(async () => {
  await sodioPronto();
});

function disco(file: Map<string, Uint8Array>, guasta = false): DiscoCopie {
  return {
    async creaSeVuoto(p, dati) {
      if ((file.get(p)?.length ?? 0) !== 0) return false;
      file.set(p, guasta ? dati.slice(1) : dati.slice());
      return true;
    },
    async leggi(p) {
      return file.get(p) ?? null;
    },
  };
}

const copia = (n: number) => ({
  replica: "r" + n,
  descrizione: "r" + n,
  dati: new Uint8Array([n, n]),
});

describe("the copies from before a repair", () => {
  it("never overwrites a file: a taken name gets -2", async () => {
    const file = new Map([["/c/Casa_prima-della-riparazione_M_1.morvel", new Uint8Array([9])]]);
    const percorsi = await scriviCopiePrima(disco(file), "/c/", "Casa", "M", [copia(1), copia(2)]);
    expect(percorsi).toEqual([
      "/c/Casa_prima-della-riparazione_M_1-2.morvel",
      "/c/Casa_prima-della-riparazione_M_2.morvel",
    ]);
    expect(file.get("/c/Casa_prima-della-riparazione_M_1.morvel")).toEqual(new Uint8Array([9]));
  });

  it("fails when a copy does not read back as it was", async () => {
    await expect(
      scriviCopiePrima(disco(new Map(), true), "/c", "Casa", "M", [copia(1)]),
    ).rejects.toThrow("riletta non coincide");
  });

  it.each([
    ["/home/a/Casa.morvel", true],
    ["/home/a/sotto/Casa.morvel", false],
    ["/home/a/", true],
  ])("a replica at %s makes /home/a refused: %s", (rif, rifiutata) => {
    expect(cartellaConReplica("/home/a", [rif])).toBe(rifiutata);
  });

  it("names a copy after the Bunch, the time and its number", () => {
    expect(nomeCopiaPrima("Casa è/mia", "2026-12-13_08-05-09", 2)).toBe(
      "Casa-e-mia_prima-della-riparazione_2026-12-13_08-05-09_2.morvel",
    );
  });
});
