import { beforeAll, describe, expect, it } from "vitest";
import { sodioPronto } from "../../engine/cripto";
import { marcaTrovato } from "./cerca-bunch";
import { esaminaFileDrive } from "./drive-bunch";
import { contenitore, testata } from "./prova-verifica";

beforeAll(async () => {
  await sodioPronto();
});

describe("the Bunch search on Drive", () => {
  // Drive ids as keys; names repeat across folders, ids never do.
  const visibili = [
    { id: "1casaInUso000", name: "Casa.morvel" },
    { id: "1casaCopia000", name: "Casa.morvel" },
    { id: "1vecchio00000", name: "Vecchio.morvel" },
    { id: "1enorme000000", name: "enorme.morvel" },
    { id: "1negato000000", name: "negato.morvel" },
    { id: "1vuoto0000000", name: "vuoto.morvel" },
    { id: "1sparso000000", name: "sparso.morvel", size: String(2 * 1024 ** 3) },
  ];
  const contenuti: Record<string, Uint8Array | Error | null> = {
    "1casaInUso000": contenitore([testata()]),
    "1casaCopia000": contenitore([testata()]),
    "1vecchio00000": contenitore([testata("B".repeat(22), "Vecchio")]),
    "1enorme000000": new Error("Lettura di «enorme.morvel»: file troppo grande (oltre 1 GiB)."),
    "1negato000000": new Error("Accesso a Google non concesso (permesso): nessun token"),
    "1vuoto0000000": null,
    "1sparso000000": new Error("never downloaded"),
  };
  const letti: string[] = [];
  const leggi = async (id: string) => {
    letti.push(id);
    const f = contenuti[id];
    if (f instanceof Error) throw f;
    return f ?? null;
  };

  it("examines each file under its name, keeps its id, lists the too large and drops the unreadable", async () => {
    const passi: string[] = [];
    const trovati = await esaminaFileDrive(visibili, leggi, (p) => passi.push(p));
    expect(passi).toEqual(visibili.map((f) => f.name));
    expect(letti).not.toContain("1sparso000000");
    expect(
      trovati.map((t) => [
        t.percorso,
        t.nome,
        t.esame === "troppo grande" ? t.esame : t.esame.verdetto,
      ]),
    ).toEqual([
      ["1casaInUso000", "Casa.morvel", "bunch"],
      ["1casaCopia000", "Casa.morvel", "bunch"],
      ["1vecchio00000", "Vecchio.morvel", "bunch"],
      ["1enorme000000", "enorme.morvel", "troppo grande"],
      ["1sparso000000", "sparso.morvel", "troppo grande"],
    ]);
    const primo = trovati[0]!.esame;
    expect(primo !== "troppo grande" && primo.dettagli[0]).toContain("«Casa.morvel»");
  });

  it("marks by Drive id: the replica in use, another copy of a known Bunch, a forgotten one", async () => {
    const trovati = await esaminaFileDrive(visibili, leggi);
    const registro = { voce: (id: string) => (id === "A".repeat(22) ? ({} as never) : undefined) };
    expect(trovati.map((t) => marcaTrovato(t, new Set(["1casaInUso000"]), registro))).toEqual([
      "in uso",
      "tuo",
      "dimenticato",
      null,
      null,
    ]);
  });
});
