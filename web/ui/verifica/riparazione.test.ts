import { beforeAll, describe, expect, it } from "vitest";
import { codificaUtf8, sodioPronto } from "../../engine/cripto";
import { bloccoConIntestazione, concatena, leggiContenitore } from "../../engine/formato";
import { FileMemoria, LuogoMemoria, type FileDiReplica } from "../../engine/luoghi";
import { esameVerifica, type BersaglioVerifica } from "./esame-verifica";
import { riparaVerifica, type CopiaPrima } from "./riparazione";
import {
  bloccoNuovaVersione,
  conCodaTagliata,
  conCornici,
  contenitore,
  segmento,
  testata,
} from "./prova-verifica";

beforeAll(async () => {
  await sodioPronto();
});

/** A disk file double: the host compares the length and renames under the lock. */
class FileDiscoFinto extends FileMemoria {
  /** Runs inside the host's call, before its comparison: another writer. */
  primaDelConfronto: () => void = () => {};
  constructor(nome: string, dati: Uint8Array) {
    super({ nome, dati });
    (this as { tipo: string }).tipo = "disco";
  }
  async sostituisciTutto(dati: Uint8Array, lunghezzaVista?: number): Promise<boolean> {
    this.primaDelConfronto();
    if (lunghezzaVista !== undefined && this.dati?.length !== lunghezzaVista) return false;
    this.dati = dati.slice();
    return true;
  }
}

const sani = () => [testata(), segmento(1), segmento(2)];
const conCoda = () => conCodaTagliata(contenitore(sani()), segmento(3));

function bersaglio(id: string, file: FileDiReplica): BersaglioVerifica {
  return { id, descrizione: id, file };
}

describe("riparaVerifica", () => {
  it("compacts a torn tail on the disk, after keeping the copy from before", async () => {
    const file = new FileDiscoFinto("a", conCoda());
    const danneggiati = file.dati!.slice();
    const bersagli = [bersaglio("a", file)];
    const esito = await esameVerifica(bersagli);
    const copie: CopiaPrima[] = [];
    const esiti = await riparaVerifica(esito, bersagli, {
      salvaCopie: async (c) => {
        expect(file.dati).toEqual(danneggiati);
        copie.push(...c);
      },
    });
    expect(esiti).toEqual([
      expect.objectContaining({ tipo: "compatta", fatto: true, prima: danneggiati }),
    ]);
    expect(copie.map((c) => c.dati)).toEqual([danneggiati]);
    expect(file.dati).toEqual(contenitore(sani()));
    expect(esito.registro.testo()).toMatch(/⟳ \[a\] Compattato: 3 blocchi sani riscritti/);
  });

  it.each([
    [
      "the length changed since the examination",
      (f: FileDiscoFinto) => {
        f.dati = concatena([f.dati!, bloccoConIntestazione(segmento(4))]);
      },
      "before",
    ],
    [
      "a competing append lands during the compaction",
      (f: FileDiscoFinto) => {
        f.primaDelConfronto = () => {
          f.cambiaSulPosto(concatena([f.dati!, bloccoConIntestazione(segmento(4))]));
        };
      },
      "during",
    ],
  ])("writes nothing when %s, and the new block stays", async (_caso, cambia) => {
    const file = new FileDiscoFinto("a", conCoda());
    const bersagli = [bersaglio("a", file)];
    const esito = await esameVerifica(bersagli);
    cambia(file);
    const dopoIlCambio = file.dati!.slice();
    const [e] = await riparaVerifica(esito, bersagli);
    expect(e).toMatchObject({
      fatto: false,
      dettaglio: "il file è cambiato mentre lo riparavo: riprova",
    });
    const letti = leggiContenitore(file.dati!).blocchi.map((b) => b.nome);
    expect(letti).toContain(segmento(4).nome);
    if (_caso.startsWith("the length")) expect(file.dati).toEqual(dopoIlCambio);
    expect(esito.registro.testo()).toContain("Compattazione rinviata: il file è cambiato.");
  });

  it.each([
    ["fails to write them", () => Promise.reject(new Error("cartella piena"))],
    [
      "finds them different on reading back",
      () => Promise.reject(new Error("la copia riletta non coincide")),
    ],
  ])("repairs nothing when keeping the copies %s", async (_caso, salvaCopie) => {
    const file = new FileDiscoFinto("a", conCoda());
    const prima = file.dati!.slice();
    const altro = new FileMemoria({ nome: "b", dati: contenitore([testata()]) });
    const bersagli = [bersaglio("a", file), bersaglio("b", altro)];
    const esito = await esameVerifica(bersagli);
    const esiti = await riparaVerifica(esito, bersagli, { salvaCopie });
    expect(esiti.every((e) => !e.fatto)).toBe(true);
    expect(file.dati).toEqual(prima);
    expect(altro.dati).toEqual(contenitore([testata()]));
  });

  it("keeps another version's sound block byte for byte and drops only what is broken", async () => {
    const futuro = bloccoConIntestazione(bloccoNuovaVersione);
    const guasto = bloccoConIntestazione(segmento(5)).slice();
    guasto[guasto.length - 1]! ^= 1;
    const dati = concatena([
      conCornici([testata(), segmento(1), segmento(1)]),
      futuro,
      guasto,
      bloccoConIntestazione(segmento(2)),
    ]);
    const file = new FileMemoria({ nome: "a", dati });
    const bersagli = [bersaglio("a", file)];
    const esito = await esameVerifica(bersagli);
    expect(esito.repliche[0]).toMatchObject({ guasti: 1, altraVersione: 1, doppi: 1 });
    const [e] = await riparaVerifica(esito, bersagli);
    expect(e!.fatto).toBe(true);
    expect(file.dati).toEqual(
      concatena([conCornici([testata(), segmento(1)]), futuro, bloccoConIntestazione(segmento(2))]),
    );
  });

  it("never counts another version's sound block as damage: one repair, then in health for good", async () => {
    const futuro = bloccoConIntestazione(bloccoNuovaVersione);
    const solo = new FileMemoria({
      nome: "a",
      dati: concatena([conCornici([testata(), segmento(1)]), futuro]),
    });
    // Alone it asks for nothing.
    const sola = await esameVerifica([bersaglio("a", solo)]);
    expect(sola.proposte).toEqual([]);
    expect(sola.sana).toBe(true);
    expect(sola.repliche[0]!.problemi).toEqual([]);
    expect(sola.registro.testo()).toContain(
      "1 blocco di una versione più nuova di morvel (impronta giusta, nome che questa versione non conosce)",
    );
    expect(sola.registro.testo()).not.toContain("blocchi guasti");

    // Beside a repeat, the compaction is for the repeat alone; afterwards
    // the block is still there and the check finds nothing left to repair.
    const file = new FileMemoria({
      nome: "b",
      dati: concatena([conCornici([testata(), segmento(1), segmento(1)]), futuro]),
    });
    const bersagli = [bersaglio("b", file)];
    const prima = await esameVerifica(bersagli);
    expect(prima.proposte.map((p) => p.spiegazione)).toEqual([
      "Riscrivere il file con i soli blocchi sani (via 1 doppioni).",
    ]);
    const [e] = await riparaVerifica(prima, bersagli);
    expect(e!.fatto).toBe(true);
    expect(file.dati).toEqual(concatena([conCornici([testata(), segmento(1)]), futuro]));
    const dopo = await esameVerifica(bersagli);
    expect(dopo.proposte).toEqual([]);
    expect(dopo.sana).toBe(true);
  });

  it("copies missing blocks, the header first, and never touches a tombstone or another Bunch", async () => {
    const piena = new FileMemoria({ nome: "a", dati: contenitore(sani()) });
    const vuota = new FileMemoria({ nome: "b", dati: contenitore([segmento(1)]) });
    const altro = new FileMemoria({ nome: "c", dati: contenitore([testata("B".repeat(22))]) });
    const primaAltro = altro.dati!.slice();
    const bersagli = [
      bersaglio("a", piena),
      bersaglio("b", vuota),
      bersaglio("c", altro),
      bersaglio("d", piena),
    ];
    const esito = await esameVerifica(bersagli.slice(0, 3).concat([]));
    const esiti = await riparaVerifica(esito, bersagli);
    expect(esiti.map((e) => [e.replica, e.tipo, e.fatto, e.dettaglio])).toEqual([
      ["b", "testata", true, "2 blocchi aggiunti"],
    ]);
    expect(leggiContenitore(vuota.dati!).blocchi.map((b) => b.nome)).toEqual([
      segmento(1).nome,
      "morvel.json",
      segmento(2).nome,
    ]);
    expect(altro.dati).toEqual(primaAltro);
  });

  it("only adds a folder replica's missing files, never overwriting one written meanwhile", async () => {
    const cartella = new LuogoMemoria("vecchia");
    await cartella.scriviSeNonEsiste("morvel.json", testata().dati);
    const bersagli: BersaglioVerifica[] = [
      bersaglio("a", new FileMemoria({ nome: "a", dati: contenitore(sani()) })),
      { id: "c", descrizione: "vecchia", cartella },
    ];
    const esito = await esameVerifica(bersagli);
    const altro = codificaUtf8("scritto da un altro dispositivo");
    await cartella.scriviSeNonEsiste(segmento(1).nome, altro);
    const esiti = await riparaVerifica(esito, bersagli);
    expect(esiti.map((e) => [e.replica, e.tipo, e.fatto, e.dettaglio])).toEqual([
      ["c", "completa", true, "1 file aggiunto"],
    ]);
    expect(await cartella.leggi(segmento(1).nome)).toEqual(altro);
    expect(await cartella.leggi(segmento(2).nome)).toEqual(segmento(2).dati);
  });
});
