import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { ErroreLapide, type RecordLapide } from "../base";
import { Cassaforte } from "../cassaforte";
import { jsonBlocco, sodioPronto } from "../cripto";
import { leggiContenitore } from "../formato";
import { FileMemoria, LuogoMemoria } from "../luoghi";
import { type Copia } from "../registro";
import { TESTO_LAPIDI_APRI, copieDaVerificare } from "./gestore-tipi";
import {
  Mondo,
  PASSWORD_PROVA,
  blocchiDi,
  bunchCondiviso,
  lapideFirmata,
  loginDiProva,
  nuovoDispositivo,
  type Dispositivo,
} from "./mondo-di-prova";

beforeAll(() => sodioPronto());
afterEach(() => {
  vi.useRealTimers();
});

const RIF = ["r0", "r1", "r2"];

async function mondoConBunch(): Promise<{ mondo: Mondo; d: Dispositivo; id: string }> {
  const mondo = new Mondo();
  mondo.file.set("r0", new FileMemoria({ nome: "r0" }));
  mondo.file.set("r1", new FileMemoria({ nome: "r1" }));
  mondo.cartelle.set("r2", new LuogoMemoria("r2"));
  const d = await nuovoDispositivo(mondo, "pc");
  const id = await bunchCondiviso(mondo, [d], RIF);
  return { mondo, d, id };
}

async function salva(d: Dispositivo, n: number): Promise<string> {
  const [t, c] = loginDiProva("sito" + n);
  return d.gestore.salva(null, t, c);
}

const copiaDi = (d: Dispositivo, id: string, rif: string) =>
  d.registro.voce(id)!.copie.find((c) => c.rif === rif)!;

describe("opening", () => {
  it("opens from the first replica with this Bunch's header, noting the others", async () => {
    const { mondo, d, id } = await mondoConBunch();
    await d.gestore.apri(id, PASSWORD_PROVA);
    d.gestore.chiudi();
    // The preferred replica lost its file, the second holds another Bunch.
    mondo.file.get("r0")!.dati = null;
    const altra = mondo.cartelle.get("r2")!;
    altra.file.set(
      "morvel.json",
      jsonBlocco({
        ...JSON.parse(new TextDecoder().decode(altra.file.get("morvel.json"))),
        chiave: "x",
      }),
    );
    const c = await d.gestore.apri(id, PASSWORD_PROVA, copiaDi(d, id, "r2").id);
    expect(c.id).toBe(id);
    expect(d.gestore.copiaAttuale?.rif).toBe("r1");
    // The discordant replica neither was opened nor received anything.
    const sync = d.gestore.ultimoAllineamento!;
    expect(sync.copie.map((e) => [e.stato, e.errore])).toEqual([
      [
        "irraggiungibile",
        "il file della replica non c'è più (cancellato o spostato): non lo ricreo",
      ],
      ["allineata", undefined],
      ["discorde", "stesso Bunch ma testata diversa"],
    ]);
  });

  it("a wrong password stops at the first replica with the right header", async () => {
    const { mondo, d, id } = await mondoConBunch();
    await d.gestore.apri(id, PASSWORD_PROVA);
    d.gestore.chiudi();
    mondo.tagli.add("pc|r0");
    await expect(d.gestore.apri(id, "sbagliata-del-tutto-1234")).rejects.toThrow(
      "Password sbagliata.",
    );
    mondo.tagli.add("pc|r1");
    mondo.tagli.add("pc|r2");
    await expect(d.gestore.apri(id, PASSWORD_PROVA)).rejects.toThrow(
      /^Nessuna replica raggiungibile\.\nr0: Luogo «r0» non raggiungibile\.\nr1: /,
    );
    await expect(d.gestore.apri("ignoto", PASSWORD_PROVA)).rejects.toThrow(
      "Bunch sconosciuto su questo dispositivo.",
    );
  });

  it("an opening abandoned while the password is checked wipes its keys and opens nothing", async () => {
    const { d, id } = await mondoConBunch();
    const chiusa = vi.spyOn(Cassaforte.prototype, "chiudi");
    const annulla = new AbortController();
    const cambi = vi.fn();
    d.gestore.addEventListener("cambio", cambi);
    const apertura = d.gestore.apri(id, PASSWORD_PROVA, null, { segnale: annulla.signal });
    annulla.abort();
    await expect(apertura).rejects.toThrow("Apertura annullata.");
    expect(d.gestore.aperta).toBeNull();
    expect(chiusa.mock.contexts.some((c) => (c as Cassaforte).chiusa)).toBe(true);
    chiusa.mockRestore();
    // Only the close that starts every opening was announced.
    expect(cambi).toHaveBeenCalledTimes(1);
    // A later opening is not touched by the old signal.
    await expect(d.gestore.apri(id, PASSWORD_PROVA)).resolves.toBeTruthy();
  });

  it.each([
    [
      "every replica dissociated",
      "Tutte le repliche di questo Bunch sono dissociate: riassociane una.",
      false,
    ],
    ["the replicas tombstoned", TESTO_LAPIDI_APRI, true],
  ])("refuses to open with %s", async (_n, testo, lapide) => {
    const { d, id } = await mondoConBunch();
    for (const c of d.registro.voce(id)!.copie) {
      if (lapide) {
        await d.registro.segnaLapide(id, c.id, {
          quando: "q",
          nomeDispositivo: "n",
          etichetta: "e",
        });
      } else {
        await d.registro.dissocia(id, c.id);
      }
    }
    await expect(d.gestore.apri(id, PASSWORD_PROVA)).rejects.toThrow(testo);
  });
});

describe("changes and spreading", () => {
  it("a form holding typed changes keeps the exit held whatever the manager's own state does", async () => {
    const { d, id } = await mondoConBunch();
    const uscite: boolean[] = [];
    // A slow host: each value arrives after the one before it has answered.
    (d.gestore as unknown as { inviaPuoUscire: (v: boolean) => Promise<void> }).inviaPuoUscire =
      async (v) => {
        await new Promise((ok) => setTimeout(ok, 5));
        uscite.push(v);
      };
    await d.gestore.apri(id, PASSWORD_PROVA);
    const salvataggio = salva(d, 1);
    d.gestore.trattieniUscita(true);
    await salvataggio;
    expect(await d.gestore.tentaPrimaDiUscire()).toBe(true);
    await d.gestore.attendiDiffusioni();
    await vi.waitFor(() => expect(uscite.length).toBeGreaterThan(0));
    await new Promise((ok) => setTimeout(ok, 50));
    // The manager is free, the form is not: the host is left holding.
    expect(d.gestore.puoUscire).toBe(true);
    expect(uscite.at(-1)).toBe(false);
    d.gestore.trattieniUscita(false);
    await vi.waitFor(() => expect(uscite.at(-1)).toBe(true));
    d.gestore.trattieniUscita(true);
    await vi.waitFor(() => expect(uscite.at(-1)).toBe(false));
  });

  it("a change holds the exit from its first step, and a save reaches every replica", async () => {
    const { mondo, d, id } = await mondoConBunch();
    const uscite: boolean[] = [];
    (d.gestore as unknown as { inviaPuoUscire: (v: boolean) => Promise<void> }).inviaPuoUscire =
      async (v) => {
        uscite.push(v);
      };
    await d.gestore.apri(id, PASSWORD_PROVA);
    const salvataggio = salva(d, 1);
    expect(d.gestore.puoUscire).toBe(false);
    expect(d.gestore.fase).toBe("in-corso");
    await salvataggio;
    const attesi = [...(await blocchiDi(mondo, "r0")).keys()].sort();
    for (const rif of RIF) expect([...(await blocchiDi(mondo, rif)).keys()].sort()).toEqual(attesi);
    expect(d.registro.inAttesa(id)).toBe(0);
    // The post-change synchronisation is pending: the exit stays held.
    expect(d.gestore.puoUscire).toBe(false);
    expect(await d.gestore.tentaPrimaDiUscire()).toBe(true);
    await Promise.resolve();
    expect(uscite.at(-1)).toBe(true);
    expect(uscite).toContain(false);
  });

  it("a replica that missed earlier changes stays waiting after taking a new segment", async () => {
    const { mondo, d, id } = await mondoConBunch();
    await d.gestore.apri(id, PASSWORD_PROVA);
    mondo.tagli.add("pc|r2");
    await salva(d, 1);
    expect(copiaDi(d, id, "r2").daAllineare).toBe(true);
    mondo.tagli.delete("pc|r2");
    await salva(d, 2);
    expect(copiaDi(d, id, "r2").daAllineare).toBe(true);
    expect(copiaDi(d, id, "r1").daAllineare).toBe(false);
    await d.gestore.riallinea(id);
    expect(d.registro.inAttesa(id)).toBe(0);
    d.gestore.fermaRiprova();
  });

  it("a sync that listed the replicas before a change does not clear the flags that change set", async () => {
    const { mondo, d, id } = await mondoConBunch();
    await d.gestore.apri(id, PASSWORD_PROVA);
    await d.gestore.riallinea(id);
    // Hold the sync between its listings and its record, then change meanwhile.
    const cartella = mondo.cartelle.get("r2")!;
    const elenca = cartella.elenca.bind(cartella);
    let libera!: () => void;
    const fermo = new Promise<void>((r) => (libera = r));
    let trattieni = true;
    cartella.elenca = async (s) => {
      const n = await elenca(s);
      if (trattieni && s === "ric") await fermo;
      return n;
    };
    const sync = d.gestore.riallinea(id);
    await new Promise((r) => setTimeout(r, 10));
    trattieni = false;
    mondo.tagli.add("pc|r2");
    await salva(d, 1);
    mondo.tagli.delete("pc|r2");
    libera();
    await sync;
    expect(copiaDi(d, id, "r2").daAllineare).toBe(true);
    d.gestore.fermaRiprova();
  });

  it("a genuine tombstone met by a change is recorded and not written around", async () => {
    const { d, id } = await mondoConBunch();
    await d.gestore.apri(id, PASSWORD_PROVA);
    const aperta = d.gestore.aperta!;
    const lapide: RecordLapide = await lapideFirmata(aperta.testata, {
      bunch: id,
      etichetta: "Condiviso",
      quando: "2025-01-01T00:00:00.000Z",
      dispositivo: "altro123",
      nomeDispositivo: "Telefono",
    });
    const spia = vi.spyOn(aperta, "salva").mockRejectedValue(new ErroreLapide(lapide));
    await expect(salva(d, 1)).rejects.toBeInstanceOf(ErroreLapide);
    expect(spia).toHaveBeenCalledTimes(1);
    expect(d.gestore.copiaAttuale?.rif).toBe("r0");
    expect(copiaDi(d, id, "r0").lapide).toEqual({
      quando: lapide.quando,
      nomeDispositivo: "Telefono",
      etichetta: "Condiviso",
    });
    expect(d.gestore.lapidi.get(id + "|" + copiaDi(d, id, "r0").id)).toEqual(lapide);
  });

  it("a segment the open Bunch accepted but no replica holds any more is written back", async () => {
    const { mondo, d, id } = await mondoConBunch();
    await d.gestore.apri(id, PASSWORD_PROVA);
    await d.gestore.riallinea(id);
    const prima = new Map(
      RIF.filter((r) => mondo.file.has(r)).map((r) => [r, mondo.file.get(r)!.dati!.slice()]),
    );
    const cartellaPrima = new Map(mondo.cartelle.get("r2")!.file);
    await salva(d, 1);
    // Every cloud client brings back a copy from before the save.
    for (const [r, dati] of prima) mondo.file.get(r)!.dati = dati;
    const cartella = mondo.cartelle.get("r2")!;
    cartella.file.clear();
    for (const [k, v] of cartellaPrima) cartella.file.set(k, v);
    await d.gestore.riallinea(id);
    const attesi = [...d.gestore.aperta!.segmentiLetti].map((n) => "seg/" + n).sort();
    for (const rif of RIF) {
      const seg = [...(await blocchiDi(mondo, rif)).keys()].filter((k) => k.startsWith("seg/"));
      expect(seg.sort()).toEqual(attesi);
    }
    expect(d.gestore.aperta!.elenco().map((v) => v.testata.codice)).toEqual(["sito1"]);
    d.gestore.fermaRiprova();
  });
});

describe("blocks kept until every replica holds them", () => {
  it.each([
    ["synchronised while the Bunch is locked", false],
    ["synchronised after reopening from the rolled-back replica", true],
  ])("a save only the replica in use took survives its rollback, %s", async (_caso, riapri) => {
    const { mondo, d, id } = await mondoConBunch();
    await d.gestore.apri(id, PASSWORD_PROVA);
    const file = mondo.file.get("r0")!;
    const vecchio = file.dati!.slice();
    const prima = new Set((await blocchiDi(mondo, "r0")).keys());
    mondo.tagli.add("pc|r1");
    mondo.tagli.add("pc|r2");
    const rec = await salva(d, 1);
    const nuovi = [...(await blocchiDi(mondo, "r0")).keys()].filter((n) => !prima.has(n));
    expect(nuovi).toHaveLength(1);
    expect(d.registro.blocchiTenuti(id).map((b) => b.nome)).toEqual(nuovi);
    d.gestore.chiudi();
    // A cloud client puts back the copy it had before the save.
    file.dati = vecchio;
    mondo.tagli.clear();
    if (riapri) await d.gestore.apri(id, PASSWORD_PROVA);
    const r = await d.gestore.riallinea(id);
    expect(r?.completo).toBe(true);
    for (const rif of RIF) expect([...(await blocchiDi(mondo, rif)).keys()]).toContain(nuovi[0]);
    expect(d.registro.blocchiTenuti(id)).toEqual([]);
    if (!riapri) await d.gestore.apri(id, PASSWORD_PROVA);
    expect(d.gestore.aperta?.elenco().map((v) => v.rec)).toContain(rec);
    d.gestore.fermaRiprova();
  });

  it("a save that reached every replica is not kept", async () => {
    const { d, id } = await mondoConBunch();
    await d.gestore.apri(id, PASSWORD_PROVA);
    await salva(d, 1);
    expect(d.registro.blocchiTenuti(id)).toEqual([]);
    d.gestore.fermaRiprova();
  });
});

describe("the check of every block", () => {
  it.each([
    ["never checked", undefined, true],
    ["checked an hour ago", "2026-03-01T09:00:00.000Z", false],
    ["checked a day ago", "2026-02-28T10:00:00.000Z", true],
    ["checked an hour ahead of the clock", "2026-03-01T11:00:00.000Z", false],
    ["checked two days ahead of the clock", "2026-03-03T10:00:00.000Z", true],
    ["with a time that is no time", "ieri", true],
  ])("a replica %s is due: %s", (_caso, verificata, dovuta) => {
    const copia = { id: "c1", ...(verificata === undefined ? {} : { verificata }) } as Copia;
    expect(copieDaVerificare([copia], Date.parse("2026-03-01T10:00:00.000Z")).has("c1")).toBe(
      dovuta,
    );
  });

  it("runs at most once a day per replica, never while the exit waits, and repairs what it finds", async () => {
    const { mondo, d, id } = await mondoConBunch();
    await d.gestore.apri(id, PASSWORD_PROVA);
    await salva(d, 1);
    vi.useFakeTimers({ now: Date.now(), toFake: ["Date"] });
    await d.gestore.riallinea(id);
    const primo = copiaDi(d, id, "r2").verificata;
    expect(primo).toBeDefined();
    for (const rif of RIF) expect(copiaDi(d, id, rif).verificata).toBeDefined();

    // A bit flips in a block every replica lists: no copy ever reads it.
    const cartella = mondo.cartelle.get("r2")!;
    const nome = [...cartella.file.keys()].find((k) => k.startsWith("seg/"))!;
    const sano = cartella.file.get(nome)!;
    const guasto = sano.slice();
    guasto[0] = guasto[0]! ^ 1;
    cartella.file.set(nome, guasto);
    const guastoOra = () => cartella.file.get(nome)!.some((x, i) => x !== sano[i]);

    vi.setSystemTime(Date.now() + 23 * 3600_000);
    await d.gestore.riallinea(id);
    expect(guastoOra()).toBe(true);
    expect(copiaDi(d, id, "r2").verificata).toBe(primo);

    vi.setSystemTime(Date.now() + 2 * 3600_000);
    await d.registro.segnaDaAllineare(id);
    expect(await d.gestore.tentaPrimaDiUscire()).toBe(true);
    expect(guastoOra()).toBe(true);

    await d.gestore.riallinea(id);
    expect(guastoOra()).toBe(false);
    expect(copiaDi(d, id, "r2").verificata! > primo!).toBe(true);
    expect(copiaDi(d, id, "r2").ultimoEsito).toBe("allineata");
    d.gestore.fermaRiprova();
  });
  it("a damaged block of the folder replica in use is repaired at once and then read", async () => {
    const { mondo, d, id } = await mondoConBunch();
    await d.gestore.apri(id, PASSWORD_PROVA);
    await salva(d, 1);
    await salva(d, 2);
    await d.gestore.riallinea(id);
    d.gestore.chiudi();
    const cartella = mondo.cartelle.get("r2")!;
    const nome = [...cartella.file.keys()]
      .filter((k) => k.startsWith("seg/"))
      .sort()
      .at(-1)!;
    const sano = cartella.file.get(nome)!;
    cartella.file.set(
      nome,
      sano.map((x, i) => (i === 0 ? x ^ 1 : x)),
    );

    await d.gestore.apri(id, PASSWORD_PROVA, copiaDi(d, id, "r2").id);
    expect(d.gestore.copiaAttuale?.rif).toBe("r2");
    await d.gestore.riallinea(id);
    expect(cartella.file.get(nome)).toEqual(sano);
    expect(d.gestore.aperta!.elenco()).toHaveLength(2);
    d.gestore.fermaRiprova();
  });
});

describe("timers", () => {
  it("three changes 10 s apart lead to one sync 30 s after the third", async () => {
    const { d, id } = await mondoConBunch();
    await d.gestore.apri(id, PASSWORD_PROVA);
    vi.useFakeTimers();
    const riallinea = vi.spyOn(d.gestore, "riallinea");
    for (let i = 0; i < 3; i++) {
      await salva(d, i);
      await vi.advanceTimersByTimeAsync(10_000);
    }
    expect(riallinea).not.toHaveBeenCalled();
    expect(d.gestore.sincronizzazioneProgrammata).toBe(Date.now() + 20_000);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(riallinea).toHaveBeenCalledTimes(1);
    expect(d.gestore.sincronizzazioneProgrammata).toBeNull();
    expect(d.gestore.puoUscire).toBe(true);
  });

  it.each([
    ["the timer fires", false, false],
    ["the timer fires after a background save", true, false],
    ["the exit runs it at once", false, true],
  ])(
    "the exit stays held from a change to the end of its spread when %s",
    async (_caso, sottofondo, subito) => {
      const { d, id } = await mondoConBunch();
      await d.gestore.apri(id, PASSWORD_PROVA);
      vi.useFakeTimers();
      const visti: (boolean | "sincronizzato")[] = [];
      d.gestore.addEventListener("cambio", () => visti.push(d.gestore.puoUscire));
      const riallinea = d.gestore.riallinea.bind(d.gestore);
      vi.spyOn(d.gestore, "riallinea").mockImplementation(async (...a) => {
        const r = await riallinea(...a);
        visti.push("sincronizzato");
        return r;
      });
      const [t, c] = loginDiProva("sito");
      await d.gestore.salva(null, t, c, undefined, { sottofondo });
      await d.gestore.attendiDiffusioni();
      if (subito) await d.gestore.tentaPrimaDiUscire();
      else await vi.advanceTimersByTimeAsync(30_000);
      expect(d.gestore.puoUscire).toBe(true);
      // Nothing frees the exit before the post-change synchronisation ended.
      const fine = visti.indexOf("sincronizzato");
      expect(fine).toBeGreaterThan(0);
      expect(visti.slice(0, fine)).not.toContain(true);
    },
  );

  it("the post-change sync remembers every changed Bunch", async () => {
    const { d } = await mondoConBunch();
    vi.useFakeTimers();
    const riallinea = vi.spyOn(d.gestore, "riallinea").mockResolvedValue(null);
    d.gestore.programmaDopoModifica("A");
    d.gestore.programmaDopoModifica("B");
    await vi.advanceTimersByTimeAsync(30_000);
    expect(riallinea.mock.calls.map((c) => c[0])).toEqual(["A", "B"]);
  });

  it("a full sync of a changed Bunch drops its pending post-change sync, not another Bunch's", async () => {
    const { d, id } = await mondoConBunch();
    await d.gestore.apri(id, PASSWORD_PROVA);
    vi.useFakeTimers();
    await salva(d, 1);
    await d.gestore.attendiDiffusioni();
    expect(d.gestore.fase).toBe("in-attesa");
    await d.gestore.riallinea(id);
    expect([d.gestore.sincronizzazioneProgrammata, d.gestore.fase]).toEqual([null, "ferma"]);

    const riallinea = vi.spyOn(d.gestore, "riallinea");
    d.gestore.programmaDopoModifica("altro");
    await salva(d, 2);
    await d.gestore.attendiDiffusioni();
    await d.gestore.riallinea(id);
    expect(d.gestore.sincronizzazioneProgrammata).not.toBeNull();
    riallinea.mockClear();
    riallinea.mockResolvedValue(null);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(riallinea.mock.calls.map((c) => c[0])).toEqual(["altro"]);
  });

  it("an unreachable replica is retried after 2, 5, 15, 30, 60, 60 s until it answers", async () => {
    const { mondo, d, id } = await mondoConBunch();
    await d.gestore.apri(id, PASSWORD_PROVA);
    vi.useFakeTimers();
    mondo.tagli.add("pc|r1");
    await salva(d, 1);
    expect(d.gestore.tentativo).toBe(1);
    for (const passo of [2, 5, 15, 30, 60, 60]) {
      const prima = d.gestore.tentativo;
      await vi.advanceTimersByTimeAsync(passo * 1000 - 1);
      expect(d.gestore.tentativo).toBe(prima);
      await vi.advanceTimersByTimeAsync(1);
      expect(d.gestore.tentativo).toBe(prima + 1);
      expect(d.gestore.fase).toBe("in-attesa");
      expect(d.gestore.puoUscire).toBe(false);
    }
    mondo.tagli.delete("pc|r1");
    await vi.advanceTimersByTimeAsync(60_000);
    expect(d.registro.inAttesa(id)).toBe(0);
    expect(d.gestore.tentativo).toBe(0);
    expect(d.gestore.fase).toBe("ferma");
    expect(d.gestore.puoUscire).toBe(true);
  });

  it("occasional replicas never hold the exit; other waiting ones do even with no timer", async () => {
    const { mondo, d, id } = await mondoConBunch();
    await d.gestore.apri(id, PASSWORD_PROVA);
    await d.gestore.tentaPrimaDiUscire();
    mondo.tagli.add("pc|r2");
    await d.registro.segnaDaAllineare(id);
    await d.registro.segna(id, [
      { id: copiaDi(d, id, "r0").id, ok: true, testo: "allineata" },
      { id: copiaDi(d, id, "r1").id, ok: true, testo: "allineata" },
    ]);
    d.gestore.fermaRiprova();
    expect([d.gestore.fase, d.gestore.puoUscire]).toEqual(["errore", false]);
    await d.registro.impostaOccasionale(id, copiaDi(d, id, "r2").id, true);
    expect(d.gestore.puoUscire).toBe(true);
  });

  it("the periodic sync is off at 0 and skips a run while a job is running", async () => {
    const { d } = await mondoConBunch();
    vi.useFakeTimers();
    const riallinea = vi.spyOn(d.gestore, "riallinea").mockResolvedValue(null);
    d.gestore.impostaSincroniaPeriodica(0);
    await vi.advanceTimersByTimeAsync(10 * 60_000);
    expect(riallinea).not.toHaveBeenCalled();
    d.gestore.impostaSincroniaPeriodica(2);
    await vi.advanceTimersByTimeAsync(2 * 60_000);
    expect(riallinea).toHaveBeenCalledTimes(1);
    d.gestore.lavoriInCorso++;
    await vi.advanceTimersByTimeAsync(2 * 60_000);
    expect(riallinea).toHaveBeenCalledTimes(1);
    d.gestore.lavoriInCorso--;
    d.gestore.fermaRiprova();
  });

  it("retry runs never overlap", async () => {
    const { d, id } = await mondoConBunch();
    await d.registro.segnaDaAllineare(id);
    let inCorso = 0;
    let massimo = 0;
    vi.spyOn(d.gestore, "riallinea").mockImplementation(async () => {
      massimo = Math.max(massimo, ++inCorso);
      await new Promise((r) => setTimeout(r, 5));
      inCorso--;
      return null;
    });
    await Promise.all([
      d.gestore.riallineaInAttesa(),
      d.gestore.riallineaInAttesa(),
      d.gestore.riallineaInAttesa(),
    ]);
    expect(massimo).toBe(1);
  });
});

describe("a replica file damaged in its middle", () => {
  /** Flips a byte of the header length of the frame of a middle segment in the shared file. */
  function danneggiaInMezzo(file: FileMemoria): Uint8Array {
    const dati = file.dati!.slice();
    const cornici = leggiContenitore(dati).cornici;
    const segmenti = cornici.filter((c) => c.nome?.startsWith("seg/"));
    const bersaglio = segmenti[Math.floor(segmenti.length / 2)]!;
    let inizio = 10;
    for (const c of cornici) {
      if (c === bersaglio) break;
      inizio += c.byte.length;
    }
    dati[inizio + 2]! ^= 0x01;
    file.dati = dati;
    return dati;
  }

  it.each([
    ["before the opening, the damaged replica preferred", true],
    ["while the Bunch is open on it", false],
  ])(
    "%s: the Bunch reads and saves through a sound replica, names the damaged one, and the exit is free",
    async (_nome, primaDiAprire) => {
      const { mondo, d, id } = await mondoConBunch();
      await d.gestore.apri(id, PASSWORD_PROVA);
      for (let i = 1; i <= 4; i++) await salva(d, i);
      await d.gestore.riallinea(id);
      const r0 = mondo.file.get("r0")!;
      let guasti: Uint8Array;
      if (primaDiAprire) {
        d.gestore.chiudi();
        guasti = danneggiaInMezzo(r0);
        await d.gestore.apri(id, PASSWORD_PROVA, copiaDi(d, id, "r0").id);
        expect(d.gestore.copiaAttuale?.rif).not.toBe("r0");
      } else {
        expect(d.gestore.copiaAttuale?.rif).toBe("r0");
        guasti = danneggiaInMezzo(r0);
      }
      expect(d.gestore.aperta!.elenco()).toHaveLength(4);

      await salva(d, 5);
      expect(d.gestore.copiaAttuale?.rif).not.toBe("r0");
      expect(d.gestore.aperta!.elenco()).toHaveLength(5);
      // Nothing was cut from, or written into, the damaged file.
      expect(r0.dati).toEqual(guasti);
      const sani = [...(await blocchiDi(mondo, "r1")).keys()].sort();
      expect([...(await blocchiDi(mondo, "r2")).keys()].sort()).toEqual(sani);
      // The five saves, and the one segment of this device's sightings.
      expect(sani.filter((n) => n.startsWith("seg/"))).toHaveLength(6);

      expect(await d.gestore.tentaPrimaDiUscire()).toBe(true);
      const esito = d.gestore.ultimoAllineamento!.copie.find(
        (e) => e.id === copiaDi(d, id, "r0").id,
      )!;
      expect(esito.errore).toContain("«r0» è danneggiato in mezzo");
      expect(d.gestore.puoUscire).toBe(true);
    },
  );
});
