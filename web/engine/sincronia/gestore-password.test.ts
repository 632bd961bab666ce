import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { ErroreCassaforte } from "../base";
import { Cassaforte, scriviDeposito } from "../cassaforte";
import { aBase64url, byteCasuali, sodioPronto, type Identita } from "../cripto";
import { leggiContenitore, type Operazione } from "../formato";
import { FileMemoria, FileReplica, LuogoMemoria } from "../luoghi";
import { ArchivioRegistro, Registro } from "../registro";
import { creaRichiesta } from "../utenti";
import { Gestore } from "./gestore";
import { TESTO_NON_PORTATE } from "./gestore-cancellazione";
import {
  TESTO_APRI_PRIMA,
  TESTO_RECUPERO_CARTELLA,
  TESTO_CAMBIO_APRI,
  TESTO_CAMBIO_DEPOSITI,
  TESTO_CAMBIO_MULTIUTENTE,
  TESTO_CAMBIO_NESSUNA,
  TESTO_CAMBIO_UGUALE,
  TESTO_RISCRITTURA_CAMBIATO,
  testoCambioIlleggibili,
  testoCambioNonAllineate,
} from "./gestore-password";
import {
  FabbricaDiProva,
  KDF_PROVA,
  Mondo,
  PASSWORD_PROVA,
  blocchiDi,
  bunchCondiviso,
  loginDiProva,
  type Dispositivo,
} from "./mondo-di-prova";

beforeAll(() => sodioPronto());
afterEach(() => {
  vi.restoreAllMocks();
});

const NUOVA = "quercia-lanterna-fiume-1987";

async function dispositivo(mondo: Mondo, nome: string): Promise<Dispositivo> {
  const archivio = new ArchivioRegistro({
    indexedDB: new IDBFactory(),
    canale: null,
    blocchi: null,
  });
  const registro = await Registro.carica(archivio, byteCasuali);
  await registro.impostaNomeDispositivo(nome);
  return { nome, registro, gestore: new Gestore(registro, new FabbricaDiProva(mondo, nome)) };
}

async function mondoAperto(
  rifs: readonly string[] = ["r0", "r1"],
): Promise<{ mondo: Mondo; d: Dispositivo; id: string }> {
  const mondo = new Mondo();
  for (const r of rifs) mondo.file.set(r, new FileMemoria({ nome: r }));
  const d = await dispositivo(mondo, "pc");
  const id = await bunchCondiviso(mondo, [d], rifs);
  await d.gestore.apri(id, PASSWORD_PROVA);
  return { mondo, d, id };
}

async function salva(d: Dispositivo, codice: string): Promise<string> {
  const [t, c] = loginDiProva(codice);
  return d.gestore.salva(null, t, c);
}

const idNelFile = (mondo: Mondo, rif: string): string => {
  const b = leggiContenitore(mondo.file.get(rif)!.dati!).blocchi.find(
    (x) => x.nome === "morvel.json",
  )!;
  return (JSON.parse(new TextDecoder().decode(b.dati)) as { id: string }).id;
};

const copiaDi = (mondo: Mondo) =>
  new Map([...mondo.file].map(([rif, f]) => [rif, f.dati?.slice() ?? null]));

const codici = (c: Cassaforte) =>
  c
    .elenco()
    .map((v) => v.testata.codice)
    .sort();

/** The keys derived from the old password while the change runs, to see them wiped. */
function chiaviDellaVecchia(): { chiave: Uint8Array; identita: Identita }[] {
  const chiavi: { chiave: Uint8Array; identita: Identita }[] = [];
  const sblocca = Cassaforte.sbloccaCompleto.bind(Cassaforte);
  vi.spyOn(Cassaforte, "sbloccaCompleto").mockImplementation(async (t, p) => {
    const k = await sblocca(t, p);
    if (p === PASSWORD_PROVA) chiavi.push(k);
    return k;
  });
  return chiavi;
}

const azzerate = (chiavi: readonly { chiave: Uint8Array; identita: Identita }[]) =>
  chiavi.every(
    (k) => k.chiave.every((b) => b === 0) && k.identita.firma.privata.every((b) => b === 0),
  );

describe("changing the password", () => {
  it("carries the logins and favourites into a new Bunch over every file, without history", async () => {
    const { mondo, d, id } = await mondoAperto();
    const a = await salva(d, "alfa");
    await salva(d, "beta");
    const via = await salva(d, "gamma");
    const prima = d.gestore.aperta as Cassaforte;
    const t = prima.testataLogin(a)!;
    t.attr.descrizione.v = "Sito alfa cambiato";
    await d.gestore.salva(a, t, prima.corpo(a)!);
    await d.gestore.elimina(via);
    await d.gestore.preferenza("Sito beta", true);
    const passi: string[] = [];
    const chiavi = chiaviDellaVecchia();

    const r = await d.gestore.cambiaPassword(id, PASSWORD_PROVA, NUOVA, {
      kdf: KDF_PROVA,
      progresso: (p) => passi.push(p),
    });

    expect(r.idNuovo).not.toBe(id);
    expect(r).toMatchObject({ login: 2, eliminatiLasciati: 1 });
    expect(r.repliche.map((x) => x.esito)).toEqual(["sostituita", "sostituita"]);
    expect([idNelFile(mondo, "r0"), idNelFile(mondo, "r1")]).toEqual([r.idNuovo, r.idNuovo]);
    expect(passi).toContain("riscrivo");
    // The old password derived once, for its check and the tombstone's signature, then wiped.
    expect(chiavi).toHaveLength(1);
    expect(azzerate(chiavi)).toBe(true);
    const aperta = d.gestore.aperta!;
    expect(aperta.id).toBe(r.idNuovo);
    expect(codici(aperta)).toEqual(["alfa", "beta"]);
    expect(d.gestore.preferite()).toEqual(["Sito beta"]);
    for (const v of aperta.elenco()) expect(aperta.versioni(v.rec)).toHaveLength(1);
    const nuovoA = aperta.elenco().find((v) => v.testata.codice === "alfa")!;
    expect(nuovoA.testata.attr.descrizione.v).toBe("Sito alfa cambiato");
    // Both replicas joined the new Bunch and left the old deletion without a
    // tombstone; the old Bunch is recorded as the version the change replaced.
    expect(d.registro.voce(id)).toBeUndefined();
    expect(d.registro.cancellato(id)?.sostituitoDa).toBe(r.idNuovo);
    expect(
      d.registro
        .voce(r.idNuovo)!
        .copie.map((x) => x.rif)
        .sort(),
    ).toEqual(["r0", "r1"]);
    expect(d.registro.cancellato(id)).toMatchObject({ id });
    expect(d.registro.cancellato(id)!.restano).toBeUndefined();
    expect(d.registro.cancellato(id)!.lapidi).toBeUndefined();

    d.gestore.chiudi();
    await expect(d.gestore.apri(r.idNuovo, PASSWORD_PROVA)).rejects.toThrow("Password sbagliata.");
  });

  it("changes the password of a Bunch opened with its recovery code, no old password given", async () => {
    const { mondo, d, id } = await mondoAperto();
    await salva(d, "alfa");
    const { codice } = await d.gestore.creaRecupero(PASSWORD_PROVA, { kdf: KDF_PROVA });
    d.gestore.chiudi();
    await d.gestore.apri(id, "", null, { recupero: codice });
    const chiavi = chiaviDellaVecchia();

    const r = await d.gestore.cambiaPassword(id, "", NUOVA, { kdf: KDF_PROVA });

    expect(chiavi).toEqual([]);
    expect(r.repliche.map((x) => x.esito)).toEqual(["sostituita", "sostituita"]);
    expect(idNelFile(mondo, "r0")).toBe(r.idNuovo);
    d.gestore.chiudi();
    expect(codici(await d.gestore.apri(r.idNuovo, NUOVA))).toEqual(["alfa"]);
  });

  it("keeps in its file a login that another writer appended after the transcoding", async () => {
    const { mondo, d, id } = await mondoAperto();
    await salva(d, "alfa");
    const originale = d.gestore.trascodificaBunch.bind(d.gestore);
    vi.spyOn(d.gestore, "trascodificaBunch").mockImplementation(async (c, o) => {
      const risultato = await originale(c, o);
      // Another device writes into r1 alone, after the content was read.
      const altrove = new FileReplica(mondo.file.get("r1")!.vistaSenzaBlocco());
      const x = await Cassaforte.apri(altrove, PASSWORD_PROVA, "altro123");
      const [t, b] = loginDiProva("tardivo");
      await x.salva(null, t, b);
      x.chiudi();
      return risultato;
    });

    const prosegui = d.gestore.proseguiCancellazione.bind(d.gestore);
    let cancellazione: Promise<unknown> = Promise.resolve([]);
    vi.spyOn(d.gestore, "proseguiCancellazione").mockImplementation((x) => {
      cancellazione = prosegui(x);
      return cancellazione as ReturnType<typeof prosegui>;
    });

    const r = await d.gestore.cambiaPassword(id, PASSWORD_PROVA, NUOVA, { kdf: KDF_PROVA });

    expect(r.repliche).toEqual([
      { descrizione: "r0", esito: "sostituita" },
      { descrizione: "r1", esito: "lapide-in-attesa", errore: TESTO_RISCRITTURA_CAMBIATO },
    ]);
    // The old Bunch's deletion leaves that file alone: it has writes the new Bunch lacks.
    expect(await cancellazione).toEqual([
      { descrizione: "r1", esito: "a-mano", errore: TESTO_NON_PORTATE },
    ]);
    expect(d.registro.cancellato(id)!.restano).toBeUndefined();
    expect(d.registro.cancellato(id)!.lapidi).toBeUndefined();
    expect(idNelFile(mondo, "r0")).toBe(r.idNuovo);
    expect(idNelFile(mondo, "r1")).toBe(id);
    const vecchia = await Cassaforte.apri(
      new FileReplica(mondo.file.get("r1")!.vistaSenzaBlocco()),
      PASSWORD_PROVA,
      "altro123",
    );
    expect(codici(vecchia)).toEqual(["alfa", "tardivo"]);
    vecchia.chiudi();
  });

  it("puts everything back when no replica could be rewritten, and wipes the keys", async () => {
    const { mondo, d, id } = await mondoAperto();
    await salva(d, "alfa");
    let registroPrima: unknown;
    let filePrima = copiaDi(mondo);
    const originale = d.gestore.trascodificaBunch.bind(d.gestore);
    vi.spyOn(d.gestore, "trascodificaBunch").mockImplementation(async (c, o) => {
      const risultato = await originale(c, o);
      registroPrima = structuredClone(d.registro.voce(id));
      filePrima = copiaDi(mondo);
      mondo.tagli.add("pc|r0");
      mondo.tagli.add("pc|r1");
      return risultato;
    });
    const chiavi = chiaviDellaVecchia();

    await expect(
      d.gestore.cambiaPassword(id, PASSWORD_PROVA, NUOVA, { kdf: KDF_PROVA }),
    ).rejects.toThrow(TESTO_CAMBIO_NESSUNA);

    expect(d.registro.voce(id)).toEqual(registroPrima);
    expect(d.registro.cancellato(id)).toBeUndefined();
    expect(d.registro.cassaforti().map((v) => v.id)).toEqual([id]);
    expect(copiaDi(mondo)).toEqual(filePrima);
    expect(chiavi).toHaveLength(1);
    expect(azzerate(chiavi)).toBe(true);
  });

  it.each([
    {
      caso: "the same password",
      prepara: async () => PASSWORD_PROVA,
      errore: TESTO_CAMBIO_UGUALE,
    },
    {
      caso: "a wrong old password",
      prepara: async () => NUOVA,
      vecchia: "sbagliata-del-tutto-99",
      errore: "Password sbagliata.",
    },
    {
      caso: "a login that cannot be read",
      prepara: async (d: Dispositivo) => {
        const c = d.gestore.aperta as Cassaforte;
        const { rec } = await c.salva(null, ...loginDiProva("rotto"));
        const op = c.trovaOp(rec)!;
        const rotta: Operazione = {
          ...op,
          id: "AAAAAAAAAAAAAAAA",
          hlc: c.orologio.avanza(),
          base: op.id,
          testata: aBase64url(byteCasuali(60)),
        };
        await c.scriviOperazioni([rotta]);
        return NUOVA;
      },
      errore: testoCambioIlleggibili(1),
    },
    {
      caso: "a replica that is behind",
      prepara: async (d: Dispositivo, mondo: Mondo) => {
        mondo.tagli.add("pc|r1");
        return NUOVA;
      },
      errore: testoCambioNonAllineate(["r1"]),
    },
  ])("refuses $caso with nothing written", async ({ prepara, vecchia, errore }) => {
    const { mondo, d, id } = await mondoAperto();
    await salva(d, "alfa");
    const nuova = await prepara(d, mondo);
    await d.gestore.riallinea(id);
    const prima = copiaDi(mondo);
    const chiavi = chiaviDellaVecchia();

    const e = await d.gestore
      .cambiaPassword(id, vecchia ?? PASSWORD_PROVA, nuova, { kdf: KDF_PROVA })
      .catch((x: unknown) => x);

    expect(e).toBeInstanceOf(ErroreCassaforte);
    expect((e as Error).message).toBe(errore);
    expect(idNelFile(mondo, "r0")).toBe(id);
    expect(copiaDi(mondo)).toEqual(prima);
    expect(d.registro.cancellato(id)).toBeUndefined();
    expect(d.gestore.aperta?.id).toBe(id);
    expect(azzerate(chiavi)).toBe(true);
  });

  it("leaves a folder replica to the old Bunch's deletion", async () => {
    const mondo = new Mondo();
    mondo.file.set("r0", new FileMemoria({ nome: "r0" }));
    mondo.cartelle.set("c1", new LuogoMemoria("c1"));
    const d = await dispositivo(mondo, "pc");
    const id = await bunchCondiviso(mondo, [d], ["r0", "c1"]);
    await d.gestore.apri(id, PASSWORD_PROVA);

    const r = await d.gestore.cambiaPassword(id, PASSWORD_PROVA, NUOVA, { kdf: KDF_PROVA });

    expect(r.repliche.map((x) => [x.descrizione, x.esito])).toEqual([
      ["r0", "sostituita"],
      ["c1", "lapide-in-attesa"],
    ]);
    expect(mondo.cartelle.get("c1")!.file.size).toBeGreaterThan(0);
  });
});

describe("the users a change of password keeps", () => {
  it.each([
    { caso: "a founder alone with users on, named", nome: "Marco", utenti: ["Marco"] },
    { caso: "users off", nome: null, utenti: [] },
  ])("$caso", async ({ nome, utenti }) => {
    const { mondo, d, id } = await mondoAperto();
    await salva(d, "alfa");
    if (nome !== null) await d.gestore.attivaUtenti(nome);

    const r = await d.gestore.cambiaPassword(id, PASSWORD_PROVA, NUOVA, { kdf: KDF_PROVA });

    // As the change leaves it open, and as a fresh reader of a file finds it.
    const letta = await Cassaforte.apri(
      new FileReplica(mondo.file.get("r1")!.vistaSenzaBlocco()),
      NUOVA,
      "lettore1",
    );
    for (const c of [d.gestore.aperta as Cassaforte, letta]) {
      expect(c.id).toBe(r.idNuovo);
      expect(c.utentiAttivi()).toBe(nome !== null);
      expect(c.multiutente()).toBe(false);
      expect(c.utenti().map((u) => u.nome)).toEqual(utenti);
      expect(codici(c)).toEqual(["alfa"]);
    }
    letta.chiudi();
  });
});

describe("what a change of password refuses before touching anything", () => {
  const voceDeposito = (codice: string, valore: string) => ({
    codice,
    attr: { descrizione: "Login " + codice },
    elementi: [{ etichetta: "password", valore }],
  });

  it.each([
    {
      caso: "a Bunch that is not open",
      prepara: async (d: Dispositivo) => {
        d.gestore.chiudi();
      },
      errore: TESTO_CAMBIO_APRI,
    },
    {
      caso: "another Bunch than the open one",
      prepara: async () => undefined,
      altro: true,
      errore: TESTO_CAMBIO_APRI,
    },
    {
      caso: "a Bunch with several users",
      prepara: async (d: Dispositivo) => {
        await d.gestore.attivaUtenti("Marco");
        const richiesta = await creaRichiesta("Anna", "Anna-ha-una-password-sua-77", KDF_PROVA);
        await d.gestore.approva(richiesta.codice, richiesta.impronta, {
          invita: false,
          amministra: false,
        });
      },
      errore: TESTO_CAMBIO_MULTIUTENTE,
    },
    {
      caso: "a deposit waiting for confirmation",
      prepara: async (d: Dispositivo, mondo: Mondo) => {
        await salva(d, "uno");
        await d.gestore.riallinea(d.gestore.aperta!.id);
        // Dropped into the other replica: it would change a login that exists.
        const r1 = new FileReplica(mondo.file.get("r1")!.vistaSenzaBlocco());
        await scriviDeposito(r1, [voceDeposito("uno", "nuova")], "ufficio");
      },
      errore: TESTO_CAMBIO_DEPOSITI,
      conDeposito: true,
    },
  ])("$caso", async ({ prepara, altro, errore, conDeposito }) => {
    const { mondo, d, id } = await mondoAperto();
    await salva(d, "alfa");
    await prepara(d, mondo);
    await d.gestore.attendiDiffusioni();
    const prima = copiaDi(mondo);
    const aperta = d.gestore.aperta;

    const e = await d.gestore
      .cambiaPassword(altro ? "altro-bunch" : id, PASSWORD_PROVA, NUOVA, { kdf: KDF_PROVA })
      .catch((x: unknown) => x);

    expect(e).toBeInstanceOf(ErroreCassaforte);
    expect((e as Error).message).toBe(errore);
    expect(d.registro.cancellato(id)).toBeUndefined();
    expect(d.gestore.aperta).toBe(aperta);
    // The deposit's refusal comes after the sync that found it, which only
    // copied blocks of the old Bunch; otherwise nothing was written at all.
    if (conDeposito) {
      expect(idNelFile(mondo, "r0")).toBe(id);
      expect(idNelFile(mondo, "r1")).toBe(id);
    } else {
      expect(copiaDi(mondo)).toEqual(prima);
    }
  });
});

describe("a replica the change does not rewrite", () => {
  /** The logins of the old Bunch in one file, read with the old password. */
  async function vecchiInFile(mondo: Mondo, rif: string): Promise<string[]> {
    const x = await Cassaforte.apri(
      new FileReplica(mondo.file.get(rif)!.vistaSenzaBlocco()),
      PASSWORD_PROVA,
      "lettore1",
    );
    try {
      return codici(x);
    } finally {
      x.chiudi();
    }
  }

  /** Another device that reaches only `rif` saves a login into it. */
  async function salvaAltrove(mondo: Mondo, rif: string, codice: string): Promise<void> {
    const x = await Cassaforte.apri(
      new FileReplica(mondo.file.get(rif)!.vistaSenzaBlocco()),
      PASSWORD_PROVA,
      "telefono",
    );
    await x.salva(null, ...loginDiProva(codice));
    x.chiudi();
  }

  it.each([
    {
      caso: "a dead replica holding another device's login: carried into the new Bunch",
      morta: true,
      loginPrima: true,
      fuoriDuranteIlCambio: false,
      loginDopo: false,
      nelNuovo: ["alfa", "tardivo"],
      esito: "lapide",
    },
    {
      caso: "a dissociated replica with nothing new: the old version's tombstone",
      morta: false,
      loginPrima: false,
      fuoriDuranteIlCambio: false,
      loginDopo: false,
      nelNuovo: ["alfa"],
      esito: "lapide",
    },
    {
      caso: "a dead replica out of reach that gets a login before it is back: left as it is",
      morta: true,
      loginPrima: false,
      fuoriDuranteIlCambio: true,
      loginDopo: true,
      nelNuovo: ["alfa"],
      esito: "a-mano",
    },
    {
      caso: "a dead replica out of reach, back with nothing new: the tombstone",
      morta: true,
      loginPrima: false,
      fuoriDuranteIlCambio: true,
      loginDopo: false,
      nelNuovo: ["alfa"],
      esito: "lapide",
    },
  ])("$caso", async (caso) => {
    const { mondo, d, id } = await mondoAperto(["r0", "r1", "r2"]);
    await salva(d, "alfa");
    await d.gestore.riallinea(id);
    const r2 = d.registro.voce(id)!.copie.find((c) => c.rif === "r2")!;
    if (caso.morta) await d.gestore.dichiaraMorta(r2.idGlobale!, true);
    else await d.gestore.dissocia(id, r2.id);
    if (caso.loginPrima) await salvaAltrove(mondo, "r2", "tardivo");
    if (caso.fuoriDuranteIlCambio) mondo.tagli.add("pc|r2");

    const r = await d.gestore.cambiaPassword(id, PASSWORD_PROVA, NUOVA, { kdf: KDF_PROVA });

    expect(codici(d.gestore.aperta as Cassaforte)).toEqual(caso.nelNuovo);
    const dopoIlCambio = r.repliche.find((x) => x.descrizione === "r2");
    if (caso.fuoriDuranteIlCambio) {
      expect(dopoIlCambio?.esito).toBe("lapide-in-attesa");
      d.gestore.fermaRiprova();
      if (caso.loginDopo) await salvaAltrove(mondo, "r2", "tardivo");
      mondo.tagli.clear();
      const [ripresa] = await d.gestore.proseguiCancellazione(id);
      expect(ripresa?.esito).toBe(caso.esito);
      if (caso.esito === "a-mano") expect(ripresa?.errore).toBe(TESTO_NON_PORTATE);
    } else {
      expect(dopoIlCambio?.esito).toBe(caso.esito);
    }
    if (caso.esito === "lapide") {
      expect(
        (await new FileReplica(mondo.file.get("r2")!.vistaSenzaBlocco()).lapide(true))?.bunch,
      ).toBe(id);
    } else {
      // Nothing lost: the file keeps the old Bunch, and the login only it has.
      expect(await vecchiInFile(mondo, "r2")).toEqual(["alfa", "tardivo"]);
    }
    expect(d.registro.cancellatiConLavoro()).toEqual([]);
    d.gestore.fermaRiprova();
  });
});

describe("how a change of password ends", () => {
  /** The logins a fresh reader of one replica file finds under the new password. */
  async function nelFile(mondo: Mondo, rif: string): Promise<string[]> {
    const luogo = new FileReplica(mondo.file.get(rif)!.vistaSenzaBlocco());
    const x = await Cassaforte.apri(luogo, NUOVA, "lettore1");
    try {
      return codici(x);
    } finally {
      x.chiudi();
    }
  }

  /** What an action leaves to be seen: the open Bunch, each file, each replica's state. */
  async function visto(mondo: Mondo, d: Dispositivo, id: string) {
    await d.gestore.riallinea(id);
    return {
      aperta: codici(d.gestore.aperta as Cassaforte),
      r0: await nelFile(mondo, "r0"),
      r1: await nelFile(mondo, "r1"),
      repliche: d.registro.copieAttive(id).map((x) => [x.rif, x.ultimoEsito, x.daAllineare]),
    };
  }

  it.each([
    {
      azione: "a save",
      fai: async (d: Dispositivo) => {
        await salva(d, "delta");
      },
    },
    {
      azione: "a sync bringing another device's login",
      fai: async (d: Dispositivo, mondo: Mondo, id: string) => {
        const altrove = new FileReplica(mondo.file.get("r1")!.vistaSenzaBlocco());
        const x = await Cassaforte.apri(altrove, NUOVA, "altro123");
        await x.salva(null, ...loginDiProva("esterno"));
        x.chiudi();
        await d.gestore.riallinea(id);
      },
    },
    {
      azione: "a lock and unlock",
      fai: async (d: Dispositivo, _mondo: Mondo, id: string) => {
        d.gestore.chiudi();
        await d.gestore.apri(id, NUOVA);
      },
    },
  ])("answers $azione as a freshly opened one does", async ({ fai }) => {
    const esiti: unknown[] = [];
    for (const riaperta of [false, true]) {
      const { mondo, d, id } = await mondoAperto();
      await salva(d, "alfa");
      const r = await d.gestore.cambiaPassword(id, PASSWORD_PROVA, NUOVA, { kdf: KDF_PROVA });
      if (riaperta) {
        d.gestore.chiudi();
        await d.gestore.apri(r.idNuovo, NUOVA);
      }
      await fai(d, mondo, r.idNuovo);
      esiti.push(await visto(mondo, d, r.idNuovo));
    }
    expect(esiti[0]).toEqual(esiti[1]);
    expect(esiti[0]).toMatchObject({ r0: (esiti[0] as { aperta: string[] }).aperta });
  });

  it("is the test opening itself, on the first file rewritten: the new password derived once", async () => {
    const { mondo, d, id } = await mondoAperto();
    await salva(d, "alfa");
    const sblocca = Cassaforte.sbloccaCompleto.bind(Cassaforte);
    let nuove = 0;
    vi.spyOn(Cassaforte, "sbloccaCompleto").mockImplementation(async (t, p) => {
      if (p === NUOVA) nuove++;
      return sblocca(t, p);
    });

    const r = await d.gestore.cambiaPassword(id, PASSWORD_PROVA, NUOVA, { kdf: KDF_PROVA });

    expect(nuove).toBe(1);
    const aperta = d.gestore.aperta!;
    expect(aperta.id).toBe(r.idNuovo);
    const [prima] = d.registro.copieAttive(r.idNuovo);
    expect(prima?.rif).toBe("r0");
    expect(aperta.luogo).toBe(await d.gestore.luogoDi(prima!));
    // Its next save goes into that file, which a fresh reader then opens whole.
    await salva(d, "dopo");
    expect(await nelFile(mondo, "r0")).toEqual(["alfa", "dopo"]);
  });

  it.each([
    {
      passo: "the transcoding",
      guasta: (d: Dispositivo) => {
        vi.spyOn(d.gestore, "trascodificaBunch").mockRejectedValue(new Error("guasto"));
      },
      errore: "guasto",
    },
    {
      passo: "the test opening",
      guasta: () => {
        const apri = Cassaforte.apri.bind(Cassaforte);
        vi.spyOn(Cassaforte, "apri").mockImplementation(async (l, p, x, o) => {
          if (p === NUOVA) throw new Error("guasto");
          return apri(l, p, x, o);
        });
      },
      errore: "guasto",
    },
    {
      passo: "the registry's deletion record",
      guasta: (d: Dispositivo) => {
        vi.spyOn(d.registro, "iniziaCancellazione").mockRejectedValue(new Error("guasto"));
      },
      errore: "guasto",
    },
    {
      passo: "every rewrite",
      guasta: (d: Dispositivo, mondo: Mondo) => {
        const originale = d.gestore.trascodificaBunch.bind(d.gestore);
        vi.spyOn(d.gestore, "trascodificaBunch").mockImplementation(async (c, o) => {
          const risultato = await originale(c, o);
          mondo.tagli.add("pc|r0");
          mondo.tagli.add("pc|r1");
          return risultato;
        });
      },
      errore: TESTO_CAMBIO_NESSUNA,
    },
  ])("a failure of $passo leaves the old Bunch as it was, and open", async (caso) => {
    const { mondo, d, id } = await mondoAperto();
    await salva(d, "alfa");
    await d.gestore.riallinea(id);
    const prima = d.gestore.aperta!;
    const file = copiaDi(mondo);
    // The change begins with a sync, which only stamps the replicas' last one.
    const voceSenzaOra = () =>
      JSON.parse(
        JSON.stringify(d.registro.voce(id), (k, v: unknown) =>
          k === "ultimoAllineamento" ? undefined : v,
        ),
      ) as unknown;
    const voce = voceSenzaOra();
    caso.guasta(d, mondo);
    const prove: Cassaforte[] = [];
    const apri = Cassaforte.apri.bind(Cassaforte);
    if (caso.passo !== "the test opening") {
      vi.spyOn(Cassaforte, "apri").mockImplementation(async (...a) => {
        const x = await apri(...a);
        prove.push(x);
        return x;
      });
    }

    await expect(
      d.gestore.cambiaPassword(id, PASSWORD_PROVA, NUOVA, { kdf: KDF_PROVA }),
    ).rejects.toThrow(caso.errore);

    expect(copiaDi(mondo)).toEqual(file);
    expect(voceSenzaOra()).toEqual(voce);
    expect(d.registro.cancellato(id)).toBeUndefined();
    expect(d.gestore.aperta).toBe(prima);
    expect(codici(prima as Cassaforte)).toEqual(["alfa"]);
    // The new Bunch's test opening, when there was one, is closed.
    for (const x of prove) expect(() => x.controllaAperta()).toThrow("Il Bunch è chiuso.");
  });
});

describe("a new recovery code", () => {
  it("is spread everywhere, and the old blocks leave the files that hold the new one", async () => {
    const mondo = new Mondo();
    mondo.file.set("r0", new FileMemoria({ nome: "r0" }));
    mondo.file.set("r1", new FileMemoria({ nome: "r1" }));
    mondo.cartelle.set("c2", new LuogoMemoria("c2"));
    const d = await dispositivo(mondo, "pc");
    const id = await bunchCondiviso(mondo, [d], ["r0", "r1", "c2"]);
    await d.gestore.apri(id, PASSWORD_PROVA);
    const primo = await d.gestore.creaRecupero(PASSWORD_PROVA, { kdf: KDF_PROVA });
    expect(primo).toMatchObject({ tolteDa: 0, restano: [] });
    const vecchi = [...(await blocchiDi(mondo, "r0")).keys()].filter((n) => n.startsWith("rec/"));
    expect(vecchi).toHaveLength(1);

    const secondo = await d.gestore.creaRecupero(PASSWORD_PROVA, { kdf: KDF_PROVA });

    expect(secondo.codice).not.toBe(primo.codice);
    expect(secondo.tolteDa).toBe(2);
    expect(secondo.restano).toEqual([`c2 ${TESTO_RECUPERO_CARTELLA}`]);
    for (const rif of ["r0", "r1", "c2"]) {
      const rec = [...(await blocchiDi(mondo, rif)).keys()].filter((n) => n.startsWith("rec/"));
      expect(rec).toHaveLength(rif === "c2" ? 2 : 1);
      expect(rec.includes(vecchi[0]!)).toBe(rif === "c2");
    }
    d.gestore.chiudi();
    const c = await d.gestore.apri(id, "", null, { recupero: secondo.codice });
    expect(c.id).toBe(id);
  });

  it("needs an open Bunch", async () => {
    const mondo = new Mondo();
    const d = await dispositivo(mondo, "pc");
    await expect(d.gestore.creaRecupero(PASSWORD_PROVA)).rejects.toThrow(TESTO_APRI_PRIMA);
  });
});
