import { describe, expect, it } from "vitest";
import {
  TESTO_LAPIDE_DA_VERIFICARE,
  TESTO_LAPIDE_FALSA,
  TESTO_LAPIDE_SEGNATA,
} from "../../engine/sincronia";
import {
  avanzamentoSync,
  causaERimedio,
  risultatoTenuto,
  visibile,
  type CopiaSync,
  type RecordSync,
  type StatoPannello,
} from "./regole-sync";

const T0 = 1_000_000;
const rec = (altro: Partial<RecordSync> = {}): RecordSync => ({
  idBunch: "b",
  etichetta: "Casa",
  iniziata: T0,
  passo: "cerco",
  fatto: 0,
  totale: 0,
  origine: "automatica",
  copie: [{ id: "c1", descrizione: "x", tipo: "disco", stato: "attesa" }],
  ...altro,
});
const fine = (esito: RecordSync["esito"], durata: number, altro: Partial<RecordSync> = {}) =>
  rec({ passo: "fine", esito, finita: T0 + durata, ...altro });
const stato = (altro: Partial<StatoPannello> = {}): StatoPannello => ({
  forzato: false,
  chiusoPer: 0,
  ultimaFirmaAuto: "",
  mostrato: false,
  ...altro,
});
const guasta = [{ id: "c1", descrizione: "x", tipo: "disco", stato: "irraggiungibile" as const }];

describe("visibile", () => {
  it.each([
    [
      "forced, even a closed sync",
      stato({ forzato: true, chiusoPer: T0 }),
      rec(),
      T0,
      true,
      undefined,
    ],
    [
      "closed by the user",
      stato({ chiusoPer: T0 }),
      rec({ origine: "utente" }),
      T0 + 5,
      false,
      undefined,
    ],
    ["a user sync from its start", stato(), rec({ origine: "utente" }), T0, true, undefined],
    ["automatic, at 200 ms", stato(), rec(), T0 + 200, false, 150],
    ["automatic, at 350 ms", stato(), rec(), T0 + 350, true, undefined],
    [
      "user ok, 5.9 s after its end",
      stato(),
      fine("ok", 100, { origine: "utente" }),
      T0 + 6099,
      true,
      undefined,
    ],
    [
      "user ok, 6 s after its end",
      stato(),
      fine("ok", 100, { origine: "utente" }),
      T0 + 6100,
      false,
      undefined,
    ],
    [
      "user partial, long after",
      stato(),
      fine("parziale", 100, { origine: "utente" }),
      T0 + 60_000,
      true,
      undefined,
    ],
    ["automatic ok", stato({ mostrato: true }), fine("ok", 2000), T0 + 2000, false, undefined],
  ])("%s", (_, s, r, ora, mostra, ridisegnaTra) => {
    const d = visibile(s, r, ora);
    expect(d.mostra).toBe(mostra);
    expect(d.ridisegnaTra).toBe(ridisegnaTra);
  });

  it("shows a new automatic failure once, and keeps a repeated one as it was", () => {
    const primo = visibile(stato(), fine("parziale", 2000, { copie: guasta }), T0 + 2000);
    expect(primo.mostra).toBe(true);
    // A second automatic sync, ended within 350 ms with the same outcome, while hidden.
    const secondo = fine("parziale", 200, {
      iniziata: T0 + 9000,
      finita: T0 + 9200,
      copie: guasta,
    });
    expect(
      visibile(stato({ ultimaFirmaAuto: primo.firma!, mostrato: false }), secondo, T0 + 9200)
        .mostra,
    ).toBe(false);
    expect(
      visibile(stato({ ultimaFirmaAuto: primo.firma!, mostrato: true }), secondo, T0 + 9200).mostra,
    ).toBe(true);
    // Another outcome shows again.
    const altro = fine("errore", 200, { iniziata: T0 + 9000, copie: guasta });
    expect(visibile(stato({ ultimaFirmaAuto: primo.firma! }), altro, T0 + 9200).mostra).toBe(true);
  });

  it("holds a close only for the closed sync", () => {
    const s = stato({ chiusoPer: T0 });
    expect(visibile(s, rec({ origine: "utente", iniziata: T0 + 1 }), T0 + 1).mostra).toBe(true);
  });
});

describe("risultatoTenuto", () => {
  const utente = fine("parziale", 100, { origine: "utente", copie: guasta });
  it.each<[string, RecordSync | null, RecordSync, RecordSync | null]>([
    ["a user sync that did not end well is kept", null, utente, utente],
    [
      "a user sync that ended well keeps nothing",
      utente,
      fine("ok", 100, { origine: "utente" }),
      null,
    ],
    ["a user sync running keeps the last result", utente, rec({ origine: "utente" }), utente],
    ["an automatic retry running keeps it", utente, rec({ iniziata: T0 + 2000 }), utente],
    [
      "an automatic retry ending the same way keeps it",
      utente,
      fine("parziale", 300, { iniziata: T0 + 2000, copie: guasta }),
      utente,
    ],
    [
      "an automatic retry ending well drops it",
      utente,
      fine("ok", 300, { iniziata: T0 + 2000 }),
      null,
    ],
    [
      "an automatic retry ending another way drops it",
      utente,
      fine("errore", 300, { iniziata: T0 + 2000, copie: guasta }),
      null,
    ],
    [
      "another Bunch's sync ending well keeps it",
      utente,
      fine("ok", 300, { idBunch: "z" }),
      utente,
    ],
    ["another Bunch's failure drops it", utente, fine("parziale", 300, { idBunch: "z" }), null],
    ["nothing kept, nothing to keep", null, fine("parziale", 300, { copie: guasta }), null],
  ])("%s", (_, tenuto, r, atteso) => {
    expect(risultatoTenuto(tenuto, r)).toBe(atteso);
  });
});

describe("avanzamentoSync", () => {
  it.each([
    [
      "listing 3 replicas, 2 done",
      rec({ passo: "elenchi", fatto: 2, totale: 3 }),
      { fatto: 2, totale: 9 },
    ],
    [
      "copying 40 files, 10 done",
      rec({ passo: "copio", fatto: 10, totale: 40 }),
      { fatto: 10, totale: 40 },
    ],
    ["copying nothing", rec({ passo: "copio", fatto: 0, totale: 0 }), null],
    ["looking for replicas", rec({ passo: "cerco" }), null],
    ["checking", rec({ passo: "controllo", fatto: 3, totale: 3 }), null],
    ["finished", fine("errore", 10), { fatto: 1, totale: 1 }],
  ])("%s", (_, r, atteso) => {
    expect(avanzamentoSync(r)).toEqual(atteso);
  });
});

describe("causaERimedio", () => {
  it.each([
    [
      { causa: "non-trovata" as const, occasionale: true },
      "non collegata (disco rimovibile)",
      "collega il disco",
    ],
    [{ causa: "non-trovata" as const }, "la cartella non si trova", "se è su un disco esterno"],
    [
      { causa: "permesso" as const, tipo: "cartella" },
      "accesso alla cartella non concesso",
      "quando il browser lo chiede",
    ],
    [{ causa: "permesso" as const }, "accesso alla cartella non concesso", "su macOS"],
    [{}, "problema non riconosciuto", "premi «Riprova ora»; se il problema resta"],
    [
      { causa: "sconosciuta" as const, errore: "EIO: qualcosa" },
      "problema non riconosciuto",
      "premi «Riprova ora»",
    ],
    // The manager's tombstone that only the open Bunch can check: retrying would meet it again.
    [
      { causa: "sconosciuta" as const, errore: TESTO_LAPIDE_DA_VERIFICARE },
      "al posto della replica c'è una lapide, da verificare",
      "apri il Bunch con la password",
    ],
    // Turned down: it deletes nothing, and retrying would meet it again.
    [
      { causa: "non-trovata" as const, stato: "incompleta" as const, errore: TESTO_LAPIDE_FALSA },
      "al posto della replica c'è una lapide non valida, ignorata",
      "il Bunch continua nelle altre repliche",
    ],
    // With no other replica holding the Bunch an opening cannot succeed: the card checks it.
    [
      { causa: "sconosciuta" as const, errore: TESTO_LAPIDE_SEGNATA },
      "al posto della replica c'è una lapide, da verificare",
      "nel pannello Bunch verifica la lapide con la password",
    ],
  ])("%o", (altro, testo, rimedio) => {
    const c: CopiaSync = {
      id: "c",
      descrizione: "x",
      tipo: "disco",
      stato: "irraggiungibile" as const,
      ...altro,
    };
    const r = causaERimedio(c);
    expect(r.testo).toBe(testo);
    expect(r.rimedio).toContain(rimedio);
    if (c.errore !== undefined && c.errore.includes("lapide")) {
      expect(r.rimedio).not.toContain("Riprova ora");
    }
    if (c.errore === TESTO_LAPIDE_SEGNATA) expect(r.rimedio).not.toMatch(/apri il Bunch/i);
  });
});
