import { beforeAll, describe, expect, it } from "vitest";
import type { Esito } from "../cassaforte";
import { sodioPronto } from "../cripto";
import { elementoInUso } from "../formato";
import { FileMemoria, LuogoMemoria } from "../luoghi";
import {
  Mondo,
  PASSWORD_PROVA,
  blocchiDi,
  bunchCondiviso,
  loginDiProva,
  nuovoDispositivo,
} from "./mondo-di-prova";

beforeAll(() => sodioPronto());

const voce = (codice: string, valore: string) => ({
  codice,
  attr: { descrizione: "Login " + codice },
  elementi: [{ etichetta: "password", valore }],
});

const segmenti = async (mondo: Mondo, rif: string) =>
  [...(await blocchiDi(mondo, rif)).keys()].filter((k) => k.startsWith("seg/"));

describe("the manager's import", () => {
  it("merges at once, spreads the segment to every replica and answers the outcome", async () => {
    const mondo = new Mondo();
    mondo.file.set("r0", new FileMemoria({ nome: "r0" }));
    mondo.cartelle.set("r1", new LuogoMemoria("r1"));
    const d = await nuovoDispositivo(mondo, "pc");
    const id = await bunchCondiviso(mondo, [d], ["r0", "r1"]);
    const g = d.gestore;
    await g.apri(id, PASSWORD_PROVA);
    const [t, c] = loginDiProva("1", "vecchia");
    const rec = await g.salva(null, t, c);
    const prima = await segmenti(mondo, "r1");

    const esito = (await g.importa([voce("a", "x"), voce("1", "nuova")], "foglio.csv")) as Esito;
    expect(esito).toMatchObject({ creati: ["a"], aggiornati: ["1"] });
    const inUso = g
      .aperta!.corpo(rec)!
      .elementi.filter(elementoInUso)
      .map((e) => e.valore);
    expect(inUso).toEqual(["nuova"]);
    expect((await segmenti(mondo, "r1")).length).toBeGreaterThan(prima.length);
    expect(await segmenti(mondo, "r0")).toEqual(await segmenti(mondo, "r1"));
    expect(g.fase).not.toBe("in-corso");
  });

  it("writes nothing when the import changes nothing, and refuses without an open Bunch", async () => {
    const mondo = new Mondo();
    mondo.file.set("r0", new FileMemoria({ nome: "r0" }));
    const d = await nuovoDispositivo(mondo, "pc");
    const id = await bunchCondiviso(mondo, [d], ["r0"]);
    const g = d.gestore;
    await expect(g.importa([voce("a", "x")], "f")).rejects.toThrow();
    await g.apri(id, PASSWORD_PROVA);
    const prima = await segmenti(mondo, "r0");
    const esito = (await g.importa([], "vuoto.csv")) as Esito;
    expect(esito).toMatchObject({ creati: [], aggiornati: [] });
    expect(await segmenti(mondo, "r0")).toEqual(prima);
  });
});
