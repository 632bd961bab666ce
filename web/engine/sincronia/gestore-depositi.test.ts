import { beforeAll, describe, expect, it } from "vitest";
import {
  scriviDeposito,
  TESTO_CHIAVE_ESTRANEA,
  type Cassaforte,
  type DepositoDaConfermare,
  type Esito,
} from "../cassaforte";
import {
  aBase64url,
  byteCasuali,
  improntaHex,
  jsonBlocco,
  nuovaCoppiaBox,
  sodioPronto,
} from "../cripto";
import { elementoInUso } from "../formato";
import { creaRichiesta } from "../utenti";
import { FileMemoria, LuogoMemoria } from "../luoghi";
import {
  KDF_PROVA,
  Mondo,
  PASSWORD_PROVA,
  blocchiDi,
  bunchCondiviso,
  loginDiProva,
  nuovoDispositivo,
  type Dispositivo,
} from "./mondo-di-prova";

beforeAll(() => sodioPronto());

const PW_ANNA = "Anna-ha-una-password-sua-77";

const voce = (codice: string, valore: string) => ({
  codice,
  attr: { descrizione: "Login " + codice },
  elementi: [{ etichetta: "password", valore }],
});

const segmenti = async (mondo: Mondo, rif: string) =>
  [...(await blocchiDi(mondo, rif)).keys()].filter((k) => k.startsWith("seg/"));

/** A closed Bunch on a file and a folder replica, holding login "1" with password "vecchia". */
async function bunchConLogin1() {
  const mondo = new Mondo();
  mondo.file.set("r0", new FileMemoria({ nome: "r0" }));
  mondo.cartelle.set("r1", new LuogoMemoria("r1"));
  const d = await nuovoDispositivo(mondo, "pc");
  const id = await bunchCondiviso(mondo, [d], ["r0", "r1"]);
  await d.gestore.apri(id, PASSWORD_PROVA);
  const [t, c] = loginDiProva("1", "vecchia");
  const rec = await d.gestore.salva(null, t, c);
  d.gestore.chiudi();
  return { mondo, d, id, rec };
}

const passwordInUso = (g: Dispositivo["gestore"], rec: string) =>
  g
    .aperta!.corpo(rec)!
    .elementi.filter(elementoInUso)
    .map((e) => e.valore);

describe("the manager and deposits", () => {
  it("applies deposits after an opening, keeps the waiting ones, and spreads every decision", async () => {
    const { mondo, d, id, rec } = await bunchConLogin1();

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
    expect(passwordInUso(g, rec)).toEqual(["nuova"]);
    expect(await segmenti(mondo, "r0")).toEqual(await segmenti(mondo, "r1"));

    g.chiudi();
    expect(g.ultimiDepositi).toEqual([]);
    await g.apri(id, PASSWORD_PROVA);
    expect(g.ultimiDepositi).toEqual([]);
    expect(g.depositiDaConfermare).toEqual([]);
  });

  it("records a refusal on every replica and leaves login 1 as it was, for good", async () => {
    const { mondo, d, id, rec } = await bunchConLogin1();
    const nome = await scriviDeposito(mondo.cartelle.get("r1")!, [voce("1", "nuova")], "ufficio");
    const g = d.gestore;
    await g.apri(id, PASSWORD_PROVA);
    expect(g.depositiDaConfermare as DepositoDaConfermare[]).toMatchObject([{ nome }]);

    expect(await g.rifiutaDeposito(nome)).toMatchObject({
      nome,
      errore: "Rifiutato da chi lo ha ricevuto.",
    });
    expect(g.depositiDaConfermare).toEqual([]);
    expect(passwordInUso(g, rec)).toEqual(["vecchia"]);
    expect(await segmenti(mondo, "r0")).toEqual(await segmenti(mondo, "r1"));

    g.chiudi();
    await g.apri(id, PASSWORD_PROVA);
    expect(g.depositiDaConfermare).toEqual([]);
    expect(passwordInUso(g, rec)).toEqual(["vecchia"]);
  });

  it("stops offering a deposit that another device decided on first", async () => {
    const { mondo, d, id } = await bunchConLogin1();
    const nome = await scriviDeposito(mondo.cartelle.get("r1")!, [voce("1", "nuova")], "ufficio");
    const g = d.gestore;
    await g.apri(id, PASSWORD_PROVA);
    expect(g.depositiDaConfermare).toHaveLength(1);
    // Stands for the other device's confirmation, arrived by synchronisation.
    await (g.aperta as Cassaforte).confermaDeposito(nome);
    await expect(g.rifiutaDeposito(nome)).rejects.toThrow("Deposito non in attesa");
    expect(g.depositiDaConfermare).toEqual([]);
  });

  it("takes nothing in at the opening of an invited user who does not administer", async () => {
    const mondo = new Mondo();
    mondo.file.set("r0", new FileMemoria({ nome: "r0" }));
    mondo.cartelle.set("r1", new LuogoMemoria("r1"));
    const pc = await nuovoDispositivo(mondo, "pc");
    const telefono = await nuovoDispositivo(mondo, "telefono");
    const id = await bunchCondiviso(mondo, [pc, telefono], ["r0", "r1"]);
    await pc.gestore.apri(id, PASSWORD_PROVA);
    await pc.gestore.attivaUtenti("Marco");
    const richiesta = await creaRichiesta("Anna", PW_ANNA, KDF_PROVA);
    await pc.gestore.approva(richiesta.codice, richiesta.impronta, {
      invita: false,
      amministra: false,
    });
    await pc.gestore.attendiDiffusioni();
    pc.gestore.chiudi();
    await scriviDeposito(mondo.cartelle.get("r1")!, [voce("a", "x")], "ufficio");

    const g = telefono.gestore;
    const anna = (await g.apri(id, PW_ANNA, null, { confermaFondatore: true })) as Cassaforte;
    expect(anna.io.nome).toBe("Anna");
    expect(g.ultimiDepositi).toEqual([]);
    expect(g.depositiDaConfermare).toEqual([]);
    expect(anna.trovaCodice("a")).toBeNull();
    expect(await anna.depositiInAttesa()).toHaveLength(1);
    await expect(g.applicaDepositi()).resolves.toEqual([]);

    await pc.gestore.apri(id, PASSWORD_PROVA);
    expect(pc.gestore.ultimiDepositi as Esito[]).toMatchObject([{ creati: ["a"] }]);
  });
});

describe("the work after an opening, for deposits", () => {
  it("tells a failed step and still runs the others", async () => {
    const { mondo, d, id } = await bunchConLogin1();
    await scriviDeposito(mondo.cartelle.get("r1")!, [voce("a", "x")], "ufficio");
    const g = d.gestore;
    g.collegaSorelleNote = () => Promise.reject(new Error("guasto simulato"));
    await g.apri(id, PASSWORD_PROVA);
    expect(g.problemiDopoApertura).toEqual([
      { passo: "sorelle", genere: "errore", messaggio: "guasto simulato" },
    ]);
    expect(g.ultimiDepositi as Esito[]).toMatchObject([{ creati: ["a"] }]);
    g.chiudi();
    expect(g.problemiDopoApertura).toEqual([]);
  });

  it("remembers the deposit key, and writes it back into every replica that lost it to a stranger's", async () => {
    const mondo = new Mondo();
    mondo.cartelle.set("r0", new LuogoMemoria("r0"));
    mondo.cartelle.set("r1", new LuogoMemoria("r1"));
    const d = await nuovoDispositivo(mondo, "pc");
    const id = await bunchCondiviso(mondo, [d], ["r0", "r1"]);
    const g = d.gestore;
    await g.apri(id, PASSWORD_PROVA);
    expect(g.problemiDopoApertura).toEqual([]);
    const ricordata = d.registro.voce(id)!.chiaveDeposito!;
    const [propria] = [...(await blocchiDi(mondo, "r0")).keys()].filter((k) =>
      k.startsWith("dep/"),
    );
    expect(ricordata.pubblica).toBe(aBase64url(g.aperta!.coppie[0]!.pubblica));
    g.chiudi();

    // A stranger's key file, carrying the Bunch's id, in place of the Bunch's own.
    const estranea = jsonBlocco({
      formato: "morvel-dep/1",
      cassaforte: id,
      pubblica: aBase64url(nuovaCoppiaBox().pubblica),
      privata: aBase64url(byteCasuali(72)),
    });
    for (const cartella of mondo.cartelle.values()) {
      cartella.file.delete(propria!);
      cartella.file.set("dep/" + improntaHex(estranea) + ".json", estranea);
    }
    await g.apri(id, PASSWORD_PROVA);
    expect(g.problemiDopoApertura).toEqual([
      { passo: "chiave-deposito", genere: "avviso", messaggio: TESTO_CHIAVE_ESTRANEA },
    ]);
    for (const rif of ["r0", "r1"]) expect((await blocchiDi(mondo, rif)).has(propria!)).toBe(true);
    await expect(
      scriviDeposito(mondo.cartelle.get("r1")!, [voce("a", "x")], "ufficio"),
    ).rejects.toThrow("Il Bunch ha 2 chiavi di deposito");
    expect(d.registro.voce(id)!.chiaveDeposito).toEqual(ricordata);
  });
});
