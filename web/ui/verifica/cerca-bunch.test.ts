import { beforeAll, describe, expect, it } from "vitest";
import { sodioPronto } from "../../engine/cripto";
import { esaminaTrovati, marcaTrovato } from "./cerca-bunch";
import { contenitore, testata } from "./prova-verifica";

beforeAll(async () => {
  await sodioPronto();
});

describe("the Bunch search", () => {
  const file: Record<string, Uint8Array | Error | null> = {
    "/h/Casa.morvel": contenitore([testata()]),
    "/h/Vecchio.morvel": contenitore([testata("B".repeat(22), "Vecchio")]),
    "/h/enorme.morvel": new Error(
      "Lettura di «/h/enorme.morvel»: file troppo grande (oltre 1 GiB).",
    ),
    "/h/negato.morvel": new Error("Permesso negato"),
    "/h/sparito.morvel": null,
  };
  const leggi = async (p: string) => {
    const f = file[p];
    if (f instanceof Error) throw f;
    return f ?? null;
  };

  it("lists a file too large to read, and leaves out the ones it cannot read", async () => {
    const passi: string[] = [];
    const trovati = await esaminaTrovati(Object.keys(file), leggi, (p) => passi.push(p));
    expect(passi).toEqual(Object.keys(file));
    expect(
      trovati.map((t) => [t.percorso, t.esame === "troppo grande" ? t.esame : t.esame.verdetto]),
    ).toEqual([
      ["/h/Casa.morvel", "bunch"],
      ["/h/Vecchio.morvel", "bunch"],
      ["/h/enorme.morvel", "troppo grande"],
    ]);
  });

  it("marks replicas in use, copies of a known Bunch and forgotten ones", async () => {
    const trovati = await esaminaTrovati(Object.keys(file), leggi);
    const registro = { voce: (id: string) => (id === "A".repeat(22) ? ({} as never) : undefined) };
    const copia = { percorso: "/h/copia/Casa.morvel", esame: trovati[0]!.esame };
    expect(
      [...trovati, copia].map((t) => marcaTrovato(t, new Set(["/h/Casa.morvel"]), registro)),
    ).toEqual(["in uso", "dimenticato", null, "tuo"]);
  });
});
