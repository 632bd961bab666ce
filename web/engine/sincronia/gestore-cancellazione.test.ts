import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { ErroreLuogo, type RecordLapide } from "../base";
import { Cassaforte } from "../cassaforte";
import { aBase64url, byteCasuali, identitaDa, sodioPronto } from "../cripto";
import { fileLapide, leggiContenitore } from "../formato";
import { FileMemoria, FileReplica, LuogoMemoria } from "../luoghi";
import { ArchivioRegistro, Registro, creaLapide, type Copia } from "../registro";
import { Gestore } from "./gestore";
import {
  TESTO_ANCORA_DATI,
  TESTO_NON_PIU_LAPIDE,
  TESTO_SOLO_AMMINISTRATORI,
  firmatarioDi,
} from "./gestore-cancellazione";
import {
  FabbricaDiProva,
  KDF_PROVA,
  Mondo,
  PASSWORD_PROVA,
  loginDiProva,
  type Dispositivo,
} from "./mondo-di-prova";

beforeAll(() => sodioPronto());
afterEach(() => {
  vi.restoreAllMocks();
});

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

const LOCALE = "/home/u/P.morvel";
const NUVOLA = "/home/u/Dropbox/P.morvel";
const CHIAVETTA = "/media/u/USB/P.morvel";
const OCCASIONALE = "/home/u/Saltuaria/P.morvel";
const CARTELLA = "/home/u/Cartella";

/** A Bunch created in the first place, registered on every device through every place, open on the first. */
async function bunchSu(
  mondo: Mondo,
  dispositivi: readonly Dispositivo[],
  rifs: readonly string[],
): Promise<string> {
  for (const r of rifs) {
    if (r === CARTELLA) mondo.cartelle.set(r, new LuogoMemoria(r));
    else mondo.file.set(r, new FileMemoria({ nome: r }));
  }
  const [primo] = rifs as [string];
  const creatore = dispositivi[0]!;
  const luogo = await new FabbricaDiProva(mondo, creatore.nome).apri({
    rif: primo,
    formato: "file",
  } as Copia);
  const c = await Cassaforte.crea(luogo, {
    etichetta: "P",
    password: PASSWORD_PROVA,
    dispositivo: creatore.registro.dispositivo,
    kdf: KDF_PROVA,
  });
  const testata = c.testata;
  c.chiudi();
  for (const d of dispositivi) {
    for (const rif of rifs) {
      const { copia } = await d.registro.aggiungiCopia(testata, {
        tipo: "disco",
        descrizione: rif,
        rif,
        ...(rif === CARTELLA ? {} : { formato: "file" as const }),
        daCreare: rif !== primo,
      });
      if (rif === OCCASIONALE) await d.registro.impostaOccasionale(testata.id, copia.id, true);
    }
  }
  await creatore.gestore.apri(testata.id, PASSWORD_PROVA);
  const [t, b] = loginDiProva("alfa");
  await creatore.gestore.salva(null, t, b);
  return testata.id;
}

const lapideIn = async (mondo: Mondo, rif: string) =>
  new FileReplica(mondo.file.get(rif)!.vistaSenzaBlocco()).lapide(true);

const copiaDi = (d: Dispositivo, id: string, rif: string) =>
  d.registro.voce(id)!.copie.find((c) => c.rif === rif)!;

describe("deleting a Bunch from this device", () => {
  it("gives each registered replica its fate and lists a hand copy beside one", async () => {
    const mondo = new Mondo();
    const d = await dispositivo(mondo, "pc");
    const id = await bunchSu(mondo, [d], [LOCALE, NUVOLA, CHIAVETTA, OCCASIONALE, CARTELLA]);
    const cartellaPrima = new Map(mondo.cartelle.get(CARTELLA)!.file);
    // A copy made by hand next to the cloud file, never registered.
    const mano = new FileMemoria({ nome: "/home/u/Dropbox/P (copia).morvel" });
    mano.dati = mondo.file.get(NUVOLA)!.dati!.slice();
    const fabbrica = d.gestore.fabbrica as FabbricaDiProva & {
      vicine?: (c: Copia) => Promise<unknown[]>;
    };
    fabbrica.vicine = async (c: Copia) =>
      c.rif === NUVOLA ? [new FileReplica(mano.vistaSenzaBlocco())] : [];

    const esiti = await d.gestore.cancellaBunch(id, PASSWORD_PROVA);

    expect(esiti.map((e) => [e.descrizione, e.esito])).toEqual([
      [LOCALE, "cancellata"],
      ["/home/u/Dropbox/P (copia).morvel (altro dispositivo)", "a-mano"],
      [NUVOLA, "lapide"],
      [CHIAVETTA, "lapide"],
      [OCCASIONALE, "lapide"],
      [CARTELLA, "a-mano"],
    ]);
    expect(mondo.file.get(LOCALE)!.dati).toBeNull();
    for (const rif of [NUVOLA, CHIAVETTA, OCCASIONALE]) {
      const r = await lapideIn(mondo, rif);
      expect(r?.bunch).toBe(id);
      expect(typeof r?.firma).toBe("string");
    }
    expect(leggiContenitore(mano.dati!).blocchi.some((b) => b.nome === "morvel.json")).toBe(true);
    expect(mondo.cartelle.get(CARTELLA)!.file).toEqual(cartellaPrima);
    expect(d.gestore.aperta).toBeNull();
    expect(d.registro.voce(id)).toBeUndefined();
    const record = d.registro.cancellato(id)!;
    expect(record.restano).toBeUndefined();
    expect(record.lapidi!.map((c) => c.rif)).toEqual([NUVOLA, CHIAVETTA, OCCASIONALE]);
  });

  it("keeps an unreachable replica waiting and gives it its tombstone once back", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      const mondo = new Mondo();
      const d = await dispositivo(mondo, "pc");
      const id = await bunchSu(mondo, [d], [LOCALE, NUVOLA]);
      mondo.tagli.add("pc|" + NUVOLA);

      const prima = await d.gestore.cancellaBunch(id, PASSWORD_PROVA);

      expect(prima.map((e) => e.esito)).toEqual(["cancellata", "in-attesa"]);
      expect(d.registro.cancellato(id)!.restano!.map((c) => c.rif)).toEqual([NUVOLA]);
      expect(d.registro.cancellatiConLavoro()).toHaveLength(1);
      expect(d.gestore.fase).not.toBe("in-corso");
      mondo.tagli.clear();

      await d.gestore.riallineaInAttesa();

      expect((await lapideIn(mondo, NUVOLA))?.bunch).toBe(id);
      expect(d.registro.cancellatiConLavoro()).toHaveLength(0);
      expect(d.registro.cancellato(id)!.lapidi!.map((c) => c.rif)).toEqual([NUVOLA]);
      d.gestore.fermaRiprova();
    } finally {
      vi.useRealTimers();
    }
  });

  it("is refused to a user who is not among the remembered administrators, with nothing changed", async () => {
    const mondo = new Mondo();
    const d = await dispositivo(mondo, "pc");
    const id = await bunchSu(mondo, [d], [LOCALE]);
    d.gestore.chiudi();
    const altro = identitaDa(byteCasuali(32));
    await d.registro.ricordaUtenti(id, [aBase64url(altro.firma.pubblica)], {});
    const prima = mondo.file.get(LOCALE)!.dati!.slice();

    await expect(d.gestore.cancellaBunch(id, PASSWORD_PROVA)).rejects.toThrow(
      TESTO_SOLO_AMMINISTRATORI,
    );
    expect(d.registro.cancellato(id)).toBeUndefined();
    expect(mondo.file.get(LOCALE)!.dati).toEqual(prima);
  });

  it("removes a tombstone file only while it is still a tombstone of this Bunch", async () => {
    const mondo = new Mondo();
    const d = await dispositivo(mondo, "pc");
    const id = await bunchSu(mondo, [d], [NUVOLA, CHIAVETTA]);
    await d.gestore.cancellaBunch(id, PASSWORD_PROVA);
    // Someone put a Bunch back at one of the paths.
    mondo.file.get(CHIAVETTA)!.dati = mondo.file.get(NUVOLA)!.dati!.slice();
    const altro = new FileMemoria({ nome: "x" });
    const x = await Cassaforte.crea(new FileReplica(altro), {
      etichetta: "Altro",
      password: PASSWORD_PROVA,
      dispositivo: "altro123",
      kdf: KDF_PROVA,
    });
    x.chiudi();
    mondo.file.get(CHIAVETTA)!.dati = altro.dati!.slice();

    const esiti = await d.gestore.togliLapidi(id);

    expect(esiti).toEqual([
      { descrizione: NUVOLA, esito: "cancellata" },
      { descrizione: CHIAVETTA, esito: "a-mano", errore: TESTO_NON_PIU_LAPIDE },
    ]);
    expect(mondo.file.get(NUVOLA)!.dati).toBeNull();
    expect(mondo.file.get(CHIAVETTA)!.dati).toEqual(altro.dati);
    expect(d.registro.cancellato(id)!.lapidi).toBeUndefined();
  });
});

describe("a replica a deletion cannot read", () => {
  it.each([
    // Moved away, or on a volume not mounted: the file is still somewhere.
    ["its folder cannot be found", "Cartella non trovata: «/media/u/USB»", "in-attesa"],
    ["out of reach", "Luogo «/media/u/USB/P.morvel» non raggiungibile.", "in-attesa"],
    // Known gone: its folder is there and the file is not.
    ["its file is gone", "Replica «/media/u/USB/P.morvel» non trovata.", "cancellata"],
  ])("when %s, its tombstone is %s", async (_, testo, esito) => {
    const mondo = new Mondo();
    const d = await dispositivo(mondo, "pc");
    const id = await bunchSu(mondo, [d], [LOCALE, CHIAVETTA]);
    await d.gestore.cancellaBunch(id, PASSWORD_PROVA);
    expect(d.registro.cancellato(id)!.lapidi!.map((c) => c.rif)).toEqual([CHIAVETTA]);
    vi.spyOn(d.gestore.fabbrica, "apri").mockRejectedValue(new ErroreLuogo(testo));

    const esiti = await d.gestore.togliLapidi(id);

    expect(esiti.map((e) => e.esito)).toEqual([esito]);
    expect(d.registro.cancellato(id)!.lapidi?.length ?? 0).toBe(esito === "in-attesa" ? 1 : 0);
  });
});

describe("a tombstone found in a replica", () => {
  type Firma = "mia" | "nessuna" | "altra" | "amministratore";
  it.each<{ caso: string; firma: Firma; amministratori: boolean; vera: boolean }>([
    { caso: "signed with my own key", firma: "mia", amministratori: false, vera: true },
    { caso: "unsigned", firma: "nessuna", amministratori: false, vera: false },
    { caso: "signed with another key", firma: "altra", amministratori: false, vera: false },
    {
      caso: "signed by a remembered administrator",
      firma: "amministratore",
      amministratori: true,
      vera: true,
    },
    { caso: "signed by me, not an administrator", firma: "mia", amministratori: true, vera: false },
  ])("$caso is genuine: $vera", async ({ firma, amministratori, vera }) => {
    const mondo = new Mondo();
    const d = await dispositivo(mondo, "pc");
    const id = await bunchSu(mondo, [d], [LOCALE, NUVOLA]);
    d.gestore.chiudi();
    const ammin = identitaDa(byteCasuali(32));
    if (amministratori) {
      await d.registro.ricordaUtenti(id, [aBase64url(ammin.firma.pubblica)], {});
    }
    const { chiave, identita } = await d.gestore.sbloccoDalla(id, PASSWORD_PROVA);
    const firmatari = {
      mia: firmatarioDi(identita),
      nessuna: null,
      altra: firmatarioDi(identitaDa(byteCasuali(32))),
      amministratore: firmatarioDi(ammin),
    };
    const r: RecordLapide = creaLapide(
      chiave,
      {
        bunch: id,
        etichetta: "P",
        quando: new Date().toISOString(),
        dispositivo: "altro123",
        nomeDispositivo: "Telefono",
      },
      firmatari[firma],
    );
    mondo.file.get(NUVOLA)!.dati = fileLapide(r);
    await d.registro.segnaLapide(id, copiaDi(d, id, NUVOLA).id, {
      quando: r.quando,
      nomeDispositivo: r.nomeDispositivo,
      etichetta: r.etichetta,
    });
    const prima = mondo.file.get(LOCALE)!.dati!.slice();

    await expect(d.gestore.togliSoloLapidi(id)).rejects.toThrow(TESTO_ANCORA_DATI);
    const trovata = await d.gestore.verificaLapideCon(id, PASSWORD_PROVA);

    expect(trovata === null ? null : trovata.prova).toBe(vera ? r.prova : null);
    expect(mondo.file.get(LOCALE)!.dati).toEqual(prima);
    if (vera) {
      // Acting on it gives the replicas left here the same tombstone or deletes them.
      const esiti = await d.gestore.cancellaDaLapide(id, trovata!);
      expect(esiti).toEqual([{ descrizione: LOCALE, esito: "cancellata" }]);
      expect(mondo.file.get(LOCALE)!.dati).toBeNull();
    }
  });

  it("forgets a Bunch whose every replica here is a tombstone, writing nothing", async () => {
    const mondo = new Mondo();
    const d = await dispositivo(mondo, "pc");
    const id = await bunchSu(mondo, [d], [NUVOLA]);
    d.gestore.chiudi();
    await d.registro.segnaLapide(id, copiaDi(d, id, NUVOLA).id, {
      quando: "2025-01-01T00:00:00.000Z",
      nomeDispositivo: "Telefono",
      etichetta: "P",
    });
    const prima = mondo.file.get(NUVOLA)!.dati!.slice();

    await d.gestore.togliSoloLapidi(id);

    expect(d.registro.voce(id)).toBeUndefined();
    expect(d.registro.cancellato(id)).toMatchObject({ id });
    expect(d.registro.cancellatiConLavoro()).toHaveLength(0);
    expect(mondo.file.get(NUVOLA)!.dati).toEqual(prima);
  });
});
