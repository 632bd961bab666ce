import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { ErroreLapide, ErroreLuogo, firmaContenitore } from "../engine/base";
import { codificaUtf8 } from "../engine/cripto";
import { fileLapide, leggiContenitore, scriviContenitore, type Blocco } from "../engine/formato";
import { FileReplica } from "../engine/luoghi";
import { creaFileDrive, type ClienteDrive } from "./api-drive";
import { mondoDrive, type MondoDrive } from "../prove/drive-di-prova";
import { durataSegnale, FileDrive } from "./file-drive";
import { md5Hex } from "./md5";

let mondo: MondoDrive;
beforeAll(async () => {
  mondo = await mondoDrive();
});
afterAll(() => mondo.ferma());

const blocco = (nome: string, testo = nome): Blocco => ({ nome, dati: codificaUtf8(testo) });
const testata = blocco("morvel.json", '{"id":"prova"}');

async function nuovoFile(cliente: ClienteDrive, pagina = "pagina1"): Promise<FileDrive> {
  const id = await creaFileDrive(cliente, "Casa.morvel", undefined, false);
  return new FileDrive(cliente, id, "Google Drive · Casa.morvel", () => false, null, pagina);
}

const nomiNelFinto = (id: string) =>
  leggiContenitore(Buffer.from(mondo.google.file(id)!.contenuto, "base64")).blocchi.map(
    (b) => b.nome,
  );

describe("FileDrive", () => {
  it("reads twice within 1500 ms with one download and at most one metadata request", async () => {
    const cliente = mondo.cliente();
    const f = await nuovoFile(cliente);
    await f.conBlocco(() => f.riscrivi(scriviContenitore([testata])));
    mondo.richieste();
    const primo = await f.leggi();
    const secondo = await f.leggi();
    expect(secondo).toEqual(primo);
    const viste = mondo.richieste();
    expect(viste.filter((r) => r.startsWith("GET")).length).toBeLessThanOrEqual(1);
    // The copy matched Drive's checksum from the write: no download at all.
    expect(viste).not.toContain(`GET /drive/v3/files/${f.idFile}?alt=media`);
    expect(primo).toEqual(scriviContenitore([testata]));
  });

  it("downloads again when another device changed the file", async () => {
    const tempo = { scarto: 0 };
    const a = await nuovoFile(mondo.cliente(tempo));
    const b = new FileDrive(mondo.cliente(), a.idFile, "b", () => false, null, "pagina2");
    await a.conBlocco(() => a.riscrivi(scriviContenitore([testata])));
    await b.conBlocco(() => b.riscrivi(scriviContenitore([testata, blocco("seg/1.kz")])));
    tempo.scarto += 2000;
    const letto = await a.leggi();
    expect(leggiContenitore(letto!).blocchi.map((x) => x.nome)).toEqual([
      "morvel.json",
      "seg/1.kz",
    ]);
  });

  it("an empty file reads as null", async () => {
    const f = await nuovoFile(mondo.cliente());
    await f.conBlocco(() => f.riscrivi(new Uint8Array(0)));
    expect(await f.leggi()).toBeNull();
  });

  describe("the lease", () => {
    it.each([
      { nome: "no lease", segnale: null, attese: 0 },
      { nome: "our own", segnale: (ora: number) => `pagina1|${ora + 60_000}`, attese: 0 },
      {
        nome: "foreign, expired a second ago",
        segnale: (ora: number) => `altra|${ora - 1000}`,
        attese: 0,
      },
      { nome: "foreign, unreadable", segnale: () => "altra|domani", attese: 0 },
      // Alive: polled every 2 s, taken once more than 30 s have passed.
      { nome: "foreign and alive", segnale: (ora: number) => `altra|${ora + 100_000}`, attese: 16 },
      {
        nome: "foreign, ending in 5 s",
        segnale: (ora: number) => `altra|${ora + 5000}`,
        attese: 3,
      },
    ])("$nome", async ({ segnale, attese }) => {
      const tempo = { scarto: 0 };
      const cliente = mondo.cliente(tempo, { fermo: true });
      const f = await nuovoFile(cliente);
      if (segnale !== null) await f.impostaSegnale(segnale(cliente.ora()));
      let passi = 0;
      const attendi = cliente.attendi.bind(cliente);
      cliente.attendi = async (ms) => {
        passi++;
        expect(ms).toBe(2000);
        await attendi(ms);
      };
      const inizio = cliente.ora();
      let dentro = "";
      await f.conBlocco(async () => {
        dentro = mondo.google.file(f.idFile)!.appProperties.morvelOccupato ?? "";
        expect(f.segnaleAcceso).toBe(true);
      });
      expect(passi).toBe(attese);
      const [chi, scade] = dentro.split("|");
      expect(chi).toBe("pagina1");
      expect(Number(scade)).toBe(inizio + attese * 2000 + durataSegnale);
      // Released afterwards.
      expect(mondo.google.file(f.idFile)!.appProperties.morvelOccupato).toBeUndefined();
    });

    it("a rewrite releases the lease in the same request", async () => {
      const f = await nuovoFile(mondo.cliente());
      mondo.richieste();
      await f.conBlocco(() => f.riscrivi(scriviContenitore([testata])));
      const viste = mondo.richieste();
      expect(viste.filter((r) => r.startsWith("PATCH /drive/v3/files/"))).toHaveLength(1);
      expect(mondo.google.file(f.idFile)!.appProperties).toEqual({});
    });
  });

  it("refuses to write over a tombstone mark, with the tombstone when the file holds one", async () => {
    const f = await nuovoFile(mondo.cliente());
    const lapide = {
      formato: "morvel-lapide/1",
      bunch: "b1",
      etichetta: "Casa",
      quando: "2025-03-05T09:07:00.000Z",
      dispositivo: "d",
      nomeDispositivo: "Portatile",
      prova: "p",
    };
    await f.conBlocco(() => f.sostituisciConLapide(fileLapide(lapide)));
    const g = new FileDrive(mondo.cliente(), f.idFile, "g", () => false, null, "pagina2");
    await expect(
      g.conBlocco(() => g.riscrivi(scriviContenitore([testata]))),
    ).rejects.toBeInstanceOf(ErroreLapide);
    // A mark without a tombstone inside: refused all the same.
    const h = await nuovoFile(mondo.cliente());
    await h.conBlocco(() => h.riscrivi(scriviContenitore([testata])));
    await h.cliente.json(
      h.cliente.api(`/files/${h.idFile}?fields=id`),
      {
        method: "PATCH",
        body: JSON.stringify({ appProperties: { morvelLapide: "2025-01-01T00:00:00Z" } }),
      },
      false,
    );
    const prima = mondo.google.file(h.idFile)!.md5Checksum;
    const errore = await h
      .conBlocco(() => h.riscrivi(scriviContenitore([testata, blocco("seg/x.kz")])))
      .catch((e: unknown) => e);
    expect(errore).toBeInstanceOf(ErroreLuogo);
    expect((errore as Error).message).toBe(
      "Questo file su Drive è segnato come lapide di un Bunch cancellato: non ci scrivo.",
    );
    expect(mondo.google.file(h.idFile)!.md5Checksum).toBe(prima);
  });

  it("after a tombstone the file has the mark, no lease and one revision", async () => {
    const f = await nuovoFile(mondo.cliente());
    for (let i = 0; i < 3; i++) {
      await f.conBlocco(() => f.riscrivi(scriviContenitore([testata, blocco(`seg/${i}.kz`)])));
    }
    expect(mondo.google.file(f.idFile)!.revisioni.length).toBe(4);
    const r = new FileReplica(f);
    await r.sostituisciConLapide(
      fileLapide({
        formato: "morvel-lapide/1",
        bunch: "b",
        etichetta: "Casa",
        quando: "2025-01-01T00:00:00.000Z",
        dispositivo: "d",
        nomeDispositivo: "x",
        prova: "p",
      }),
    );
    const dopo = mondo.google.file(f.idFile)!;
    expect(dopo.revisioni).toHaveLength(1);
    expect(dopo.appProperties.morvelLapide).toMatch(/^\d{4}-\d\d-\d\dT/);
    expect(dopo.appProperties.morvelOccupato).toBeUndefined();
  });

  it("replacing everything takes the lease, so a concurrent writer is waited for", async () => {
    const tempo = { scarto: 0 };
    const f = await nuovoFile(mondo.cliente(tempo));
    await f.impostaSegnale(`altra|${f.cliente.ora() + 5000}`);
    await f.sostituisciTutto(scriviContenitore([testata, blocco("seg/nuova.kz")]));
    // It waited (the clock moved past the foreign lease) and left no lease.
    expect(tempo.scarto).toBeGreaterThanOrEqual(5000);
    expect(mondo.google.file(f.idFile)!.appProperties).toEqual({});
    expect(mondo.google.file(f.idFile)!.revisioni).toHaveLength(1);
  });

  it("recent revisions bring back blocks a concurrent rewrite dropped", async () => {
    const tempo = { scarto: 0 };
    const f = await nuovoFile(mondo.cliente(tempo));
    await f.conBlocco(() => f.riscrivi(scriviContenitore([testata, blocco("seg/a.kz")])));
    // Another device rewrote from an older copy and lost seg/a.kz.
    const g = new FileDrive(mondo.cliente(), f.idFile, "g", () => false, null, "pagina2");
    await g.conBlocco(() => g.riscrivi(scriviContenitore([testata, blocco("seg/b.kz")])));
    tempo.scarto += 2000; // past the checksum's 1.5 s of trust
    const r = new FileReplica(f);
    const persi = await r.blocchiPersi("");
    expect(persi.blocchi.map((b) => b.nome)).toEqual(["seg/a.kz"]);
    expect(persi.ultima).toMatch(/^\d{4}-/);
    // With nothing lost, one entry with empty data carries the latest time.
    const solo = await nuovoFile(mondo.cliente());
    const v = await solo.versioniRecenti("", new Set());
    expect(v).toHaveLength(1);
    expect(v[0]!.dati).toHaveLength(0);
    expect(v[0]!.quando).toBe(mondo.google.file(solo.idFile)!.revisioni[0]!.modifiedTime);
  });

  it("deleting a file that is already gone succeeds", async () => {
    const f = await nuovoFile(mondo.cliente());
    await f.distruggi();
    await f.distruggi();
    expect(mondo.google.file(f.idFile)).toBeNull();
  });

  it("a cut download is a network failure and leaves no copy", async () => {
    const f = await nuovoFile(mondo.cliente());
    mondo.google.guasto({
      percorso: `/drive/v3/files/${f.idFile}`,
      tronca: true,
      volte: 1,
      metodo: "GET",
    });
    await expect(f.leggi()).rejects.toThrow("Google Drive non risponde: controlla la rete.");
    expect(f.copia).toBeNull();
  });

  it("a download that Drive's checksum does not vouch for is refused", async () => {
    const f = await nuovoFile(mondo.cliente());
    await f.conBlocco(async () => {
      // Inside the section the checksum from the lease's read counts as fresh.
      f.md5Noto = { v: md5Hex(codificaUtf8("altro")), quando: f.cliente.ora() };
      await expect(f.leggi()).resolves.toEqual(firmaContenitore);
    });
    const g = await nuovoFile(mondo.cliente());
    const scarica = g.cliente.richiesta.bind(g.cliente);
    // A Drive that keeps answering bytes that do not match its checksum.
    g.cliente.richiesta = async (url, o, a) =>
      url.endsWith("alt=media") ? new Response(new Uint8Array([1, 2, 3])) : scarica(url, o, a);
    await g.meta();
    await expect(g.leggi()).rejects.toThrow("checksum");
    expect(g.copia).toBeNull();
  });
});

describe("FileReplica over FileDrive", () => {
  it("two devices writing at once lose no block", async () => {
    const a = new FileReplica(await nuovoFile(mondo.cliente(), "pagina1"));
    const fileA = a.file as FileDrive;
    await a.scriviMolti([testata]);
    const b = new FileReplica(
      new FileDrive(mondo.cliente(), fileA.idFile, "b", () => false, null, "pagina2"),
    );
    await Promise.all([
      a.scriviMolti([blocco("seg/a1.kz"), blocco("seg/a2.kz")]),
      b.scriviMolti([blocco("seg/b1.kz")]),
      a.scriviMolti([blocco("seg/a3.kz")]),
    ]);
    expect(nomiNelFinto(fileA.idFile).sort()).toEqual(
      ["morvel.json", "seg/a1.kz", "seg/a2.kz", "seg/a3.kz", "seg/b1.kz"].sort(),
    );
    expect(mondo.google.file(fileA.idFile)!.appProperties).toEqual({});
    expect(await b.leggi("seg/a3.kz")).toEqual(codificaUtf8("seg/a3.kz"));
  });
});
