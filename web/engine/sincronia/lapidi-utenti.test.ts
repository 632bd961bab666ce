import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { ErroreCassaforte, type RecordLapide } from "../base";
import type { Cassaforte } from "../cassaforte";
import { aBase64url, azzera, azzeraIdentita, daBase64url, sodioPronto } from "../cripto";
import { fileLapide, lapideDaFile } from "../formato";
import { FileMemoria } from "../luoghi";
import { creaLapide } from "../registro";
import { creaRichiesta } from "../utenti";
import {
  TESTO_AMMINISTRATORI_IGNOTI,
  TESTO_SOLO_AMMINISTRATORI,
  firmatarioDi,
} from "./gestore-cancellazione";
import { TESTO_LAPIDE_SEGNATA, TESTO_LAPIDI_APRI, TESTO_LAPIDI_SYNC } from "./gestore-tipi";
import {
  KDF_PROVA,
  Mondo,
  PASSWORD_PROVA,
  bunchCondiviso,
  infoReplica,
  lapideFirmata,
  loginDiProva,
  nuovoDispositivo,
  type Dispositivo,
} from "./mondo-di-prova";

beforeAll(() => sodioPronto());
afterEach(() => {
  vi.restoreAllMocks();
});

const PW_ANNA = "Anna-ha-una-password-sua-77";
const PW_BRUNO = "Bruno-ne-ha-una-tutta-sua-12";
const RIF = ["r0", "r1"];

const campi = (id: string) => ({
  bunch: id,
  etichetta: "Condiviso",
  quando: "2025-01-01T00:00:00.000Z",
  dispositivo: "altro123",
  nomeDispositivo: "Telefono",
});

/**
 * A Bunch of Marco (the founder, on "pc"), Anna (on "telefono", who
 * administers unless told) and Bruno (on "tablet", who does not), on two
 * file replicas. Each member has opened it once on their own device, which
 * so remembers who administers and the member's own access block.
 */
async function bunchDiTre(annaAmministra = true) {
  const mondo = new Mondo();
  for (const r of RIF) mondo.file.set(r, new FileMemoria({ nome: r }));
  const pc = await nuovoDispositivo(mondo, "pc");
  const telefono = await nuovoDispositivo(mondo, "telefono");
  const tablet = await nuovoDispositivo(mondo, "tablet");
  const id = await bunchCondiviso(mondo, [pc, telefono, tablet], RIF);
  const g = pc.gestore;
  await g.apri(id, PASSWORD_PROVA);
  await g.salva(null, ...loginDiProva("posta"));
  await g.attivaUtenti("Marco");
  for (const [nome, password, amministra] of [
    ["Anna", PW_ANNA, annaAmministra],
    ["Bruno", PW_BRUNO, false],
  ] as const) {
    const r = await creaRichiesta(nome, password, KDF_PROVA);
    await g.approva(r.codice, r.impronta, { invita: false, amministra });
  }
  await g.attendiDiffusioni();
  for (const [d, password] of [
    [telefono, PW_ANNA],
    [tablet, PW_BRUNO],
  ] as const) {
    await d.gestore.apri(id, password, null, { confermaFondatore: true });
    await d.gestore.attendiDiffusioni();
    d.gestore.chiudi();
  }
  const utenti = (g.aperta as Cassaforte).utenti();
  const idDi = (nome: string) => utenti.find((u) => u.nome === nome)!.id;
  return { mondo, pc, telefono, tablet, id, idDi };
}

/** A tombstone of the Bunch made with the key `d` unlocks with `password`, signed by that user or not. */
async function lapideDa(
  d: Dispositivo,
  id: string,
  password: string,
  firma = true,
): Promise<RecordLapide> {
  const { chiave, identita } = await d.gestore.sbloccoDalla(id, password);
  try {
    return creaLapide(chiave, campi(id), firma ? firmatarioDi(identita) : null);
  } finally {
    azzera(chiave);
    azzeraIdentita(identita);
  }
}

const copiaDi = (d: Dispositivo, id: string, rif: string) =>
  d.registro.voce(id)!.copie.find((c) => c.rif === rif)!;

/** Marks the replica at `rif` as found holding `r`, as a synchronisation would. */
const segna = (d: Dispositivo, id: string, rif: string, r: RecordLapide) =>
  d.registro.segnaLapide(id, copiaDi(d, id, rif).id, {
    quando: r.quando,
    nomeDispositivo: r.nomeDispositivo,
    etichetta: r.etichetta,
  });

describe("an invited user's own password, without opening the Bunch", () => {
  it.each([
    { caso: "through the replicas", fuori: false },
    { caso: "through the blocks remembered here, no replica reached", fuori: true },
  ])("unlocks her keys $caso", async ({ fuori }) => {
    const { mondo, telefono, id } = await bunchDiTre();
    if (fuori) for (const r of RIF) mondo.tagli.add("telefono|" + r);

    const s = await telefono.gestore.sbloccoDalla(id, PW_ANNA);

    expect(s.fondatore).toBe(false);
    expect(s.radice).toBe(telefono.registro.voce(id)!.radice);
    expect(telefono.registro.voce(id)!.amministratori).toContain(
      aBase64url(s.identita.firma.pubblica),
    );
    azzera(s.chiave);
    azzeraIdentita(s.identita);
    await expect(telefono.gestore.sbloccoDalla(id, "non-e-la-sua-password")).rejects.toThrow(
      "Password sbagliata.",
    );
  });

  it.each([
    { caso: "who administers deletes it, signing the tombstone herself", amministra: true },
    { caso: "who does not administer is refused, with nothing changed", amministra: false },
  ])("a member $caso", async ({ amministra }) => {
    const { mondo, telefono, id } = await bunchDiTre(amministra);
    const prima = RIF.map((r) => mondo.file.get(r)!.dati!.slice());
    const sua = await telefono.gestore.sbloccoDalla(id, PW_ANNA);
    const chiaveSua = aBase64url(sua.identita.firma.pubblica);
    azzera(sua.chiave);
    azzeraIdentita(sua.identita);
    const inizio = vi.spyOn(telefono.registro, "iniziaCancellazione");

    const esito = await telefono.gestore.cancellaBunch(id, PW_ANNA).catch((e: unknown) => e);

    if (amministra) {
      expect(esito).toEqual(RIF.map((r) => expect.objectContaining({ descrizione: r })));
      const scritta = lapideDaFile(daBase64url(inizio.mock.calls[0]![1]!));
      expect(scritta?.chiaveFirma).toBe(chiaveSua);
    } else {
      expect(esito).toBeInstanceOf(ErroreCassaforte);
      expect((esito as Error).message).toBe(TESTO_SOLO_AMMINISTRATORI);
      expect(RIF.map((r) => mondo.file.get(r)!.dati)).toEqual(prima);
      expect(telefono.registro.cancellato(id)).toBeUndefined();
    }
  });

  it("is refused a deletion on a device that never learnt who administers", async () => {
    const { mondo, telefono, id } = await bunchDiTre();
    const nuovo = await nuovoDispositivo(mondo, "nuovo");
    for (const r of RIF) {
      await nuovo.registro.aggiungiCopia(telefono.registro.voce(id)!.testata!, {
        ...infoReplica(mondo, r, false),
      });
    }

    await expect(nuovo.gestore.cancellaBunch(id, PW_ANNA)).rejects.toThrow(
      TESTO_AMMINISTRATORI_IGNOTI,
    );
    expect(nuovo.registro.cancellato(id)).toBeUndefined();
  });

  it("checks a tombstone with her own password", async () => {
    const { mondo, pc, telefono, id } = await bunchDiTre();
    const r = await lapideDa(pc, id, PASSWORD_PROVA);
    mondo.file.get("r1")!.dati = fileLapide(r);
    await segna(telefono, id, "r1", r);

    expect((await telefono.gestore.verificaLapideCon(id, PW_ANNA))?.prova).toBe(r.prova);
  });
});

describe("a tombstone counts only when someone who administers now signed it", () => {
  type Firma = "fondatore" | "anna" | "bruno" | "nessuna";
  it.each<{ caso: string; firma: Firma; revocata: boolean; aperta: boolean; nuovo: boolean }>([
    { caso: "the founder's", firma: "fondatore", revocata: true, aperta: true, nuovo: true },
    {
      caso: "an administrator's, revoked meanwhile",
      firma: "anna",
      revocata: true,
      aperta: false,
      nuovo: false,
    },
    {
      caso: "an administrator's, still administering",
      firma: "anna",
      revocata: false,
      aperta: true,
      nuovo: false,
    },
    { caso: "a member's", firma: "bruno", revocata: false, aperta: false, nuovo: false },
    { caso: "an unsigned one", firma: "nessuna", revocata: false, aperta: false, nuovo: false },
  ])("$caso", async ({ firma, revocata, aperta, nuovo }) => {
    const { mondo, pc, telefono, tablet, id, idDi } = await bunchDiTre();
    // Made before any revocation reaches Anna's device, which still thinks she administers.
    const r =
      firma === "fondatore"
        ? await lapideDa(pc, id, PASSWORD_PROVA)
        : firma === "anna"
          ? await lapideDa(telefono, id, PW_ANNA)
          : firma === "bruno"
            ? await lapideDa(tablet, id, PW_BRUNO)
            : await lapideDa(pc, id, PASSWORD_PROVA, false);
    // Bruno's session is open from before the revocation, using r0.
    await tablet.gestore.apri(id, PW_BRUNO, copiaDi(tablet, id, "r0").id);
    await tablet.gestore.attendiDiffusioni();
    if (revocata) await pc.gestore.revoca(idDi("Anna"));
    await pc.gestore.attendiDiffusioni();
    mondo.file.get("r1")!.dati = fileLapide(r);

    // His next sync finds the tombstone and, in the same run, the revocation.
    await tablet.gestore.riallinea(id);
    expect(copiaDi(tablet, id, "r1").lapide !== undefined).toBe(aperta);
    expect(tablet.gestore.aperta?.id).toBe(id);
    expect(tablet.gestore.copiaAttuale?.rif).toBe("r0");
    // What his device remembers of who administers followed the reload.
    const amministratori = tablet.registro.voce(id)!.amministratori!;
    expect(amministratori).toEqual((tablet.gestore.aperta as Cassaforte).amministratori());

    // Closed, his device judges with that memory and his own password (the
    // place is read afresh: the session's own one ignores a tombstone it
    // turned down).
    tablet.gestore.chiudi();
    tablet.gestore.dimenticaLuogo(copiaDi(tablet, id, "r1").id);
    await segna(tablet, id, "r1", r);
    const perLui = await tablet.gestore.verificaLapideCon(id, PW_BRUNO);
    expect(perLui !== null).toBe(aperta);

    // A device that knows no administrator yet takes only the founder's.
    const fresco = await nuovoDispositivo(mondo, "fresco");
    for (const rif of RIF) {
      await fresco.registro.aggiungiCopia(pc.registro.voce(id)!.testata!, {
        ...infoReplica(mondo, rif, false),
      });
    }
    await segna(fresco, id, "r1", r);
    expect((await fresco.gestore.verificaLapideCon(id, PASSWORD_PROVA)) !== null).toBe(nuovo);
  });
});

describe("a device whose every replica reached is a tombstone", () => {
  it.each([
    { via: "a synchronisation", testataRicordata: true },
    { via: "an opening", testataRicordata: true },
    { via: "a synchronisation", testataRicordata: false },
  ])(
    "records them through $via, and the tombstone checks with the password (header remembered: $testataRicordata)",
    async ({ via, testataRicordata }) => {
      const mondo = new Mondo();
      for (const r of RIF) mondo.file.set(r, new FileMemoria({ nome: r }));
      const pc = await nuovoDispositivo(mondo, "pc");
      const telefono = await nuovoDispositivo(mondo, "telefono");
      const id = await bunchCondiviso(mondo, [pc, telefono], RIF);
      const aperta = await pc.gestore.apri(id, PASSWORD_PROVA);
      await pc.gestore.salva(null, ...loginDiProva("posta"));
      await pc.gestore.attendiDiffusioni();
      const r = await lapideFirmata(aperta.testata, { ...campi(id), testata: aperta.testata });
      pc.gestore.chiudi();
      for (const rif of RIF)
        mondo.file.set(rif, Object.assign(new FileMemoria({ nome: rif }), { dati: fileLapide(r) }));
      if (!testataRicordata) {
        // A device that never kept the header: only the tombstone carries it.
        const senza = structuredClone(telefono.registro.voce(id)!);
        delete senza.testata;
        await telefono.registro.ripristinaVoce(senza);
      }

      const errore =
        via === "an opening"
          ? await telefono.gestore.apri(id, PASSWORD_PROVA).catch((e: unknown) => e)
          : await telefono.gestore.riallinea(id).catch((e: unknown) => e);

      expect((errore as Error).message).toBe(
        via === "an opening" ? TESTO_LAPIDI_APRI : TESTO_LAPIDI_SYNC,
      );
      if (via !== "an opening") {
        // The panel's remedy for each is the banner, never an opening.
        expect(telefono.gestore.sincronizzazione?.copie.map((c) => c.errore)).toEqual([
          TESTO_LAPIDE_SEGNATA,
          TESTO_LAPIDE_SEGNATA,
        ]);
      }
      expect(telefono.registro.voce(id)!.copie.every((c) => c.lapide !== undefined)).toBe(true);
      expect((await telefono.gestore.verificaLapideCon(id, PASSWORD_PROVA))?.prova).toBe(r.prova);
      await telefono.gestore.togliSoloLapidi(id);
      expect(telefono.registro.voce(id)).toBeUndefined();
    },
  );
});
