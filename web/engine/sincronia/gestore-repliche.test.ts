import { beforeAll, describe, expect, it, vi } from "vitest";
import { Cassaforte } from "../cassaforte";
import { byteCasuali, improntaHex, sodioPronto } from "../cripto";
import { bloccoConIntestazione, type Blocco, type TestataBunch } from "../formato";
import { ErroreLuogo } from "../base";
import { FileMemoria, FileReplica, LuogoMemoria, type Luogo } from "../luoghi";
import {
  ArchivioMemoria,
  MAPPA_SORELLE,
  Registro,
  identitaReplica,
  sorelleDaMappa,
  type Copia,
  type InfoCopia,
} from "../registro";
import { RINNOVO_VISTA_MS } from "./gestore-ciclo-vita";
import {
  Gestore,
  TESTO_APRI_PER_CANCELLARE,
  TESTO_CANCELLA_IN_USO,
  TESTO_CARTELLA_VECCHIA,
  TESTO_COPIA_DELLA_IN_USO,
  TESTO_PRIMA_DI_CANCELLARE,
  TESTO_PRIMA_DI_DISSOCIARE,
  TESTO_REPLICA_NON_TROVATA,
  TESTO_SENZA_BUNCH,
  TESTO_UNICA_REPLICA,
  type ApritoreCassaforti,
} from "./gestore";
import {
  FabbricaDiProva,
  KDF_PROVA,
  Mondo,
  PASSWORD_PROVA,
  blocchiDi,
  loginDiProva,
  nuovoDispositivo,
  type Dispositivo,
} from "./mondo-di-prova";

beforeAll(() => sodioPronto());

const info = (rif: string) => ({ tipo: "memoria" as const, descrizione: rif, rif });

describe("creating a Bunch and adding places", () => {
  it("opens the Bunch it created without deriving the password again", async () => {
    let aperture = 0;
    const apritore: ApritoreCassaforti<Cassaforte> = {
      leggiTestata: (l) => Cassaforte.leggiTestata(l),
      crea: (l, d) => Cassaforte.crea(l, d),
      apri: (...a) => {
        aperture++;
        return Cassaforte.apri(...a);
      },
      apriConRecupero: (...a) => Cassaforte.apriConRecupero(...a),
    };
    const luoghi = new Map<string, LuogoMemoria>();
    const fabbrica = {
      apri: async (c: { rif?: unknown }) => luoghi.get(String(c.rif))!,
    };
    const registro = await Registro.carica(new ArchivioMemoria(), byteCasuali);
    const g = new Gestore(registro, fabbrica, { apritore });
    const a = new LuogoMemoria("a");
    luoghi.set("a", a);
    const voce = await g.crea(a, info("a"), "Casa", PASSWORD_PROVA, { kdf: KDF_PROVA });
    await g.attendiDiffusioni();
    expect(aperture).toBe(0);
    expect(g.aperta?.id).toBe(voce.id);
    expect(voce.copie.map((c) => c.rif)).toEqual(["a"]);

    // The same place again is a sister of a known Bunch; a dissociated one says so.
    const b = new LuogoMemoria("b");
    luoghi.set("b", b);
    await expect(g.aggiungiEsistente(b, info("b"))).rejects.toThrow(TESTO_SENZA_BUNCH);
    const copia = registro.voce(voce.id)!.copie[0]!;
    await registro.dissocia(voce.id, copia.id);
    const r = await g.aggiungiEsistente(a, info("a"));
    expect(r).toMatchObject({ sorella: true, esito: "dissociata" });
    g.chiudi();
  });
});

async function mondoDisco(
  rifs: readonly string[],
): Promise<{ mondo: Mondo; a: Dispositivo; b: Dispositivo; id: string; testata: TestataBunch }> {
  const mondo = new Mondo();
  for (const r of rifs) mondo.file.set(r, new FileMemoria({ nome: r }));
  const a = await nuovoDispositivo(mondo, "pc");
  const b = await nuovoDispositivo(mondo, "portatile");
  const luogo = await new FabbricaDiProva(mondo, "pc").apri({ rif: rifs[0] } as Copia);
  const c = await Cassaforte.crea(luogo, {
    etichetta: "P",
    password: PASSWORD_PROVA,
    dispositivo: a.registro.dispositivo,
    kdf: KDF_PROVA,
  });
  const testata = c.testata;
  c.chiudi();
  for (const r of rifs) await a.registro.aggiungiCopia(testata, disco(r, r !== rifs[0]));
  return { mondo, a, b, id: testata.id, testata };
}

const disco = (rif: string, daCreare = false): InfoCopia => ({
  tipo: "disco",
  descrizione: rif,
  rif,
  formato: "file",
  daCreare,
});

const bloccoAcc = (testo: string): Blocco => {
  const dati = new TextEncoder().encode(testo);
  return { nome: "acc/" + improntaHex(dati) + ".json", dati };
};

describe("blocks brought back from conflict copies", () => {
  it("writes the sound blocks the replica lacks, from a copy of the same replica only", async () => {
    const { mondo, a, id } = await mondoDisco(["/d/P.morvel", "/d/P (2).morvel"]);
    await a.gestore.apri(id, PASSWORD_PROVA);
    const g = a.gestore;
    // The cloud client's copy of the first file, and the second replica of the same
    // Bunch lying beside it under a similar name: only the first is a conflict copy.
    const copia = "/d/P (conflicted copy).morvel";
    mondo.file.set(
      copia,
      new FileMemoria({ nome: copia, dati: mondo.file.get("/d/P.morvel")!.dati! }),
    );
    mondo.vicine.set("/d/P.morvel", [copia, "/d/P (2).morvel"]);
    const vero = bloccoAcc('{"vero":1}');
    const piantato = { nome: bloccoAcc('{"x":1}').nome, dati: new TextEncoder().encode('{"x":2}') };
    const altrui = bloccoAcc('{"altra":1}');
    await new FileReplica(mondo.file.get(copia)!.vistaSenzaBlocco()).scriviMolti([vero]);
    // A frame planted under a real block's name over other bytes: no write of ours makes one.
    const conflitto = mondo.file.get(copia)!;
    const n = conflitto.dati!.length;
    expect(await conflitto.accoda!(n, bloccoConIntestazione(piantato), n)).toBe(true);
    await new FileReplica(mondo.file.get("/d/P (2).morvel")!.vistaSenzaBlocco()).scriviMolti([
      altrui,
    ]);
    const prima = new Uint8Array(mondo.file.get(copia)!.dati!);

    const riprendi = async () => {
      const { pronte } = await g.copieRaggiungibili(id);
      await g.riprendiConflitti(
        id,
        pronte.filter((p) => g.registro.copia(id, p.id)?.rif === "/d/P.morvel"),
      );
    };
    await riprendi();
    const dentro = await blocchiDi(mondo, "/d/P.morvel");
    expect(dentro.has(vero.nome)).toBe(true);
    expect(dentro.has(piantato.nome)).toBe(false);
    expect(dentro.has(altrui.nome)).toBe(false);
    expect(mondo.file.get(copia)!.dati).toEqual(prima);
    const idCopia = g.registro.voce(id)!.copie[0]!.id;
    expect(g.conflitti.get(id)).toEqual([{ idCopia, file: copia, ripresi: 1 }]);

    // Nothing new: the entry stays, with the count so far.
    await riprendi();
    expect(g.conflitti.get(id)).toEqual([{ idCopia, file: copia, ripresi: 1 }]);

    // No neighbours: no entries.
    mondo.vicine.clear();
    await riprendi();
    expect(g.conflitti.get(id)).toEqual([]);
    g.chiudi();
  });
});

describe("sightings in the sister map", () => {
  it("writes this device's sighting again only once it is more than 6 hours old", async () => {
    const { a, id } = await mondoDisco(["/d/P.morvel"]);
    const g = a.gestore;
    await g.apri(id, PASSWORD_PROVA);
    const vista = () => sorelleDaMappa(g.aperta!.mappa(MAPPA_SORELLE))[0]!.viste[0]!.quando;
    const prima = vista();
    const { pronte } = await g.copieRaggiungibili(id);
    const ora = vi.spyOn(Date, "now");
    try {
      ora.mockReturnValue(Date.parse(prima) + RINNOVO_VISTA_MS);
      await g.annotaViste(id, pronte);
      expect(vista()).toBe(prima);
      ora.mockReturnValue(Date.parse(prima) + RINNOVO_VISTA_MS + 1);
      await g.annotaViste(id, pronte);
      expect(Date.parse(vista())).toBe(Date.parse(prima) + RINNOVO_VISTA_MS + 1);
    } finally {
      ora.mockRestore();
    }
    g.chiudi();
  });
});

describe("linking the sisters other devices saw", () => {
  const casi: {
    caso: string;
    prepara: (
      m: Mondo,
      b: Dispositivo,
      scrivi: (v: Record<string, unknown>) => Promise<void>,
      s: string,
    ) => Promise<void>;
    collegate: string[];
    occasionale?: boolean;
  }[] = [
    {
      caso: "a place seen by two devices is linked once",
      prepara: (_m, _b, scrivi, s) =>
        scrivi({ ["v:" + s + "@altro"]: vista("/d/Q.morvel", "2030-01-01T00:00:00.000Z") }),
      collegate: ["/d/P.morvel", "/d/Q.morvel"],
    },
    {
      caso: "a newer sighting at a place already registered here stops the search",
      prepara: async (_m, b, scrivi, s) => {
        await b.registro.aggiungiCopia(testataDi(b), disco("/e/Vecchia.morvel"));
        await scrivi({
          ["v:" + s + "@altro"]: vista("/e/Vecchia.morvel", "2030-01-01T00:00:00.000Z"),
        });
      },
      collegate: ["/d/P.morvel", "/e/Vecchia.morvel"],
    },
    {
      caso: "an occasional sister stays occasional here",
      prepara: (_m, _b, scrivi, s) =>
        scrivi({
          ["c:" + s]: {
            t: new Date().toISOString(),
            tipo: "disco",
            descrizione: "Q",
            occasionale: true,
          },
        }),
      collegate: ["/d/P.morvel", "/d/Q.morvel"],
      occasionale: true,
    },
    {
      caso: "a place this device may only read is skipped",
      prepara: async (m) => {
        m.soloLettura.add("/d/Q.morvel");
      },
      collegate: ["/d/P.morvel"],
    },
    {
      caso: "relative paths and names that are no replica file are never tried",
      prepara: async (m, _b, scrivi, s) => {
        m.file.set("Q.morvel", m.file.get("/d/Q.morvel")!);
        m.file.set("/d/Q.txt", m.file.get("/d/Q.morvel")!);
        m.file.delete("/d/Q.morvel");
        await scrivi({
          ["v:" + s + "@pc"]: vista("Q.morvel", "2030-01-01T00:00:00.000Z"),
          ["v:" + s + "@altro"]: vista("/d/Q.txt", "2030-01-01T00:00:00.000Z"),
        });
      },
      collegate: ["/d/P.morvel"],
    },
  ];
  let testataB: TestataBunch;
  const testataDi = (_b: Dispositivo) => testataB;
  const vista = (rif: string, quando: string) => ({
    t: quando,
    quando,
    nomeDispositivo: "Altro",
    tipo: "disco",
    descrizione: rif,
    rif,
    formato: "file",
  });

  it.each(casi)("$caso", async ({ prepara, collegate, occasionale }) => {
    const { mondo, a, b, id, testata } = await mondoDisco(["/d/P.morvel", "/d/Q.morvel"]);
    testataB = testata;
    await a.gestore.apri(id, PASSWORD_PROVA);
    const sorella = a.registro.voce(id)!.copie[1]!.idGlobale!;
    await b.registro.aggiungiCopia(testata, disco("/d/P.morvel"));
    await prepara(mondo, b, (v) => a.gestore.scriviMappa(MAPPA_SORELLE, v), sorella);
    a.gestore.chiudi();

    await b.gestore.apri(id, PASSWORD_PROVA);
    const qui = b.registro.voce(id)!.copie;
    expect(qui.map((c) => c.rif).sort()).toEqual(collegate);
    const collegata = qui.find((c) => c.rif === "/d/Q.morvel");
    if (collegata !== undefined) {
      expect(collegata.idGlobale).toBe(sorella);
      expect(collegata.occasionale === true).toBe(occasionale === true);
    }
    b.gestore.chiudi();
  });
});

describe("deleting one replica of the open Bunch", () => {
  const RIF = ["/d/P.morvel", "/d/Q.morvel", "/d/R.morvel"];
  type Prova = { mondo: Mondo; a: Dispositivo; id: string; copia: (rif: string) => Copia };
  async function prova(rifs: readonly string[] = RIF): Promise<Prova> {
    const { mondo, a, id } = await mondoDisco(rifs);
    await a.gestore.apri(id, PASSWORD_PROVA);
    const copia = (rif: string) => a.registro.voce(id)!.copie.find((c) => c.rif === rif)!;
    return { mondo, a, id, copia };
  }

  // Each case prepares the Bunch and names the replica to delete; all but
  // the last are refused before any synchronisation, so the screens can ask
  // before the slow confirmation.
  const casi: {
    caso: string;
    rifs?: string[];
    scegli: (p: Prova) => Promise<string> | string;
    testo: string;
    dopoSincronia?: true;
  }[] = [
    {
      caso: "another Bunch than the open one",
      scegli: ({ a, copia }) => {
        a.gestore.chiudi();
        return copia("/d/Q.morvel").id;
      },
      testo: TESTO_APRI_PER_CANCELLARE,
    },
    { caso: "an unknown replica", scegli: () => "nessuna", testo: TESTO_REPLICA_NON_TROVATA },
    {
      caso: "the replica in use",
      scegli: ({ copia }) => copia("/d/P.morvel").id,
      testo: TESTO_CANCELLA_IN_USO,
    },
    {
      caso: "a folder replica",
      scegli: async ({ mondo, a }) => {
        mondo.cartelle.set("/d/Cartella", new LuogoMemoria("c"));
        const r = await a.registro.aggiungiCopia(a.gestore.aperta!.testata, {
          tipo: "disco",
          descrizione: "Cartella",
          rif: "/d/Cartella",
        });
        return r.copia.id;
      },
      testo: TESTO_CARTELLA_VECCHIA,
    },
    {
      caso: "a hand copy of the replica in use, which carries its identity",
      scegli: async ({ a, id, copia }) => {
        const q = copia("/d/Q.morvel");
        await a.registro.impostaIdentita(id, q.id, copia("/d/P.morvel").idGlobale!);
        return q.id;
      },
      testo: TESTO_COPIA_DELLA_IN_USO,
    },
    {
      caso: "the only live replica besides the one in use",
      rifs: ["/d/P.morvel", "/d/Q.morvel"],
      scegli: ({ copia }) => copia("/d/Q.morvel").id,
      testo: TESTO_UNICA_REPLICA,
    },
    {
      caso: "the only replica in use besides a dead one",
      scegli: async ({ a, copia }) => {
        await a.gestore.dichiaraMorta(copia("/d/R.morvel").idGlobale!, true);
        return copia("/d/Q.morvel").id;
      },
      testo: TESTO_UNICA_REPLICA,
    },
    {
      caso: "a replica another device sees the Bunch through alone",
      scegli: async ({ a, copia }) => {
        const q = copia("/d/Q.morvel");
        const ora = new Date().toISOString();
        await a.gestore.scriviMappa(MAPPA_SORELLE, {
          ["v:" + q.idGlobale! + "@tel1"]: {
            t: ora,
            quando: ora,
            nomeDispositivo: "Telefono",
          },
          ["v:" + q.idGlobale! + "@tab1"]: {
            t: ora,
            quando: ora,
            nomeDispositivo: "Tablet",
          },
          ["v:" + copia("/d/R.morvel").idGlobale! + "@tab1"]: { t: ora, quando: ora },
        });
        return q.id;
      },
      testo:
        "«Telefono» usa soltanto questa replica: collegalo prima a un'altra, altrimenti resta senza dati.",
    },
    {
      caso: "a replica that cannot be brought in line",
      scegli: ({ mondo, copia }) => {
        mondo.tagli.add("pc|/d/Q.morvel");
        return copia("/d/Q.morvel").id;
      },
      testo: TESTO_PRIMA_DI_CANCELLARE,
      dopoSincronia: true,
    },
  ];

  it.each(casi)("refuses $caso", async ({ rifs, scegli, testo, dopoSincronia }) => {
    const p = await prova(rifs);
    const idCopia = await scegli(p);
    const prima = p.a.registro.voce(p.id)!.copie.length;
    expect(p.a.gestore.rifiutoCancellaReplica(p.id, idCopia)).toBe(dopoSincronia ? null : testo);
    const riallinea = vi.spyOn(p.a.gestore, "riallinea");
    await expect(p.a.gestore.cancellaReplica(p.id, idCopia)).rejects.toThrow(testo);
    expect(riallinea).toHaveBeenCalledTimes(dopoSincronia ? 1 : 0);
    expect(p.a.registro.voce(p.id)!.copie.length).toBeGreaterThanOrEqual(prima);
    for (const r of rifs ?? RIF) expect(p.mondo.file.get(r)!.dati).not.toBeNull();
    p.a.gestore.chiudi();
  });

  it("declares the replica dead for every device, then deletes its file and record", async () => {
    const { mondo, a, id, copia } = await prova();
    const q = copia("/d/Q.morvel");
    expect(await a.gestore.cancellaReplica(id, q.id)).toEqual({
      descrizione: "/d/Q.morvel",
      esito: "cancellata",
    });
    expect(mondo.file.get("/d/Q.morvel")!.dati).toBeNull();
    expect(a.registro.copia(id, q.id)).toBeUndefined();
    expect(a.gestore.sorelle().find((s) => s.id === q.idGlobale)?.morta).toBeDefined();
    // The death reached the replicas that stay.
    const { pronte } = await a.gestore.copieRaggiungibili(id);
    expect(pronte).toHaveLength(2);
    a.gestore.chiudi();
  });
});

describe("dissociating the replica in use", () => {
  it("moves the Bunch to another replica in line first, and refuses when there is none", async () => {
    const { mondo, a, id } = await mondoDisco(["/d/P.morvel", "/d/Q.morvel"]);
    const g = a.gestore;
    await g.apri(id, PASSWORD_PROVA);
    const [p, q] = a.registro.voce(id)!.copie;
    mondo.tagli.add("pc|/d/Q.morvel");
    await expect(g.dissocia(id, p!.id)).rejects.toThrow(TESTO_PRIMA_DI_DISSOCIARE);
    expect(a.registro.copia(id, p!.id)!.dissociata).toBe(false);
    expect(g.copiaAttuale!.id).toBe(p!.id);

    mondo.tagli.clear();
    await g.dissocia(id, p!.id);
    expect(a.registro.copia(id, p!.id)!.dissociata).toBe(true);
    expect(g.copiaAttuale!.id).toBe(q!.id);
    expect(g.aperta!.luogo.descrizione()).toBe("/d/Q.morvel");
    g.chiudi();
  });
});

describe("sisters, conversions and marks", () => {
  it("creates a sister in an empty place, registers one holding the Bunch, refuses another Bunch", async () => {
    const { mondo, a, id } = await mondoDisco(["/d/P.morvel"]);
    const g = a.gestore;
    await g.apri(id, PASSWORD_PROVA);
    const fabbrica = new FabbricaDiProva(mondo, "pc");
    const nuovo = async (rif: string) => {
      mondo.file.set(rif, new FileMemoria({ nome: rif }));
      return fabbrica.apri({ rif } as Copia);
    };

    const altro = await nuovo("/e/Altro.morvel");
    (
      await Cassaforte.crea(altro, {
        etichetta: "A",
        password: PASSWORD_PROVA,
        dispositivo: "altro123",
        kdf: KDF_PROVA,
      })
    ).chiudi();
    await expect(g.creaSorella(id, altro, disco("/e/Altro.morvel"))).rejects.toThrow(
      "In questo luogo c'è già un altro Bunch.",
    );

    const passi: string[] = [];
    const r = await g.creaSorella(id, await nuovo("/e/S.morvel"), disco("/e/S.morvel"), (p) =>
      passi.push(p),
    );
    expect(r!.completo).toBe(true);
    expect(passi).toContain("fine");
    expect([...(await blocchiDi(mondo, "/e/S.morvel")).keys()].sort()).toEqual(
      [...(await blocchiDi(mondo, "/d/P.morvel")).keys()].sort(),
    );

    // The same Bunch reached through a place not yet registered: no creation.
    mondo.file.set("/f/S.morvel", mondo.file.get("/e/S.morvel")!);
    await g.creaSorella(
      id,
      await fabbrica.apri({ rif: "/f/S.morvel" } as Copia),
      disco("/f/S.morvel"),
    );
    expect(
      a.registro.voce(id)!.copie.find((c) => c.rif === "/f/S.morvel")!.daCreare,
    ).toBeUndefined();
    g.chiudi();
  });

  it("dissociates a folder converted to a file only once the file is in line", async () => {
    const { mondo, a, id } = await mondoDisco(["/d/P.morvel"]);
    const g = a.gestore;
    await g.apri(id, PASSWORD_PROVA);
    const fabbrica = new FabbricaDiProva(mondo, "pc");
    mondo.cartelle.set("/d/C", new LuogoMemoria("C"));
    await g.creaSorella(id, await fabbrica.apri({ rif: "/d/C" } as Copia), {
      tipo: "disco",
      descrizione: "C",
      rif: "/d/C",
    });
    const cartella = a.registro.voce(id)!.copie.find((c) => c.rif === "/d/C")!;
    await expect(
      g.convertiInFile(id, cartella.id, new LuogoMemoria("x"), {
        ...disco("x"),
        formato: undefined,
      }),
    ).rejects.toThrow("Il luogo scelto non è un file.");

    for (const [rif, taglia, dissociata] of [
      ["/d/F.morvel", true, false],
      ["/d/G.morvel", false, true],
    ] as const) {
      mondo.file.set(rif, new FileMemoria({ nome: rif }));
      const vero = await fabbrica.apri({ rif } as Copia);
      // A file that reads but takes no write never ends in line.
      const luogo: Luogo = taglia
        ? {
            tipo: vero.tipo,
            descrizione: () => vero.descrizione(),
            elenca: (sotto) => vero.elenca(sotto),
            leggi: (percorso) => vero.leggi(percorso),
            scriviSeNonEsiste: () => Promise.reject(new ErroreLuogo("Disco pieno.")),
          }
        : vero;
      const r = await g.convertiInFile(id, cartella.id, luogo, disco(rif));
      expect(r.dissociata).toBe(dissociata);
      expect(a.registro.copia(id, cartella.id)!.dissociata).toBe(dissociata);
    }
    g.chiudi();
  });

  it("marks a replica occasional here and in its card, keeping the card's other members", async () => {
    const { a, id } = await mondoDisco(["/d/P.morvel", "/d/Q.morvel"]);
    const g = a.gestore;
    await g.apri(id, PASSWORD_PROVA);
    const q = a.registro.voce(id)!.copie[1]!;
    const scheda = () => g.aperta!.mappa(MAPPA_SORELLE).get("c:" + q.idGlobale!)!;
    await g.dichiaraMorta(q.idGlobale!, true);
    await g.dichiaraMorta(q.idGlobale!, false);
    const prima = scheda();
    await g.impostaOccasionale(id, q.id, true);
    expect(a.registro.copia(id, q.id)!.occasionale).toBe(true);
    expect(scheda()).toEqual({
      ...prima,
      tipo: "disco",
      descrizione: "/d/Q.morvel",
      occasionale: true,
      t: expect.any(String) as string,
    });
    expect(scheda().morta).toBe("");
    await g.impostaOccasionale(id, q.id, false);
    expect([a.registro.copia(id, q.id)!.occasionale, scheda().occasionale]).toEqual([false, false]);
    g.chiudi();
  });

  it("associating a replica again brings it in line at once", async () => {
    const { mondo, a, id } = await mondoDisco(["/d/P.morvel", "/d/Q.morvel"]);
    const g = a.gestore;
    await g.apri(id, PASSWORD_PROVA);
    const q = a.registro.voce(id)!.copie[1]!;
    await a.registro.dissocia(id, q.id);
    await g.salva(null, ...loginDiProva("dopo"));
    await g.attendiDiffusioni();
    const mancano = () =>
      Promise.all([blocchiDi(mondo, "/d/P.morvel"), blocchiDi(mondo, "/d/Q.morvel")]).then(
        ([p, qq]) => [...p.keys()].filter((k) => !qq.has(k)),
      );
    expect((await mancano()).length).toBeGreaterThan(0);
    const r = await g.riassocia(id, q.id);
    expect(r?.completo).toBe(true);
    expect(await mancano()).toEqual([]);
    expect(a.registro.copia(id, q.id)).toMatchObject({ ultimoEsito: "allineata" });
    expect(a.registro.copia(id, q.id)!.dissociata).toBeFalsy();
    g.chiudi();
  });

  it.each([
    ["a Bunch known here: brought in line before the answer", "pc", true],
    ["a Bunch not known here: registered, not synchronised", "portatile", false],
  ])("adding an existing replica of %s", async (_caso, dispositivo, sorella) => {
    const { mondo, a, b, id } = await mondoDisco(["/d/P.morvel"]);
    // A second file of the Bunch, made on the first device.
    await a.gestore.apri(id, PASSWORD_PROVA);
    mondo.file.set("/e/P.morvel", new FileMemoria({ nome: "/e/P.morvel" }));
    const fabbrica = new FabbricaDiProva(mondo, "pc");
    await a.gestore.creaSorella(
      id,
      await fabbrica.apri({ rif: "/e/P.morvel" } as Copia),
      disco("/e/P.morvel"),
    );
    a.gestore.chiudi();
    await a.registro.rimuoviCopia(id, a.registro.voce(id)!.copie[1]!.id);
    const chi = dispositivo === "pc" ? a : b;
    const byte = () => mondo.file.get("/e/P.morvel")!.dati!.slice();
    const prima = byte();
    const r = await chi.gestore.aggiungiEsistente(
      await new FabbricaDiProva(mondo, dispositivo).apri({ rif: "/e/P.morvel" } as Copia),
      disco("/e/P.morvel"),
    );
    expect(r.sorella).toBe(sorella);
    const copia = chi.registro.voce(id)!.copie.find((c) => c.rif === "/e/P.morvel")!;
    expect(copia.ultimoEsito === "allineata").toBe(sorella);
    if (!sorella) expect(byte()).toEqual(prima);
  });

  it("refuses the replica in use as dead, and synchronises a dead replica brought back", async () => {
    const { a, id } = await mondoDisco(["/d/P.morvel", "/d/Q.morvel"]);
    const g = a.gestore;
    await g.apri(id, PASSWORD_PROVA);
    const [p, q] = a.registro.voce(id)!.copie;
    await expect(g.dichiaraMorta(p!.idGlobale!, true)).rejects.toThrow(
      "È la replica in uso: non può essere morta.",
    );
    await g.dichiaraMorta(q!.idGlobale!, true);
    expect(a.registro.copieAttive(id).map((c) => c.id)).toEqual([p!.id]);
    await g.salva(null, ...loginDiProva("x"));
    await g.dichiaraMorta(q!.idGlobale!, false);
    expect(a.registro.copia(id, q!.id)).toMatchObject({ morta: false, ultimoEsito: "allineata" });
    g.chiudi();
    await expect(g.dichiaraMorta(q!.idGlobale!, true)).rejects.toThrow(
      "Apri il Bunch per dichiarare morta una replica.",
    );
  });

  it("gives a copied file a new identity, and removes records without touching places", async () => {
    const { mondo, a, id } = await mondoDisco(["/d/P.morvel", "/d/Q.morvel"]);
    const g = a.gestore;
    await g.apri(id, PASSWORD_PROVA);
    const [p, q] = a.registro.voce(id)!.copie;
    const nuova = await g.nuovaIdentita(id, q!.id);
    expect(nuova).not.toBe(q!.idGlobale);
    expect(a.registro.copia(id, q!.id)!.idGlobale).toBe(nuova);
    const luogo = await new FabbricaDiProva(mondo, "pc").apri(q!);
    expect(await identitaReplica(luogo, id, false, byteCasuali)).toBe(nuova);

    await expect(g.rimuovi(id, p!.id)).rejects.toThrow(
      "Non puoi togliere dall'elenco la replica in uso: chiudi prima il Bunch.",
    );
    const bytes = new Uint8Array(mondo.file.get("/d/Q.morvel")!.dati!);
    await g.rimuovi(id, q!.id);
    expect(a.registro.copia(id, q!.id)).toBeUndefined();
    expect(mondo.file.get("/d/Q.morvel")!.dati).toEqual(bytes);
    g.chiudi();
  });
});
