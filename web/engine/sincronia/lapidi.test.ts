import { beforeAll, describe, expect, it, vi } from "vitest";
import { ErroreLapide, firmaContenitore, formati, type RecordLapide } from "../base";
import { byteCasuali, aBase64url, sodioPronto } from "../cripto";
import { concatena, fileLapide } from "../formato";
import { FileMemoria, LuogoMemoria } from "../luoghi";
import {
  Mondo,
  PASSWORD_PROVA,
  bunchCondiviso,
  lapideFirmata,
  loginDiProva,
  nuovoDispositivo,
  type Dispositivo,
} from "./mondo-di-prova";

beforeAll(() => sodioPronto());

const RIF = ["r0", "r1", "r2"];
const FILE = ["r0", "r1"];

async function mondoConBunch(): Promise<{ mondo: Mondo; d: Dispositivo; id: string }> {
  const mondo = new Mondo();
  mondo.file.set("r0", new FileMemoria({ nome: "r0" }));
  mondo.file.set("r1", new FileMemoria({ nome: "r1" }));
  mondo.cartelle.set("r2", new LuogoMemoria("r2"));
  const d = await nuovoDispositivo(mondo, "pc");
  const id = await bunchCondiviso(mondo, [d], RIF);
  return { mondo, d, id };
}

const campi = (id: string) => ({
  bunch: id,
  etichetta: "Condiviso",
  quando: "2025-01-01T00:00:00.000Z",
  dispositivo: "altro123",
  nomeDispositivo: "Telefono",
});

/** What anyone who knows the Bunch id can make: a record with a junk proof. */
const falsa = (id: string): RecordLapide => ({
  formato: formati.lapide,
  ...campi(id),
  prova: aBase64url(byteCasuali(80)),
});

/** A "lapide.json" frame appended to what the replica file holds. */
function aggiungiFrame(mondo: Mondo, rif: string, r: RecordLapide): void {
  const f = mondo.file.get(rif)!;
  const intero = fileLapide(r);
  const blocco = intero.subarray(firmaContenitore.length, intero.length - 4);
  f.dati = concatena([f.dati!, blocco]);
}

const conLapide = (d: Dispositivo, id: string) =>
  d.registro
    .voce(id)!
    .copie.filter((c) => c.lapide !== undefined)
    .map((c) => c.rif);

async function salva(d: Dispositivo, n: number): Promise<string> {
  const [t, c] = loginDiProva("sito" + n);
  return d.gestore.salva(null, t, c);
}

describe("a tombstone counts only once its proof verifies with the Bunch's keys", () => {
  it.each([
    {
      caso: "a forged frame in every file replica, Bunch open: reported, ignored, saves go on",
      aperto: true,
      genuina: false,
      segnate: [] as string[],
      respinte: 2,
    },
    {
      caso: "a forged frame in every file replica, Bunch closed: the replicas wait, the Bunch stands",
      aperto: false,
      genuina: false,
      segnate: [],
      respinte: 0,
    },
    {
      caso: "a genuine frame, Bunch open: the replicas are marked as tombstones",
      aperto: true,
      genuina: true,
      segnate: FILE,
      respinte: 0,
    },
    {
      caso: "a genuine frame, Bunch closed: nothing is decided until it opens",
      aperto: false,
      genuina: true,
      segnate: [],
      respinte: 0,
    },
  ])("$caso", async ({ aperto, genuina, segnate, respinte }) => {
    const { mondo, d, id } = await mondoConBunch();
    const c = await d.gestore.apri(id, PASSWORD_PROVA);
    const r = genuina ? await lapideFirmata(c.testata, campi(id)) : falsa(id);
    if (!aperto) d.gestore.chiudi();
    for (const rif of FILE) aggiungiFrame(mondo, rif, r);

    const risultato = await d.gestore.riallinea(id);
    expect(conLapide(d, id)).toEqual(segnate);
    expect(d.gestore.lapidiRespinte.size).toBe(respinte);
    const esiti = risultato!.copie;
    if (!aperto) {
      for (const rif of FILE) {
        const e = esiti.find(
          (x) => x.id === d.registro.voce(id)!.copie.find((k) => k.rif === rif)!.id,
        );
        expect(e?.errore).toContain("lapide che si può verificare solo a Bunch aperto");
      }
    }

    // The Bunch still opens from its replicas; an open Bunch decides.
    await d.gestore.apri(id, PASSWORD_PROVA);
    await d.gestore.riallinea(id);
    expect(conLapide(d, id)).toEqual(genuina ? FILE : []);
    if (!genuina) {
      expect(d.gestore.lapidiRespinte.size).toBe(2);
      await salva(d, 1);
      expect(d.gestore.aperta!.elenco()).toHaveLength(1);
    }
  });

  it("a forged tombstone met by a change is reported and the change goes through", async () => {
    const { d, id } = await mondoConBunch();
    await d.gestore.apri(id, PASSWORD_PROVA);
    const aperta = d.gestore.aperta!;
    const spia = vi.spyOn(aperta, "salva").mockRejectedValueOnce(new ErroreLapide(falsa(id)));
    await salva(d, 1);
    expect(spia).toHaveBeenCalledTimes(2);
    expect(conLapide(d, id)).toEqual([]);
    expect([...d.gestore.lapidiRespinte.values()].map((x) => x.bunch)).toEqual([id]);
  });

  it("a forged tombstone stops being honoured by its place, and a later genuine one still is", async () => {
    const { mondo, d, id } = await mondoConBunch();
    const c = await d.gestore.apri(id, PASSWORD_PROVA);
    aggiungiFrame(mondo, "r0", falsa(id));
    await d.gestore.riallinea(id);
    expect(conLapide(d, id)).toEqual([]);
    // A genuine deletion replaces the file; the ignored proof does not hide it.
    mondo.file.get("r0")!.dati = fileLapide(await lapideFirmata(c.testata, campi(id)));
    await d.gestore.riallinea(id);
    expect(conLapide(d, id)).toEqual(["r0"]);
  });
});
