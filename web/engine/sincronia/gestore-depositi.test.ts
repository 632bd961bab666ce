import { beforeAll, describe, expect, it } from "vitest";
import { scriviDeposito, type DepositoDaConfermare, type Esito } from "../cassaforte";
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

describe("the manager and deposits", () => {
  it("applies deposits after an opening, keeps the waiting ones, and spreads every decision", async () => {
    const mondo = new Mondo();
    mondo.file.set("r0", new FileMemoria({ nome: "r0" }));
    mondo.cartelle.set("r1", new LuogoMemoria("r1"));
    const d = await nuovoDispositivo(mondo, "pc");
    const id = await bunchCondiviso(mondo, [d], ["r0", "r1"]);
    await d.gestore.apri(id, PASSWORD_PROVA);
    const [t, c] = loginDiProva("1", "vecchia");
    const rec = await d.gestore.salva(null, t, c);
    d.gestore.chiudi();

    // Dropped into the folder replica; the opening's synchronisation brings it over.
    const cartella = mondo.cartelle.get("r1")!;
    await scriviDeposito(cartella, [voce("a", "x"), voce("b", "y")], "ufficio");
    const cambia = await scriviDeposito(cartella, [voce("1", "nuova")], "ufficio");

    await d.gestore.apri(id, PASSWORD_PROVA);
    const g = d.gestore;
    expect(g.ultimiDepositi as Esito[]).toMatchObject([{ creati: ["a", "b"], aggiornati: [] }]);
    expect(g.depositiDaConfermare as DepositoDaConfermare[]).toMatchObject([{ nome: cambia }]);
    const codici = () => new Set(g.aperta!.elenco().map((v) => v.testata.codice));
    expect(codici()).toEqual(new Set(["1", "a", "b"]));
    expect(await segmenti(mondo, "r0")).toEqual(await segmenti(mondo, "r1"));

    await g.confermaDeposito(cambia);
    expect(g.depositiDaConfermare).toEqual([]);
    const inUso = g
      .aperta!.corpo(rec)!
      .elementi.filter(elementoInUso)
      .map((e) => e.valore);
    expect(inUso).toEqual(["nuova"]);
    expect(await segmenti(mondo, "r0")).toEqual(await segmenti(mondo, "r1"));

    g.chiudi();
    expect(g.ultimiDepositi).toEqual([]);
    await g.apri(id, PASSWORD_PROVA);
    expect(g.ultimiDepositi).toEqual([]);
    expect(g.depositiDaConfermare).toEqual([]);
  });
});
