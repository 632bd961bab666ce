import { describe, expect, it, vi } from "vitest";
import { IDBDatabase, IDBFactory } from "fake-indexeddb";
import { randomBytes } from "node:crypto";
import {
  ArchivioMemoria,
  ArchivioRegistro,
  type GestoreBlocchi,
  type OpzioniArchivio,
} from "./archivio-registro";
import type { DatiRegistro, InfoCopia, TestataRicordata } from "./dati-registro";
import { Registro } from "./registro";

const casuali = (n: number) => new Uint8Array(randomBytes(n));

function testata(id: string, etichetta = "Personale"): TestataRicordata {
  return { formato: "morvel/1", id, etichetta, chiave: "k-" + id };
}

function disco(rif: string, extra: Partial<InfoCopia> = {}): InfoCopia {
  return { tipo: "disco", descrizione: rif, rif, formato: "file", ...extra };
}

// Named locks shared by the pages of one fake browser, granted in order.
function blocchiCondivisi(): GestoreBlocchi {
  const code = new Map<string, Promise<unknown>>();
  return {
    request<T>(nome: string, fn: () => Promise<T>): Promise<T> {
      const prima = code.get(nome) ?? Promise.resolve();
      const lavoro = prima.then(fn);
      code.set(
        nome,
        lavoro.catch(() => undefined),
      );
      return lavoro;
    },
  };
}

function archivi(db: IDBFactory, conBlocchi: boolean): [ArchivioRegistro, ArchivioRegistro] {
  const blocchi = conBlocchi ? blocchiCondivisi() : null;
  const opzioni: OpzioniArchivio = { indexedDB: db, blocchi, canale: null };
  return [new ArchivioRegistro(opzioni), new ArchivioRegistro(opzioni)];
}

describe("starting the registry", () => {
  it("a fresh start answers a new device id with no Bunches, already stored", async () => {
    const db = new IDBFactory();
    const r = await Registro.carica(new ArchivioRegistro({ indexedDB: db, canale: null }), casuali);
    expect(r.dispositivo).toMatch(/^[a-z0-9]{8}$/);
    expect(r.nomeDispositivo).toBe(r.dispositivo);
    expect(r.cassaforti()).toEqual([]);
    const letto = await new ArchivioRegistro({ indexedDB: db, canale: null }).carica();
    expect(letto).toEqual({ v: 1, dispositivo: r.dispositivo, cassaforti: [] });
  });

  it("two pages starting together on a fresh profile agree on one device id", async () => {
    for (let giro = 0; giro < 5; giro++) {
      const [a, b] = archivi(new IDBFactory(), false);
      const [ra, rb] = await Promise.all([
        Registro.carica(a, casuali),
        Registro.carica(b, casuali),
      ]);
      expect(ra.dispositivo).toBe(rb.dispositivo);
      expect(((await a.carica()) as DatiRegistro).dispositivo).toBe(ra.dispositivo);
    }
  });

  it("asks for every write to reach the disk before it counts", async () => {
    const transazioni: IDBTransaction[] = [];
    const origine = IDBDatabase.prototype.transaction;
    const spia = vi.spyOn(IDBDatabase.prototype, "transaction").mockImplementation(function (
      this: IDBDatabase,
      ...argomenti
    ) {
      const tx = origine.apply(this, argomenti);
      transazioni.push(tx);
      return tx;
    });
    try {
      await Registro.carica(
        new ArchivioRegistro({ indexedDB: new IDBFactory(), canale: null }),
        casuali,
      );
    } finally {
      spia.mockRestore();
    }
    const scritture = transazioni.filter((t) => t.mode === "readwrite");
    expect(scritture.length).toBeGreaterThan(0);
    expect(scritture.map((t) => t.durability)).toEqual(scritture.map(() => "strict"));
  });

  it("refuses a stored record it cannot read and leaves it untouched", async () => {
    const db = new IDBFactory();
    const archivio = new ArchivioRegistro({ indexedDB: db, canale: null });
    await archivio.aggiorna(() => ({ v: 2, dispositivo: "abcdefgh", cassaforti: [] }));
    await expect(Registro.carica(archivio, casuali)).rejects.toThrow(/non è leggibile/);
    expect(await archivio.carica()).toEqual({ v: 2, dispositivo: "abcdefgh", cassaforti: [] });
  });
});

describe("concurrent changes lose nothing", () => {
  it.each([
    ["with named locks", true],
    ["without named locks", false],
  ])("overlapping changes from one page and from two pages, %s", async (_n, conBlocchi) => {
    const [a, b] = archivi(new IDBFactory(), conBlocchi);
    const ra = await Registro.carica(a, casuali);
    const rb = await Registro.carica(b, casuali);
    const lavori: Promise<unknown>[] = [];
    for (let i = 0; i < 15; i++) {
      lavori.push(ra.aggiungiCopia(testata("A" + i), disco("/a/" + i)));
      lavori.push(rb.aggiungiCopia(testata("B" + i), disco("/b/" + i)));
      lavori.push(ra.aggiungiCopia(testata("C"), disco("/c/" + i)));
      lavori.push(rb.aggiungiCopia(testata("C"), disco("/d/" + i)));
    }
    await Promise.all(lavori);
    // One more change on each page: each then holds the whole stored record.
    await ra.salva();
    await rb.salva();
    const atteso = new Set([
      ...Array.from({ length: 15 }, (_, i) => "A" + i),
      ...Array.from({ length: 15 }, (_, i) => "B" + i),
      "C",
    ]);
    for (const r of [ra, rb]) {
      expect(new Set(r.cassaforti().map((v) => v.id))).toEqual(atteso);
      expect(r.voce("C")?.copie).toHaveLength(30);
    }
    const memorizzato = (await a.carica()) as DatiRegistro;
    expect(memorizzato.cassaforti).toHaveLength(31);
  });

  it("the access blocks another page remembered survive a merge made here", async () => {
    const [a, b] = archivi(new IDBFactory(), false);
    const ra = await Registro.carica(a, casuali);
    await ra.aggiungiCopia(testata("X"), disco("/x"));
    const rb = await Registro.carica(b, casuali);
    await rb.ricordaUtenti("X", ["adm"], { "acc/1.json": "uno" });
    // ra has not reloaded: its live record knows no access block.
    await ra.ricordaUtenti("X", ["adm"], { "acc/2.json": "due" });
    expect(ra.voce("X")?.accessi).toEqual({ "acc/1.json": "uno", "acc/2.json": "due" });
  });

  it("a failed save leaves in memory exactly what the store holds", async () => {
    const db = new IDBFactory();
    const archivio = new ArchivioRegistro({ indexedDB: db, canale: null });
    const r = await Registro.carica(archivio, casuali);
    await r.aggiungiCopia(testata("X"), disco("/x"));
    // Another page adds a Bunch that this page has not seen yet.
    const altra = await Registro.carica(
      new ArchivioRegistro({ indexedDB: db, canale: null }),
      casuali,
    );
    await altra.aggiungiCopia(testata("Y"), disco("/y"));
    // A value IndexedDB cannot store makes the save fail.
    const nonClonabile = { tipo: "cartella", descrizione: "f", rif: () => 0 } as InfoCopia;
    await expect(r.aggiungiCopia(testata("Z"), nonClonabile)).rejects.toThrow();
    expect(r.record).toEqual(await archivio.carica());
    expect(r.voce("Z")).toBeUndefined();
    expect(r.voce("Y")).toBeDefined();
    // A change that throws stores nothing either, and later changes still run.
    await expect(
      r.modifica(() => {
        throw new Error("rifiuto");
      }),
    ).rejects.toThrow("rifiuto");
    await r.rinomina("X", "Lavoro");
    expect(((await archivio.carica()) as DatiRegistro).cassaforti[0]?.etichetta).toBe("Lavoro");
  });

  it("announces a stored change to the other pages on the broadcast channel", async () => {
    const db = new IDBFactory();
    const qui = new ArchivioRegistro({ indexedDB: db, blocchi: null });
    const altrove = new ArchivioRegistro({ indexedDB: db, blocchi: null });
    const r = await Registro.carica(qui, casuali);
    const ricevuto = new Promise<void>((fatto) => {
      const ferma = altrove.suCambioAltrove(() => {
        ferma();
        fatto();
      });
    });
    let suSeStesso = 0;
    const fermaQui = qui.suCambioAltrove(() => suSeStesso++);
    await r.impostaNomeDispositivo("Portatile");
    await ricevuto;
    fermaQui();
    expect(suSeStesso).toBe(0);
  });

  it("tells the other pages, not itself, that the record changed", async () => {
    const prima = new ArchivioMemoria();
    const seconda = prima.altraPagina();
    const r1 = await Registro.carica(prima, casuali);
    const r2 = await Registro.carica(seconda, casuali);
    let avvisi1 = 0;
    let avvisi2 = 0;
    r1.suCambioAltrove(() => avvisi1++);
    r2.suCambioAltrove(() => avvisi2++);
    await r1.impostaNomeDispositivo("Portatile");
    expect([avvisi1, avvisi2]).toEqual([0, 1]);
    await r2.ricarica();
    expect(r2.nomeDispositivo).toBe("Portatile");
  });
});

// The rules, each as a small story on a registry in memory.
type Passo = (r: Registro) => Promise<unknown>;
const ORA = Date.parse("2025-03-05T09:07:00.000Z");

async function nuovo(): Promise<Registro> {
  return Registro.carica(new ArchivioMemoria(), casuali, () => ORA);
}

async function conDueCopie(r: Registro): Promise<[string, string]> {
  const a = await r.aggiungiCopia(testata("X"), disco("/uno.morvel"));
  const b = await r.aggiungiCopia(testata("X"), disco("/due.morvel"));
  return [a.copia.id, b.copia.id];
}

describe("registry rules", () => {
  const casi: [string, Passo][] = [
    [
      "the first replica of a new Bunch is not waiting, the next ones are",
      async (r) => {
        const a = await r.aggiungiCopia(testata("X"), disco("/uno.morvel"));
        const b = await r.aggiungiCopia(testata("X"), disco("/due.morvel"));
        expect(a.nuovaCassaforte && !a.copia.daAllineare).toBe(true);
        expect(!b.nuovaCassaforte && b.copia.daAllineare).toBe(true);
        expect(r.voce("X")?.copiaPreferita).toBe(a.copia.id);
        expect(r.voce("X")?.etichetta).toBe("Personale");
        expect(r.inAttesa("X")).toBe(1);
      },
    ],
    [
      "the same path with the same kind and format answers the known replica",
      async (r) => {
        const a = await r.aggiungiCopia(testata("X"), disco("/p"));
        const b = await r.aggiungiCopia(testata("X"), disco("/p"));
        const c = await r.aggiungiCopia(testata("X"), disco("/p", { formato: undefined }));
        expect(b.copia.id).toBe(a.copia.id);
        expect(b.esito).toBe("presente");
        expect(c.copia.id).not.toBe(a.copia.id);
        expect(r.voce("X")?.copie).toHaveLength(2);
      },
    ],
    [
      "re-adding a dissociated replica says so instead of adding it",
      async (r) => {
        const [uno] = await conDueCopie(r);
        await r.dissocia("X", uno);
        const again = await r.aggiungiCopia(testata("X"), disco("/uno.morvel"));
        expect(again.esito).toBe("dissociata");
        expect(again.copia.dissociata).toBe(true);
      },
    ],
    [
      "re-adding a tombstoned replica says so instead of calling it present",
      async (r) => {
        const [uno] = await conDueCopie(r);
        const segno = {
          quando: new Date(ORA).toISOString(),
          nomeDispositivo: "pc",
          etichetta: "Personale",
        };
        await r.segnaLapide("X", uno, segno);
        const again = await r.aggiungiCopia(testata("X"), disco("/uno.morvel"));
        expect([again.esito, again.copia.id]).toEqual(["lapide", uno]);
        expect(r.copieAttive("X").map((c) => c.id)).not.toContain(uno);
      },
    ],
    [
      "every disk replica known here is a protected path, in use, set aside or left by a deletion",
      async (r) => {
        const [uno] = await conDueCopie(r);
        await r.aggiungiCopia(testata("Y"), disco("/tre.morvel"));
        await r.aggiungiCopia(testata("Y"), { tipo: "drive", descrizione: "d", rif: "f1" });
        await r.dissocia("X", uno);
        await r.iniziaCancellazione("Y", "lapide", () => "lapide");
        expect(r.percorsiRepliche().sort()).toEqual(["/due.morvel", "/tre.morvel", "/uno.morvel"]);
      },
    ],
    [
      "dissociating the preferred replica moves the preference, possibly to none",
      async (r) => {
        const [uno, due] = await conDueCopie(r);
        await r.dissocia("X", uno);
        expect(r.voce("X")?.copiaPreferita).toBe(due);
        expect(r.copieAttive("X").map((c) => c.id)).toEqual([due]);
        await r.dissocia("X", due);
        expect(r.voce("X")?.copiaPreferita).toBeUndefined();
        await r.riassocia("X", uno);
        expect(r.voce("X")?.copiaPreferita).toBe(uno);
        expect(r.copia("X", uno)?.daAllineare).toBe(true);
      },
    ],
    [
      "the preferred replica comes first among the active ones",
      async (r) => {
        const [uno, due] = await conDueCopie(r);
        await r.impostaPreferita("X", due);
        await r.impostaPreferita("X", "nessuna");
        expect(r.copieAttive("X").map((c) => c.id)).toEqual([due, uno]);
      },
    ],
    [
      "removing the last replica removes the Bunch",
      async (r) => {
        const [uno, due] = await conDueCopie(r);
        await r.rimuoviCopia("X", uno);
        expect(r.voce("X")?.copiaPreferita).toBe(due);
        await r.rimuoviCopia("X", due);
        expect(r.voce("X")).toBeUndefined();
      },
    ],
    [
      "a dead identity is dissociated and not waiting; alive again it waits",
      async (r) => {
        const [uno, due] = await conDueCopie(r);
        await r.impostaIdentita("X", uno, "g1");
        await r.impostaIdentita("X", due, "g1");
        await r.segnaMorta("X", "g1", true);
        expect(r.voce("X")?.copie.map((c) => [c.morta, c.dissociata, c.daAllineare])).toEqual([
          [true, true, false],
          [true, true, false],
        ]);
        expect(r.copiaDaIdentita("X", "g1")?.id).toBe(uno);
        await r.segnaMorta("X", "g1", false);
        expect(r.inAttesa("X")).toBe(2);
      },
    ],
    [
      "occasional replicas wait but do not hold back the exit",
      async (r) => {
        const [, due] = await conDueCopie(r);
        expect(r.inAttesaBloccanti()).toBe(1);
        await r.impostaOccasionale("X", due, true);
        expect([r.inAttesa(), r.inAttesaBloccanti()]).toEqual([1, 0]);
      },
    ],
    [
      "segna stamps one time on the replicas in sync and keeps the others waiting",
      async (r) => {
        const [uno, due] = await conDueCopie(r);
        await r.segnaDaAllineare("X");
        await r.segna("X", [
          { id: uno, ok: true, testo: "allineata" },
          { id: due, ok: false, testo: "non raggiungibile: rete" },
        ]);
        const [a, b] = r.voce("X")?.copie ?? [];
        expect(a).toMatchObject({ daAllineare: false, ultimoEsito: "allineata" });
        expect(a?.ultimoAllineamento).toBe(new Date(ORA).toISOString());
        expect(b).toMatchObject({ daAllineare: true, ultimoEsito: "non raggiungibile: rete" });
        expect(b?.ultimoAllineamento).toBeUndefined();
      },
    ],
    [
      "a replica to create loses the mark at its first success",
      async (r) => {
        await r.aggiungiCopia(testata("X"), disco("/uno.morvel"));
        const n = await r.aggiungiCopia(testata("X"), disco("/n.morvel", { daCreare: true }));
        expect(n.copia.daCreare).toBe(true);
        await r.segna("X", [{ id: n.copia.id, ok: true, testo: "allineata" }]);
        expect(r.copia("X", n.copia.id)?.daCreare).toBeUndefined();
      },
    ],
    [
      "a tombstoned replica is neither active nor waiting until the mark goes",
      async (r) => {
        const [uno, due] = await conDueCopie(r);
        await r.segnaLapide("X", due, { quando: "q", nomeDispositivo: "pc", etichetta: "e" });
        expect(r.copieAttive("X").map((c) => c.id)).toEqual([uno]);
        expect(r.inAttesa("X")).toBe(0);
        await r.segnaDaAllineare("X");
        expect(r.copia("X", due)?.daAllineare).toBe(false);
        await r.segnaLapide("X", due, null);
        expect(r.copieAttive("X")).toHaveLength(2);
      },
    ],
    [
      "names and labels are trimmed and an empty one is ignored",
      async (r) => {
        await conDueCopie(r);
        await r.impostaNomeDispositivo("  ");
        expect(r.nomeDispositivo).toBe(r.dispositivo);
        await r.impostaNomeDispositivo(" Portatile ");
        await r.rinomina("X", "  ");
        await r.rinomina("X", " Casa ");
        expect([r.nomeDispositivo, r.voce("X")?.etichetta]).toEqual(["Portatile", "Casa"]);
      },
    ],
    [
      "header, root, users and not-here marks are remembered as their rules say",
      async (r) => {
        await conDueCopie(r);
        await r.ricordaTestata({ ...testata("X"), etichetta: "Nuova" });
        expect(r.voce("X")?.testata?.etichetta).toBe("Nuova");
        await r.ricordaTestata(testata("ignoto"));
        expect(r.voce("ignoto")).toBeUndefined();
        await r.ricordaRadice("X", "r1");
        await r.ricordaRadice("X", "r2");
        expect(r.voce("X")?.radice).toBe("r1");
        await r.ricordaUtenti("X", ["a"], { "acc/1.json": "v1" });
        await r.ricordaUtenti("X", ["a", "b"], { "acc/1.json": "v2", "acc/2.json": "w" });
        expect(r.voce("X")?.accessi).toEqual({ "acc/1.json": "v2", "acc/2.json": "w" });
        expect(r.voce("X")?.amministratori).toEqual(["a", "b"]);
        await r.impostaNonQui("X", "g", true);
        await r.impostaNonQui("X", "g", true);
        expect(r.voce("X")?.nonQui).toEqual(["g"]);
        await r.impostaNonQui("X", "g", false);
        expect(r.voce("X")?.nonQui).toEqual([]);
      },
    ],
    [
      "the newest revision seen only moves forward",
      async (r) => {
        const [uno] = await conDueCopie(r);
        await r.impostaRevisioneVista("X", uno, "2025-02");
        await r.impostaRevisioneVista("X", uno, "2025-01");
        expect(r.copia("X", uno)?.revisioneVista).toBe("2025-02");
      },
    ],
    [
      "a deletion with a tombstone and a destruction ends with the tombstoned one kept",
      async (r) => {
        const [uno, due] = await conDueCopie(r);
        const c = await r.iniziaCancellazione("X", "TOMBA", (x) =>
          x.id === uno ? "lapide" : "distruggi",
        );
        expect(c.restano?.map((x) => x.sorte)).toEqual(["lapide", "distruggi"]);
        expect(r.voce("X")).toBeUndefined();
        expect(r.cancellatiConLavoro().map((x) => x.id)).toEqual(["X"]);
        await r.replicaSistemata("X", uno);
        await r.replicaSistemata("X", due);
        const fine = r.cancellato("X");
        expect(fine?.restano).toBeUndefined();
        expect(fine?.lapide).toBeUndefined();
        expect(fine?.lapidi?.map((x) => x.id)).toEqual([uno]);
        expect(fine?.lapidi?.[0]).not.toHaveProperty("sorte");
        expect(r.cancellatiConLavoro()).toEqual([]);
        // Starting it again answers the record unchanged.
        expect(await r.iniziaCancellazione("X", "ALTRA", () => "lapide")).toEqual(fine);
        await r.lapideTolta("X", uno);
        expect(r.cancellato("X")?.lapidi).toBeUndefined();
      },
    ],
    [
      "a replica rewritten elsewhere leaves the deletion without becoming a tombstone, and an undone deletion puts the Bunch back in its place",
      async (r) => {
        const [uno, due] = await conDueCopie(r);
        await r.aggiungiCopia(testata("Y"), disco("/y"));
        const prima = structuredClone(r.cassaforti());
        const c = await r.iniziaCancellazione("X", "TOMBA", () => "lapide", new Map([[due, 42]]));
        expect(c.restano?.map((x) => x.lunghezzaVista)).toEqual([undefined, 42]);
        await r.replicaLasciata("X", uno);
        expect(r.cancellato("X")?.restano?.map((x) => x.id)).toEqual([due]);
        expect(r.cancellato("X")?.lapidi).toBeUndefined();
        await r.ripristinaVoce(prima[0]!, 0);
        expect(r.cassaforti()).toEqual(prima);
        expect(r.cancellato("X")).toBeUndefined();
        // Without a tombstone there is nothing left to do.
        expect((await r.iniziaCancellazione("X", null, () => "lapide")).restano).toBeUndefined();
        expect(r.cancellatiConLavoro()).toEqual([]);
      },
    ],
    [
      "a Bunch deleted here cannot be added again until it is forgotten",
      async (r) => {
        await conDueCopie(r);
        await r.iniziaCancellazione("X", "", () => "distruggi");
        await expect(r.aggiungiCopia(testata("X"), disco("/tre"))).rejects.toThrow(
          "Il Bunch «Personale» è stato cancellato da questo dispositivo: non lo riaggiungo. Se vuoi davvero recuperarlo, usa «Permetti di riaggiungerlo…» fra i Bunch cancellati.",
        );
        await r.dimenticaCancellato("X");
        expect(r.cancellatiTutti()).toEqual([]);
        expect((await r.aggiungiCopia(testata("X"), disco("/tre"))).nuovaCassaforte).toBe(true);
      },
    ],
    [
      "deleting a Bunch unknown here is refused",
      async (r) => {
        await expect(r.iniziaCancellazione("Q", "", () => "lapide")).rejects.toThrow(
          "Bunch sconosciuto su questo dispositivo.",
        );
      },
    ],
    [
      "stamps of opening and procedure use the clock",
      async (r) => {
        await conDueCopie(r);
        await r.segnaApertura("X");
        await r.segnaProceduraVista("X");
        expect(r.voce("X")).toMatchObject({
          ultimaApertura: "2025-03-05T09:07:00.000Z",
          proceduraVista: "2025-03-05T09:07:00.000Z",
        });
      },
    ],
  ];

  it.each(casi)("%s", async (_nome, passo) => {
    await passo(await nuovo());
  });
});

describe("adding a picked file or folder", () => {
  // Handles as the database gives them back: plain clones, compared by the browser.
  class Maniglia {
    constructor(
      readonly kind: "file" | "directory",
      readonly name: string,
    ) {}
    async isSameEntry(altra: { kind: string; name: string }) {
      return altra.kind === this.kind && altra.name === this.name;
    }
  }
  const maniglia = (kind: "file" | "directory", name: string) => new Maniglia(kind, name);
  const cartella = (rif: unknown, formato?: "file"): InfoCopia => ({
    tipo: "cartella",
    descrizione: "P",
    rif: { ...(rif as object) },
    ...(formato ? { formato } : {}),
  });

  it("answers an entry already registered through another handle as present", async () => {
    const r = await Registro.carica(new ArchivioMemoria(), casuali);
    const salvabile = { kind: "file", name: "P.morvel" };
    const prima = await r.aggiungiCopia(testata("X"), cartella(salvabile, "file"));
    expect(prima.esito).toBe("nuova");
    const info = { ...cartella(salvabile, "file"), rif: maniglia("file", "P.morvel") };
    const ancora = await r.aggiungiCopia(testata("X"), info);
    expect(ancora).toMatchObject({ esito: "presente", copia: { id: prima.copia.id } });
    const altro = { ...info, rif: maniglia("file", "Q.morvel") };
    expect((await r.aggiungiCopia(testata("X"), altro)).esito).toBe("nuova");
    // A folder is never the same replica as a file of the same name.
    const comeCartella = { ...cartella(salvabile), rif: maniglia("directory", "P.morvel") };
    expect((await r.aggiungiCopia(testata("X"), comeCartella)).esito).toBe("nuova");
    expect(r.voce("X")?.copie).toHaveLength(3);
  });
});
