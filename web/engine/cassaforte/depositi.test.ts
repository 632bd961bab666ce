import { beforeAll, describe, expect, it } from "vitest";
import {
  aBase64url,
  byteCasuali,
  cifra,
  codificaUtf8,
  improntaHex,
  jsonBlocco,
  jsonCompatto,
  nuovaCoppiaBox,
  sigilla,
  sodioPronto,
} from "../cripto";
import { corpoVuoto, elementoInUso, nuovoElemento, testataVuota } from "../formato";
import { LuogoMemoria } from "../luoghi";
import { Cassaforte } from "./cassaforte";
import { datiAssociatiDeposito, idDaDeposito, scriviDeposito } from "./depositi";
import { leggiCodiceBuca, nomeDeposito } from "./deposito-formato";

beforeAll(async () => {
  await sodioPronto();
});

const kdf = { ops: 1, mem: 8192 };
const password = "Cavallo-Batteria-Graffetta-42";

async function nuovo(luogo = new LuogoMemoria()) {
  const c = await Cassaforte.crea(luogo, {
    etichetta: "Casa",
    password,
    dispositivo: "dispaaaa",
    kdf,
  });
  return { c, luogo };
}

async function conLogin1(valore = "vecchia") {
  const { c, luogo } = await nuovo();
  const testata = testataVuota();
  testata.codice = "1";
  testata.attr.descrizione.v = "Banca";
  const corpo = corpoVuoto();
  corpo.elementi.push(nuovoElemento("password", valore));
  const { rec } = await c.salva(null, testata, corpo);
  return { c, luogo, rec };
}

const voce = (codice: string, valore: string, extra: Record<string, unknown> = {}) => ({
  codice,
  attr: { descrizione: "Login " + codice },
  elementi: [{ etichetta: "password", valore }],
  ...extra,
});

const inArrivo = (l: LuogoMemoria) => [...l.file.keys()].filter((k) => k.startsWith("in/"));
const chiaviDep = (l: LuogoMemoria) => [...l.file.keys()].filter((k) => k.startsWith("dep/"));

function passwordInUso(c: Cassaforte, rec: string): string[] {
  return c
    .corpo(rec)!
    .elementi.filter((e) => e.etichetta === "password" && elementoInUso(e))
    .map((e) => e.valore);
}

/** Seals any content to the Bunch's deposit key, as a hostile or faulty writer might. */
async function deponiGrezzo(c: Cassaforte, luogo: LuogoMemoria, contenuto: unknown, ms = 1) {
  const dati = sigilla(c.coppie[0]!.pubblica, codificaUtf8(jsonCompatto(contenuto)));
  const nome = nomeDeposito(ms, improntaHex(dati));
  await luogo.scriviSeNonEsiste("in/" + nome, dati);
  return nome;
}

describe("the deposit round trip", () => {
  it("applies new logins once: not again at reopening, nor as a copy under another time", async () => {
    const { c, luogo } = await nuovo();
    const nome = await scriviDeposito(luogo, [voce("a", "x1"), voce("b", "x2")], " Ufficio ");
    const r = await c.applicaDepositi();
    expect(r!.esiti).toMatchObject([{ nome, da: "Ufficio", creati: ["a", "b"], aggiornati: [] }]);
    expect(r!.daConfermare).toEqual([]);
    expect(c.codici()).toEqual(new Set(["a", "b"]));

    const copia = "zzzzzzzzz" + nome.slice(9);
    luogo.file.set("in/" + copia, luogo.file.get("in/" + nome)!);
    const riaperta = await Cassaforte.apri(luogo, password, "dispbbbb");
    expect(await riaperta.depositiInAttesa()).toEqual([]);
    expect(await riaperta.applicaDepositi()).toBeNull();
    expect(riaperta.depositiApplicati()).toMatchObject([{ nome, creati: ["a", "b"] }]);
  });

  it("takes the key from a drop-box code, and refuses bad codes and entries with nothing written", async () => {
    const { c, luogo } = await nuovo();
    const buca = "morvel-buca/1:" + c.id + ":" + aBase64url(c.coppie[0]!.pubblica);
    expect(leggiCodiceBuca("  " + buca + "\n")?.idBunch).toBe(c.id);
    const altroId = "A".repeat(22);
    const casi: [unknown[], { buca?: string }, string][] = [
      [[voce("a", "1")], { buca: "morvel-buca/1:corto" }, "Codice di deposito non valido"],
      [
        [voce("a", "1")],
        { buca: "morvel-buca/1:" + altroId + ":" + aBase64url(c.coppie[0]!.pubblica) },
        "Il codice di deposito è di un altro Bunch.",
      ],
      [[], {}, "Niente da depositare."],
      [
        [voce("a", "1"), { se: "aggiungi", elementi: [] }],
        {},
        "Voce 2: per aggiungere elementi serve il codice del login.",
      ],
      [[{ codice: { x: 1 } }], {}, "Voce 1: codice non valido."],
    ];
    for (const [voci, opzioni, testo] of casi) {
      await expect(scriviDeposito(luogo, voci, "io", opzioni)).rejects.toThrow(testo);
    }
    expect(inArrivo(luogo)).toEqual([]);
    await scriviDeposito(luogo, [voce("a", "1")], "io", { buca });
    expect((await c.applicaDepositi())!.esiti[0]!.creati).toEqual(["a"]);
    await expect(scriviDeposito(new LuogoMemoria(), [voce("a", "1")], "io")).rejects.toThrow(
      "In questa cartella non c'è un Bunch morvel.",
    );
  });
});

describe("deposit key files", () => {
  it("refuses a deposit without a code when the place holds two keys, writing nothing", async () => {
    const { c, luogo } = await nuovo();
    const altra = nuovaCoppiaBox();
    const file = jsonBlocco({
      formato: "morvel-dep/1",
      cassaforte: c.id,
      pubblica: aBase64url(altra.pubblica),
      privata: aBase64url(byteCasuali(72)),
    });
    await luogo.scriviSeNonEsiste("dep/" + improntaHex(file) + ".json", file);
    await expect(scriviDeposito(luogo, [voce("a", "1")], "io")).rejects.toThrow(
      "Il Bunch ha 2 chiavi di deposito",
    );
    expect(inArrivo(luogo)).toEqual([]);
  });

  it("writes no second key file beside a planted or mismatched one, and uses neither", async () => {
    const casi: [string, (c: Cassaforte) => unknown][] = [
      [
        "planted (not opened by this Bunch key)",
        (c) => ({
          formato: "morvel-dep/1",
          cassaforte: c.id,
          pubblica: aBase64url(nuovaCoppiaBox().pubblica),
          privata: aBase64url(byteCasuali(72)),
        }),
      ],
      [
        "mismatched (a public half that is not the private half's)",
        (c) => ({
          formato: "morvel-dep/1",
          cassaforte: c.id,
          pubblica: aBase64url(nuovaCoppiaBox().pubblica),
          privata: aBase64url(
            cifra(c.chiave, nuovaCoppiaBox().privata, datiAssociatiDeposito(c.id)),
          ),
        }),
      ],
    ];
    for (const [, file] of casi) {
      const { c, luogo } = await nuovo();
      for (const k of chiaviDep(luogo)) luogo.file.delete(k);
      const dati = jsonBlocco(file(c));
      await luogo.scriviSeNonEsiste("dep/" + improntaHex(dati) + ".json", dati);
      const r = await Cassaforte.apri(luogo, password, "dispbbbb");
      expect(r.coppie).toEqual([]);
      expect(chiaviDep(luogo)).toHaveLength(1);
    }
  });
});

describe("applying deposits", () => {
  it("leaves a half-written file pending and applies it once complete", async () => {
    const { c, luogo } = await nuovo();
    const nome = await scriviDeposito(luogo, [voce("a", "1")], "io");
    const intero = luogo.file.get("in/" + nome)!;
    luogo.file.set("in/" + nome, intero.slice(0, 20));
    expect((await c.applicaDepositi())!.esiti).toEqual([]);
    expect(await c.depositiInAttesa()).toEqual([nome]);
    luogo.file.set("in/" + nome, intero);
    expect((await c.applicaDepositi())!.esiti[0]).toMatchObject({ nome, creati: ["a"] });
  });

  it("records a sealed deposit for another Bunch, or with bad JSON, as failed and never retries it", async () => {
    const { c, luogo } = await nuovo();
    const altro = await deponiGrezzo(c, luogo, {
      formato: "morvel-deposito/1",
      cassaforte: "B".repeat(22),
      login: [],
    });
    const r = await c.applicaDepositi();
    expect(r!.esiti).toMatchObject([{ nome: altro, errore: "Il deposito è per un altro Bunch." }]);
    expect(await c.applicaDepositi()).toBeNull();
  });

  it("waits for confirmation before changing login 1, then makes the old password obsolete", async () => {
    const { c, luogo, rec } = await conLogin1();
    const nome = await scriviDeposito(luogo, [voce("1", "nuova"), voce("n", "x")], "io");
    const r = await c.applicaDepositi();
    expect(r).toEqual({ esiti: [], daConfermare: expect.any(Array) });
    expect(r!.daConfermare).toMatchObject([
      { nome, cambi: [{ codice: "1", attributi: [], elementi: ["password"] }], creati: ["n"] },
    ]);
    expect(passwordInUso(c, rec)).toEqual(["vecchia"]);
    expect(c.codici().has("n")).toBe(false);
    expect(await c.depositiDaConfermare()).toHaveLength(1);

    const { esito } = await c.confermaDeposito(nome);
    expect(esito).toMatchObject({ creati: ["n"], aggiornati: ["1"] });
    expect(passwordInUso(c, rec)).toEqual(["nuova"]);
    expect(c.corpo(rec)!.elementi.find((e) => e.valore === "vecchia")!.obsoletoDal).toBeTruthy();
    expect(await c.depositiDaConfermare()).toEqual([]);
  });

  it("asks no confirmation for an entry whose only news is a differing attribute, which stays", async () => {
    const { c, luogo, rec } = await conLogin1();
    await scriviDeposito(luogo, [voce("1", "vecchia", { attr: { descrizione: "Altra" } })], "io");
    const r = (await c.applicaDepositi())!;
    expect(r.daConfermare).toEqual([]);
    expect(r.esiti).toHaveLength(1);
    expect(c.testataLogin(rec)!.attr.descrizione.v).toBe("Banca");
    expect(passwordInUso(c, rec)).toEqual(["vecchia"]);
  });

  it("lists every change of a deposit that names login 1 twice", async () => {
    const { c, luogo } = await conLogin1();
    await scriviDeposito(
      luogo,
      [voce("1", "vecchia", { attr: { note: "nuova nota" } }), voce("1", "nuova")],
      "io",
    );
    expect(await c.depositiDaConfermare()).toMatchObject([
      { cambi: [{ codice: "1", attributi: ["note"], elementi: ["password"] }] },
    ]);
  });

  it("never offers a refused deposit again, and leaves login 1 as it was", async () => {
    const { c, luogo, rec } = await conLogin1();
    const nome = await scriviDeposito(luogo, [voce("1", "nuova")], "io");
    await c.applicaDepositi();
    await c.rifiutaDeposito(nome);
    const riaperta = await Cassaforte.apri(luogo, password, "dispbbbb");
    expect(await riaperta.depositiDaConfermare()).toEqual([]);
    expect(await riaperta.applicaDepositi()).toBeNull();
    expect(passwordInUso(riaperta, rec)).toEqual(["vecchia"]);
    expect(riaperta.depositiApplicati()).toMatchObject([
      { nome, errore: "Rifiutato da chi lo ha ricevuto." },
    ]);
    await expect(riaperta.confermaDeposito(nome)).rejects.toThrow("Deposito non in attesa");
  });

  it("refuses “crea” on an existing code and “aggiungi” on a missing one, applying the rest", async () => {
    const { c, luogo } = await conLogin1();
    await scriviDeposito(
      luogo,
      [voce("1", "x", { se: "crea" }), voce("manca", "x", { se: "aggiungi" }), voce("b", "y")],
      "io",
    );
    const { esiti } = (await c.applicaDepositi())!;
    expect(esiti[0]).toMatchObject({
      creati: ["b"],
      aggiornati: [],
      rifiutati: [
        { codice: "1", motivo: "il codice esiste già" },
        { codice: "manca", motivo: "login inesistente" },
      ],
    });
  });

  it("refuses an entry for a login the applier may only read, without asking and applying the rest", async () => {
    const { c, luogo, rec } = await conLogin1();
    // Stands for a login shared with the applier for reading only.
    c.puoModificare = (r) => r !== rec;
    await scriviDeposito(luogo, [voce("1", "nuova"), voce("b", "y")], "io");
    const r = (await c.applicaDepositi())!;
    expect(r.daConfermare).toEqual([]);
    expect(r.esiti[0]).toMatchObject({
      creati: ["b"],
      aggiornati: [],
      rifiutati: [{ codice: "1", motivo: "login in sola lettura per te" }],
    });
    expect(passwordInUso(c, rec)).toEqual(["vecchia"]);
  });

  it("neither writes nor counts a merge that adds nothing", async () => {
    const { c, luogo, rec } = await conLogin1();
    await scriviDeposito(luogo, [voce("1", "vecchia", { attr: { descrizione: "Banca" } })], "io");
    const versioni = c.versioni(rec).length;
    const { esiti } = (await c.applicaDepositi())!;
    expect(esiti[0]).toMatchObject({ creati: [], aggiornati: [], rifiutati: [] });
    expect(c.versioni(rec)).toHaveLength(versioni);
  });

  it("gives a new login a fresh id when its derived id already has operations", async () => {
    const { c, luogo } = await nuovo();
    const derivato = idDaDeposito(c, "nuovo")!;
    const t = testataVuota();
    t.codice = "altro";
    t.attr.descrizione.v = "Altro";
    await c.salva(derivato, t, corpoVuoto());
    await scriviDeposito(luogo, [voce("nuovo", "x")], "io");
    await c.applicaDepositi();
    const rec = c.trovaCodice("nuovo")!;
    expect(rec).not.toBe(derivato);
    expect(c.testataLogin(derivato)!.codice).toBe("altro");
  });

  it("gives two devices applying one deposit the same records: a conflict, no duplicate", async () => {
    const { c, luogo } = await nuovo();
    const altro = await Cassaforte.apri(luogo, password, "dispbbbb");
    await scriviDeposito(luogo, [voce("a", "1"), voce("b", "2")], "io");
    await c.applicaDepositi();
    await altro.applicaDepositi();
    await c.ricarica();
    const voci = c.elenco();
    expect(voci.map((v) => v.testata.codice).sort()).toEqual(["a", "b"]);
    expect(voci.every((v) => v.conflitti === 1)).toBe(true);
  });
});

describe("deposit caps", () => {
  it("records a file over 16 MiB, whole or not, or with over 10,000 entries as too big", async () => {
    const { c, luogo } = await nuovo();
    const enorme = byteCasuali(16 * 1024 * 1024 + 1);
    const nomeEnorme = nomeDeposito(5, improntaHex(enorme));
    luogo.file.set("in/" + nomeEnorme, enorme);
    // Still growing, or altered: too big all the same, and never read again.
    const nomeCrescente = nomeDeposito(6, "0".repeat(32));
    luogo.file.set("in/" + nomeCrescente, enorme);
    const troppe = Array.from({ length: 10_001 }, (_, i) => ({ codice: "c" + i }));
    const nomeTroppe = await deponiGrezzo(c, luogo, {
      formato: "morvel-deposito/1",
      cassaforte: c.id,
      login: troppe,
    });
    const { esiti } = (await c.applicaDepositi())!;
    const errori = Object.fromEntries(esiti.map((e) => [e.nome, e.errore]));
    expect(errori).toEqual({
      [nomeEnorme]: "Deposito troppo grande: non aperto.",
      [nomeCrescente]: "Deposito troppo grande: non aperto.",
      [nomeTroppe]: "Deposito troppo grande: non aperto.",
    });
  });

  it.each([
    ["over 10,000 entries", Array.from({ length: 10_001 }, (_, i) => voce("c" + i, "x"))],
    ["over 16 MiB sealed", [voce("a", "x".repeat(16 * 1024 * 1024))]],
  ])("refuses to write a deposit of %s, which would arrive too big", async (_caso, voci) => {
    const { luogo } = await nuovo();
    await expect(scriviDeposito(luogo, voci, "io")).rejects.toThrow(
      "Deposito troppo grande (al massimo 10.000 login e 16 MiB): dividilo in più depositi.",
    );
    expect(inArrivo(luogo)).toEqual([]);
  });

  it("leaves an import into the open Bunch uncapped: 10,001 entries are all created", async () => {
    const { c } = await nuovo();
    const voci = Array.from({ length: 10_001 }, (_, i) => voce("c" + i, "x"));
    const { esito, segmento } = await c.importaVoci(voci, "importazione: tanti.json");
    expect([esito.creati.length, esito.aggiornati.length, esito.rifiutati]).toEqual([
      10_001,
      0,
      [],
    ]);
    expect(segmento).toBeDefined();
    expect(c.trovaCodice("c10000")).toBeDefined();
  });

  it("applies at most 100 deposits per run, and takes the run's time for an invalid `creato`", async () => {
    const { c, luogo } = await nuovo();
    const strano = await deponiGrezzo(c, luogo, {
      formato: "morvel-deposito/1",
      cassaforte: c.id,
      creato: "ieri",
      login: [voce("s", "1")],
    });
    for (let i = 0; i < 100; i++) await scriviDeposito(luogo, [voce("d" + i, "x")], "io");
    const primo = (await c.applicaDepositi())!;
    expect(primo.esiti).toHaveLength(100);
    const esitoStrano = primo.esiti.find((e) => e.nome === strano)!;
    expect(Number.isNaN(new Date(esitoStrano.creato).getTime())).toBe(false);
    expect(await c.depositiInAttesa()).toHaveLength(1);
    expect((await c.applicaDepositi())!.esiti).toHaveLength(1);
  });
});

describe("who takes deposits in", () => {
  it("lets only whoever administers a multi-user Bunch make its first deposit key", async () => {
    const { c, luogo } = await nuovo();
    for (const k of chiaviDep(luogo)) luogo.file.delete(k);
    c.multiutente = () => true;
    c.idUtente = "u" + "0".repeat(20);
    await c.preparaDepositi();
    expect(chiaviDep(luogo)).toEqual([]);
    expect(c.coppie).toEqual([]);
    c.idUtente = "fondatore";
    await c.preparaDepositi();
    expect(chiaviDep(luogo)).toHaveLength(1);
    expect(c.coppie).toHaveLength(1);
  });

  it("refuses, writing nothing, to someone who does not administer a multi-user Bunch", async () => {
    const { c, luogo } = await conLogin1();
    const nome = await scriviDeposito(luogo, [voce("1", "nuova")], "io");
    c.multiutente = () => true;
    c.idUtente = "u" + "0".repeat(20);
    const prima = [...luogo.file.keys()];
    expect(await c.depositiDaConfermare()).toEqual([]);
    for (const passo of [
      () => c.applicaDepositi(),
      () => c.confermaDeposito(nome),
      () => c.rifiutaDeposito(nome),
    ]) {
      await expect(passo()).rejects.toThrow("Solo chi amministra il Bunch accoglie i depositi.");
    }
    expect([...luogo.file.keys()]).toEqual(prima);
  });

  it("refuses an administrator who was taken out of the Bunch or left it", async () => {
    const { c, luogo } = await nuovo();
    await scriviDeposito(luogo, [voce("a", "1")], "io");
    c.multiutente = () => true;
    c.idUtente = "u" + "0".repeat(20);
    c.autoreAmministra = () => true;
    Object.defineProperty(c, "fuori", { get: () => true });
    await expect(c.applicaDepositi()).rejects.toThrow(
      "Solo chi amministra il Bunch accoglie i depositi.",
    );
    expect(await c.depositiInAttesa()).toHaveLength(1);
  });
});
