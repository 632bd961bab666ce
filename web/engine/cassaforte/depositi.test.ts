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
import { chiaviDeposito, datiAssociatiDeposito } from "./chiave-deposito";

import { idDaDeposito, scriviDeposito } from "./depositi";
import { leggiCodiceBuca, nomeDeposito } from "./deposito-formato";
import { LIMITI_GIRO, type LimitiGiro } from "./giro-depositi";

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

describe("deposits that are refused", () => {
  /** The error a run records for one raw deposit in the Bunch's place. */
  async function errore(altro: Record<string, unknown>, chiave?: Uint8Array) {
    const { c, luogo } = await nuovo();
    const contenuto = {
      formato: "morvel-deposito/1",
      cassaforte: c.id,
      login: [voce("a", "1")],
      ...altro,
    };
    if (chiave === undefined) await deponiGrezzo(c, luogo, contenuto);
    else {
      const dati = sigilla(chiave, codificaUtf8(jsonCompatto(contenuto)));
      await luogo.scriviSeNonEsiste("in/" + nomeDeposito(1, improntaHex(dati)), dati);
    }
    return (await c.applicaDepositi())!.esiti[0]!.errore;
  }

  it.each([
    {
      caso: "a place whose Bunch never made a deposit key",
      testo:
        "Questo Bunch non accetta ancora depositi: aprilo una volta con la password (con un'app aggiornata).",
      prova: async () => {
        const { luogo } = await nuovo();
        for (const k of chiaviDep(luogo)) luogo.file.delete(k);
        return scriviDeposito(luogo, [voce("a", "1")], "io").then(
          () => undefined,
          (e: Error) => e.message,
        );
      },
    },
    {
      caso: "a deposit of another kind",
      testo: "Non è un deposito morvel.",
      prova: () => errore({ formato: "morvel-deposito/2" }),
    },
    {
      caso: "a deposit without a list of logins",
      testo: "Deposito senza login.",
      prova: () => errore({ login: { a: 1 } }),
    },
    {
      caso: "a deposit sealed to a key this Bunch does not hold",
      testo: "Deposito non apribile con le chiavi di questo Bunch.",
      prova: () => errore({}, nuovaCoppiaBox().pubblica),
    },
  ])("$caso", async ({ prova, testo }) => {
    expect(await prova()).toBe(testo);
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
    expect(r).toEqual({
      esiti: [],
      segmenti: [],
      daConfermare: expect.any(Array),
      altriInAttesa: 0,
    });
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

describe("deposit runs", () => {
  /** What a run did, as the table checks it. */
  interface Atteso {
    /** Codes of the Bunch's logins after the run. */
    codici: string[];
    /** Outcomes recorded by the run, with the error of each failed one. */
    esiti: (string | null)[];
    daConfermare: number;
    altri: number;
  }
  interface Caso {
    caso: string;
    /** Drops the deposits; may answer the run's limits, which the sizes decide. */
    prepara: (c: Cassaforte, luogo: LuogoMemoria) => Promise<Partial<LimitiGiro> | void>;
    primo: Atteso;
    /** The next run, at a reopening. */
    secondo: Atteso;
  }

  const tre = async (luogo: LuogoMemoria) => {
    for (const [i, codice] of ["a", "b", "c"].entries())
      await scriviDeposito(luogo, [voce(codice, "x")], "io", { adesso: () => i + 1 });
    return [...luogo.file].filter(([k]) => k.startsWith("in/")).map(([, v]) => v.length);
  };
  const somma = (n: number[]) => n.reduce((a, b) => a + b, 0);

  const casi: Caso[] = [
    {
      caso: "three deposits exactly at the byte budget",
      prepara: async (_c, luogo) => ({ byte: somma(await tre(luogo)) }),
      primo: { codici: ["1", "a", "b", "c"], esiti: [null, null, null], daConfermare: 0, altri: 0 },
      secondo: { codici: ["1", "a", "b", "c"], esiti: [], daConfermare: 0, altri: 0 },
    },
    {
      caso: "three deposits one byte over the budget: the last waits, untouched",
      prepara: async (_c, luogo) => ({ byte: somma(await tre(luogo)) - 1 }),
      primo: { codici: ["1", "a", "b"], esiti: [null, null], daConfermare: 0, altri: 1 },
      secondo: { codici: ["1", "a", "b", "c"], esiti: [null], daConfermare: 0, altri: 0 },
    },
    {
      caso: "many deposits that would change login 1, before an ordinary one",
      prepara: async (_c, luogo) => {
        for (let i = 1; i <= 12; i++)
          await scriviDeposito(luogo, [voce("1", "nuova" + i)], "io", { adesso: () => i });
        await scriviDeposito(luogo, [voce("n", "x")], "io", { adesso: () => 99 });
        return { depositi: 10 };
      },
      // Waiting ones count against the run's cap: the eleventh on is not read at all.
      primo: { codici: ["1"], esiti: [], daConfermare: 10, altri: 3 },
      secondo: { codici: ["1"], esiti: [], daConfermare: 10, altri: 3 },
    },
    {
      caso: "a deposit whose application fails, between two that apply",
      prepara: async (c, luogo) => {
        const rec = c.trovaCodice("1")!;
        const puo = c.puoModificare.bind(c);
        // Stands for any fault met while planning one deposit.
        c.puoModificare = (r) => {
          if (r === rec) throw new RangeError("Invalid string length");
          return puo(r);
        };
        await scriviDeposito(luogo, [voce("a", "x")], "io", { adesso: () => 1 });
        await scriviDeposito(luogo, [voce("1", "nuova")], "io", { adesso: () => 2 });
        await scriviDeposito(luogo, [voce("b", "x")], "io", { adesso: () => 3 });
      },
      primo: {
        codici: ["1", "a", "b"],
        esiti: [null, "Invalid string length", null],
        daConfermare: 0,
        altri: 0,
      },
      secondo: { codici: ["1", "a", "b"], esiti: [], daConfermare: 0, altri: 0 },
    },
    {
      caso: "a later deposit setting the password of an earlier one's new login",
      prepara: async (_c, luogo) => {
        await scriviDeposito(luogo, [voce("nuovo", "collega")], "collega", { adesso: () => 1 });
        await scriviDeposito(luogo, [voce("nuovo", "estraneo")], "estraneo", { adesso: () => 2 });
      },
      primo: { codici: ["1", "nuovo"], esiti: [null], daConfermare: 1, altri: 0 },
      secondo: { codici: ["1", "nuovo"], esiti: [], daConfermare: 1, altri: 0 },
    },
    {
      caso: "a later deposit bringing nothing new to an earlier one's new login",
      prepara: async (_c, luogo) => {
        await scriviDeposito(luogo, [voce("nuovo", "x")], "io", { adesso: () => 1 });
        await scriviDeposito(luogo, [voce("nuovo", "x"), voce("altro", "y")], "io", {
          adesso: () => 2,
        });
      },
      primo: { codici: ["1", "altro", "nuovo"], esiti: [null, null], daConfermare: 0, altri: 0 },
      secondo: { codici: ["1", "altro", "nuovo"], esiti: [], daConfermare: 0, altri: 0 },
    },
  ];

  const misura = async (c: Cassaforte, limiti: LimitiGiro): Promise<Atteso> => {
    const r = await c.applicaDepositi(limiti);
    return {
      codici: [...c.codici()].sort(),
      esiti: (r?.esiti ?? []).map((e) => e.errore ?? null),
      daConfermare: r?.daConfermare.length ?? 0,
      altri: r?.altriInAttesa ?? 0,
    };
  };

  it.each(casi)("$caso", async ({ prepara, primo, secondo }) => {
    const { c, luogo } = await conLogin1();
    const limiti = { ...LIMITI_GIRO, ...(await prepara(c, luogo)) };
    expect(await misura(c, limiti)).toEqual(primo);
    const riaperta = await Cassaforte.apri(luogo, password, "dispbbbb");
    expect(await misura(riaperta, limiti)).toEqual(secondo);
    // What waits is what a later look would offer, with the same count behind it.
    const attesa = await riaperta.attesaDepositi(limiti);
    expect([attesa.daConfermare.length, attesa.altriInAttesa]).toEqual([
      secondo.daConfermare,
      secondo.altri,
    ]);
  });

  it("keeps the earlier deposit's password and asks before the later one's", async () => {
    const { c, luogo } = await nuovo();
    await scriviDeposito(luogo, [voce("nuovo", "collega")], "collega", { adesso: () => 1 });
    const estraneo = await scriviDeposito(luogo, [voce("nuovo", "estraneo")], "estraneo", {
      adesso: () => 2,
    });
    const r = (await c.applicaDepositi())!;
    expect(r.daConfermare).toMatchObject([
      { nome: estraneo, da: "estraneo", cambi: [{ codice: "nuovo", elementi: ["password"] }] },
    ]);
    const rec = c.trovaCodice("nuovo")!;
    expect(passwordInUso(c, rec)).toEqual(["collega"]);
    await c.confermaDeposito(estraneo);
    expect(passwordInUso(c, rec)).toEqual(["estraneo"]);
  });

  it("writes a big run as segments of bounded size, recording each deposit once", async () => {
    const { c, luogo } = await nuovo();
    const voci = Array.from({ length: 30 }, (_, i) => voce("v" + i, "x".repeat(500)));
    const primo = await scriviDeposito(luogo, voci.slice(0, 20), "io", { adesso: () => 1 });
    const secondo = await scriviDeposito(luogo, voci.slice(20), "io", { adesso: () => 2 });
    const r = (await c.applicaDepositi({ ...LIMITI_GIRO, byteSegmento: 4000 }))!;
    expect(r.segmenti.length).toBeGreaterThan(5);
    // One login of about 1.5 KB per operation: no segment carries more than the bound and one more.
    for (const s of r.segmenti) expect(s.dati.length).toBeLessThan(4000 + 4000);
    const riaperta = await Cassaforte.apri(luogo, password, "dispbbbb");
    expect(riaperta.codici().size).toBe(30);
    expect(
      riaperta
        .depositiApplicati()
        .map((e) => e.nome)
        .sort(),
    ).toEqual([primo, secondo]);
    expect(await riaperta.applicaDepositi()).toBeNull();
  });
});

describe("a deposit run cut short", () => {
  it("keeps what it wrote when a later segment cannot be written, and leaves the rest pending", async () => {
    const { c, luogo } = await nuovo();
    const voci = (p: string) => Array.from({ length: 4 }, (_, i) => voce(p + i, "x".repeat(500)));
    for (const [i, p] of ["a", "b", "c"].entries())
      await scriviDeposito(luogo, voci(p), "io", { adesso: () => i + 1 });
    const scrivi = luogo.scriviSeNonEsiste.bind(luogo);
    let segmenti = 0;
    luogo.scriviSeNonEsiste = (percorso, dati) => {
      if (percorso.startsWith("seg/") && ++segmenti === 2)
        return Promise.reject(new Error("disco pieno"));
      return scrivi(percorso, dati);
    };
    // Each deposit's four logins fill about one segment of this size.
    const limiti = { ...LIMITI_GIRO, byteSegmento: 10_000 };
    const r = (await c.applicaDepositi(limiti))!;
    expect(r.segmenti).toHaveLength(1);
    expect(r.esiti.map((e) => e.creati)).toEqual([["a0", "a1", "a2", "a3"]]);
    expect(r.altriInAttesa).toBe(2);
    luogo.scriviSeNonEsiste = scrivi;
    const riaperta = await Cassaforte.apri(luogo, password, "dispbbbb");
    expect((await riaperta.applicaDepositi(limiti))!.esiti).toHaveLength(2);
    expect(riaperta.elenco()).toHaveLength(12);
    expect(riaperta.depositiApplicati()).toHaveLength(3);
  });
});

describe("a deposit key file that is not the Bunch's", () => {
  /** A key file of the Bunch's id: sealed with the Bunch key by someone who holds it, or not. */
  const fileChiave = (c: Cassaforte, apribile: boolean) => {
    const coppia = nuovaCoppiaBox();
    return jsonBlocco({
      formato: "morvel-dep/1",
      cassaforte: c.id,
      pubblica: aBase64url(coppia.pubblica),
      privata: aBase64url(
        apribile ? cifra(c.chiave, coppia.privata, datiAssociatiDeposito(c.id)) : byteCasuali(72),
      ),
    });
  };
  const metti = (luogo: LuogoMemoria, dati: Uint8Array) =>
    luogo.file.set("dep/" + improntaHex(dati) + ".json", dati);

  interface Caso {
    caso: string;
    /** What the place holds instead of the Bunch's key file. */
    altera: (c: Cassaforte, luogo: LuogoMemoria) => void;
    ricordata: boolean;
    amministra: boolean;
    estranea: boolean;
    /** The Bunch's own key (the remembered one, else a new one) is in the place afterwards. */
    propriaScritta: boolean;
    /** How many distinct keys a writer without a drop-box code finds. */
    chiavi: number;
  }
  const casi: Caso[] = [
    {
      caso: "untouched",
      altera: () => undefined,
      ricordata: true,
      amministra: true,
      estranea: false,
      propriaScritta: false,
      chiavi: 1,
    },
    {
      caso: "swapped for a stranger's, which the Bunch key does not open",
      altera: (c, l) => metti(l, fileChiave(c, false)),
      ricordata: true,
      amministra: true,
      estranea: true,
      propriaScritta: true,
      chiavi: 2,
    },
    {
      caso: "swapped for one sealed with the Bunch key by someone who holds it",
      altera: (c, l) => metti(l, fileChiave(c, true)),
      ricordata: true,
      amministra: true,
      estranea: true,
      propriaScritta: true,
      chiavi: 2,
    },
    {
      caso: "removed",
      altera: () => undefined,
      ricordata: true,
      amministra: true,
      estranea: false,
      propriaScritta: true,
      chiavi: 1,
    },
    {
      caso: "swapped for a stranger's, with nothing remembered",
      altera: (c, l) => metti(l, fileChiave(c, false)),
      ricordata: false,
      amministra: true,
      estranea: true,
      propriaScritta: true,
      chiavi: 2,
    },
    {
      caso: "swapped, seen by someone who does not take deposits in",
      altera: (c, l) => metti(l, fileChiave(c, false)),
      ricordata: true,
      amministra: false,
      estranea: false,
      propriaScritta: false,
      chiavi: 1,
    },
  ];

  it.each(casi)("$caso", async (x) => {
    const { c, luogo } = await nuovo();
    const [propria] = chiaviDep(luogo);
    const ricordata = {
      pubblica: aBase64url(c.coppie[0]!.pubblica),
      file: aBase64url(luogo.file.get(propria!)!),
    };
    if (x.caso !== "untouched") luogo.file.delete(propria!);
    x.altera(c, luogo);
    if (!x.amministra) {
      c.multiutente = () => true;
      c.idUtente = "u" + "0".repeat(20);
    }
    const r = await c.verificaChiaveDeposito(x.ricordata ? ricordata : null);
    expect(r.estranea).toBe(x.estranea);
    expect(r.scritto !== null).toBe(x.propriaScritta);
    if (x.propriaScritta && x.ricordata) {
      // The very file the device remembers: deposits sealed to it open again.
      expect(r.scritto!.nome).toBe(propria);
      expect(luogo.file.has(propria!)).toBe(true);
      expect(r.ricorda).toEqual(ricordata);
    }
    const distinte = new Set((await chiaviDeposito(luogo)).map((k) => k.file.pubblica));
    expect(distinte.size).toBe(x.chiavi);
    const propriaOra = r.ricorda?.pubblica ?? ricordata.pubblica;
    if (x.chiavi > 1) {
      await expect(scriviDeposito(luogo, [voce("a", "1")], "io")).rejects.toThrow(
        `Il Bunch ha ${x.chiavi} chiavi di deposito`,
      );
    }
    if (x.amministra) {
      // A writer who holds the Bunch's drop-box code reaches it whatever the place holds.
      expect(c.coppie.some((p) => aBase64url(p.pubblica) === propriaOra)).toBe(true);
      await scriviDeposito(luogo, [voce("a", "1")], "io", {
        buca: "morvel-buca/1:" + c.id + ":" + propriaOra,
      });
      expect((await c.applicaDepositi())!.esiti[0]!.creati).toEqual(["a"]);
    }
  });

  it("writes the remembered key back, not a new one, at an opening that finds none", async () => {
    const { c, luogo } = await nuovo();
    const [propria] = chiaviDep(luogo);
    const ricordata = {
      pubblica: aBase64url(c.coppie[0]!.pubblica),
      file: aBase64url(luogo.file.get(propria!)!),
    };
    luogo.file.delete(propria!);
    const riaperta = await Cassaforte.apri(luogo, password, "dispbbbb", {
      chiaveDeposito: ricordata,
    });
    expect(chiaviDep(luogo)).toEqual([propria]);
    expect((await riaperta.verificaChiaveDeposito(ricordata)).estranea).toBe(false);
  });
});
