import { beforeAll, describe, expect, it, vi } from "vitest";
import { sodioPronto } from "../cripto";
import { FileMemoria, LuogoMemoria } from "../luoghi";
import { ArchivioMemoria } from "../registro";
import {
  Mondo,
  PASSWORD_PROVA,
  blocchiDi,
  bunchCondiviso,
  loginDiProva,
  nuovoDispositivo,
  type Dispositivo,
} from "./mondo-di-prova";

beforeAll(() => sodioPronto());

const RIF = ["r0", "r1", "r2"];

async function mondoConBunch(
  nomi: readonly string[],
  archivio?: ArchivioMemoria,
): Promise<{ mondo: Mondo; dispositivi: Dispositivo[]; id: string }> {
  const mondo = new Mondo();
  mondo.file.set("r0", new FileMemoria({ nome: "r0" }));
  mondo.file.set("r1", new FileMemoria({ nome: "r1" }));
  mondo.cartelle.set("r2", new LuogoMemoria("r2"));
  const dispositivi: Dispositivo[] = [];
  for (const n of nomi) dispositivi.push(await nuovoDispositivo(mondo, n, archivio));
  const id = await bunchCondiviso(mondo, dispositivi, RIF);
  return { mondo, dispositivi, id };
}

const segmenti = async (mondo: Mondo, rif: string) =>
  [...(await blocchiDi(mondo, rif)).keys()].filter((k) => k.startsWith("seg/")).sort();

describe("a save's spread", () => {
  it("stores the registry once and asks nothing more of the replica it wrote through", async () => {
    const { mondo, dispositivi, id } = await mondoConBunch(["pc"]);
    const d = dispositivi[0]!;
    await d.gestore.apri(id, PASSWORD_PROVA);
    const luogo = d.gestore.aperta!.luogo;
    const scritture = vi.spyOn(luogo, "scriviMolti");
    const letture = vi.spyOn(luogo, "leggi");
    const modifiche = vi.spyOn(d.registro, "modifica");
    const [t, c] = loginDiProva("sito1");
    await d.gestore.salva(null, t, c);
    await d.gestore.attendiDiffusioni();
    expect(modifiche).toHaveBeenCalledTimes(1);
    expect(scritture).toHaveBeenCalledTimes(1);
    expect(letture).not.toHaveBeenCalled();
    const attesi = await segmenti(mondo, "r0");
    for (const rif of RIF) expect(await segmenti(mondo, rif)).toEqual(attesi);
    for (const copia of d.registro.voce(id)!.copie) {
      expect(copia.daAllineare).toBe(false);
      expect(copia.ultimoEsito).toBe("allineata");
    }
    expect(d.registro.blocchiTenuti(id)).toEqual([]);
    d.gestore.fermaRiprova();
  });

  it("another writer appending to the replica in use before the spread loses nothing", async () => {
    const { mondo, dispositivi, id } = await mondoConBunch(["pc", "tel"]);
    const [d, altro] = dispositivi as [Dispositivo, Dispositivo];
    await d.gestore.apri(id, PASSWORD_PROVA);
    await altro.gestore.apri(id, PASSWORD_PROVA);
    // The other device reaches only the replica both use.
    mondo.tagli.add("tel|r1");
    mondo.tagli.add("tel|r2");
    const prima = new Set(await segmenti(mondo, "r0"));
    const raggiungibili = d.gestore.copieRaggiungibili.bind(d.gestore);
    vi.spyOn(d.gestore, "copieRaggiungibili").mockImplementationOnce(async (x) => {
      const [t, c] = loginDiProva("sito-tel");
      await altro.gestore.salva(null, t, c);
      return raggiungibili(x);
    });
    const [t, c] = loginDiProva("sito-pc");
    await d.gestore.salva(null, t, c);
    altro.gestore.fermaRiprova();

    const nuovi = (await segmenti(mondo, "r0")).filter((n) => !prima.has(n));
    expect(nuovi).toHaveLength(2);
    const nostro = (await segmenti(mondo, "r1")).filter((n) => !prima.has(n));
    expect(nostro).toHaveLength(1);
    expect(nuovi).toContain(nostro[0]);
    expect((await segmenti(mondo, "r2")).filter((n) => !prima.has(n))).toEqual(nostro);
    for (const copia of d.registro.voce(id)!.copie) expect(copia.ultimoEsito).toBe("allineata");
    expect(d.registro.blocchiTenuti(id)).toEqual([]);

    // The next save appends after the other writer's block, and the open
    // Bunch reads it in: the replica's kept read was not advanced past it.
    const [t2, c2] = loginDiProva("sito-pc-2");
    await d.gestore.salva(null, t2, c2);
    expect((await segmenti(mondo, "r0")).filter((n) => !prima.has(n))).toHaveLength(3);
    await d.gestore.riallinea(id);
    const codici = d.gestore.aperta!.elenco().map((v) => v.testata.codice);
    expect(codici.sort()).toEqual(["sito-pc", "sito-pc-2", "sito-tel"]);
    for (const rif of RIF) expect(await segmenti(mondo, rif)).toEqual(await segmenti(mondo, "r0"));
    d.gestore.fermaRiprova();
  });

  it("is acknowledged before the registry records a spread every replica took, and a crash meanwhile loses nothing", async () => {
    const archivio = new ArchivioMemoria();
    const { mondo, dispositivi, id } = await mondoConBunch(["pc"], archivio);
    const d = dispositivi[0]!;
    await d.gestore.apri(id, PASSWORD_PROVA);
    // The record after the acknowledgement never lands: the page crashed first.
    archivio.guastiInScrittura = 1;
    const [t, c] = loginDiProva("sito-salvato");
    await d.gestore.salva(null, t, c);
    // The record is no job on screen, but the exit waits for it.
    expect(d.gestore.lavoriInCorso).toBe(0);
    d.gestore.fermaRiprova();
    expect(d.gestore.puoUscire).toBe(false);
    await d.gestore.attendiDiffusioni();
    expect(d.gestore.puoUscire).toBe(true);
    const attesi = await segmenti(mondo, "r0");
    for (const rif of RIF) expect(await segmenti(mondo, rif)).toEqual(attesi);

    const dopo = await nuovoDispositivo(mondo, "pc", archivio.altraPagina());
    expect(dopo.registro.blocchiTenuti(id)).toEqual([]);
    await dopo.gestore.apri(id, PASSWORD_PROVA);
    expect(dopo.gestore.aperta!.elenco().map((v) => v.testata.codice)).toEqual(["sito-salvato"]);
    await dopo.gestore.riallinea(id);
    for (const copia of dopo.registro.voce(id)!.copie) {
      expect(copia.daAllineare).toBe(false);
      expect(copia.ultimoEsito).toBe("allineata");
    }
    dopo.gestore.fermaRiprova();
  });

  it.each([
    ["every replica took the segment", false, true],
    ["a replica missed it, so the block is kept first", true, false],
  ])("%s", async (_c, taglia, primaDelRecord) => {
    const { mondo, dispositivi, id } = await mondoConBunch(["pc"]);
    const d = dispositivi[0]!;
    await d.gestore.apri(id, PASSWORD_PROVA);
    if (taglia) mondo.tagli.add("pc|r1");
    const prima = new Set(await segmenti(mondo, "r0"));
    // The record is held until released, as a slow store would hold it.
    let rilascia!: () => void;
    const cancello = new Promise<void>((r) => (rilascia = r));
    const registra = d.registro.registraDiffusione.bind(d.registro);
    vi.spyOn(d.registro, "registraDiffusione").mockImplementationOnce(async (...a) => {
      await cancello;
      return registra(...a);
    });
    let risposto = false;
    const [t, c] = loginDiProva("sito");
    const salvato = d.gestore.salva(null, t, c).then(() => (risposto = true));
    await new Promise((r) => setTimeout(r, 20));
    expect(risposto).toBe(primaDelRecord);
    rilascia();
    await salvato;
    await d.gestore.attendiDiffusioni();
    const nuovo = (await segmenti(mondo, "r0")).filter((n) => !prima.has(n));
    expect(d.registro.blocchiTenuti(id).map((b) => b.nome)).toEqual(taglia ? nuovo : []);
    expect(d.registro.voce(id)!.copie.find((x) => x.rif === "r1")?.daAllineare).toBe(taglia);
    d.gestore.fermaRiprova();
  });

  it("a write no replica takes still fails the save, with nothing left running", async () => {
    const { mondo, dispositivi, id } = await mondoConBunch(["pc"]);
    const d = dispositivi[0]!;
    await d.gestore.apri(id, PASSWORD_PROVA);
    for (const rif of RIF) mondo.tagli.add("pc|" + rif);
    const [t, c] = loginDiProva("sito");
    await expect(d.gestore.salva(null, t, c)).rejects.toBeDefined();
    expect(d.gestore.diffusioni.size).toBe(0);
    expect(d.gestore.lavoriInCorso).toBe(0);
    expect(d.registro.blocchiTenuti(id)).toEqual([]);
    d.gestore.fermaRiprova();
  });
});
