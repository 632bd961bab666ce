import { afterEach, describe, expect, it, vi } from "vitest";
import type { Interfaccia } from "../guscio";
import { impostaLingua } from "../kit";
import { agganci, avvisiDopoApertura } from "./apertura";

function interfaccia(
  ultimiDepositi: unknown[],
  depositiDaConfermare: unknown[],
  altro: { problemiDopoApertura?: unknown[]; altriDepositiInAttesa?: number } = {},
) {
  const avviso = vi.fn();
  const gestore = {
    salva: () => undefined,
    crea: () => undefined,
    ultimiDepositi,
    depositiDaConfermare,
    ultimoAllineamento: { completo: true },
    ...altro,
  };
  const ui = { gestore, avviso, ridisegna: () => undefined } as unknown as Interfaccia;
  return { ui, avviso };
}

describe("the notice after an opening", () => {
  afterEach(() => {
    impostaLingua("it");
    agganci.depositiRicevuti = null;
  });

  const applicato = { creati: ["a", "b"], aggiornati: [] };
  it.each([
    [
      "applied deposits alone",
      [applicato],
      [],
      "Applicato 1 deposito: 2 login creati, 0 aggiornati.",
    ],
    [
      "waiting deposits alone",
      [],
      [{ nome: "x" }, { nome: "y" }],
      "2 depositi aspettano la tua conferma: cambierebbero login che ci sono già.",
    ],
    [
      "both",
      [applicato],
      [{ nome: "x" }],
      "Applicato 1 deposito: 2 login creati, 0 aggiornati. 1 deposito aspetta la tua conferma: cambierebbe login che ci sono già.",
    ],
  ])("tells of %s", (_caso, applicati, attesa, testo) => {
    const { ui, avviso } = interfaccia(applicati, attesa);
    avvisiDopoApertura(ui);
    expect(avviso).toHaveBeenCalledWith(testo, undefined, 10_000);
  });

  it("has an English sentence for the waiting deposits", () => {
    impostaLingua("en");
    const { ui, avviso } = interfaccia([], [{ nome: "x" }]);
    avvisiDopoApertura(ui);
    expect(avviso.mock.calls[0]![0]).toBe(
      "1 deposit waits for your confirmation: it would change logins that are already there.",
    );
  });

  it.each([
    ["applied deposits", [applicato], []],
    ["waiting deposits", [], [{ nome: "x" }]],
  ])("offers «Dettagli» on %s when the deposits dialog is there", (_caso, applicati, attesa) => {
    const mostra = vi.fn();
    agganci.depositiRicevuti = mostra;
    const { ui, avviso } = interfaccia(applicati, attesa);
    avvisiDopoApertura(ui);
    const azione = avviso.mock.calls[0]![1] as { testo: string; fai: () => void };
    expect(azione.testo).toBe("Dettagli");
    azione.fai();
    expect(mostra).toHaveBeenCalledWith(ui, applicati);
  });

  const fallito = { passo: "depositi", genere: "errore", messaggio: "Invalid string length" };
  const chiave = {
    passo: "chiave-deposito",
    genere: "avviso",
    messaggio: "La chiave di deposito nella cartella non è di questo Bunch: …",
  };
  it.each([
    [
      "a failed step",
      { problemiDopoApertura: [fallito] },
      "Dopo l'apertura un passo non è riuscito: Applicazione dei depositi.",
    ],
    [
      "two failed steps",
      {
        problemiDopoApertura: [
          { passo: "sincronizzazione", genere: "errore", messaggio: "x" },
          { passo: "sorelle", genere: "errore", messaggio: "y" },
        ],
      },
      "Dopo l'apertura 2 passi non sono riusciti: Sincronizzazione delle repliche, Collegamento delle repliche sorelle.",
    ],
    [
      "a stranger's deposit key and a failed step",
      { problemiDopoApertura: [fallito, chiave] },
      chiave.messaggio + " Dopo l'apertura un passo non è riuscito: Applicazione dei depositi.",
    ],
    [
      "deposits the run did not look at",
      { altriDepositiInAttesa: 7 },
      "Altri 7 depositi aspettano nella cartella.",
    ],
  ])("tells of %s", (_caso, altro, testo) => {
    const { ui, avviso } = interfaccia([], [], altro);
    avvisiDopoApertura(ui);
    expect(avviso.mock.calls[0]![0]).toBe(testo);
  });

  it("keeps a notice with a failed step longer, with «Dettagli»", () => {
    const { ui, avviso } = interfaccia([{ creati: ["a"] }], [], {
      problemiDopoApertura: [fallito],
    });
    avvisiDopoApertura(ui);
    const [testo, azione, durata] = avviso.mock.calls[0]! as [string, { testo: string }, number];
    expect(testo).toBe(
      "Dopo l'apertura un passo non è riuscito: Applicazione dei depositi. Applicati 1 depositi: 1 login creati, 0 aggiornati.",
    );
    expect([azione.testo, durata]).toEqual(["Dettagli", 20_000]);
  });

  it.each([
    [
      "the replica in use put back, its revocation written again, two saves gone",
      { descrizione: "Casa.morvel", persi: 2, riscritti: 3 },
      "La replica «Casa.morvel» è tornata indietro nel tempo (per esempio un servizio cloud ha rimesso una copia vecchia). Questo dispositivo vi ha rimesso ciò che ricordava: chi è stato tolto resta fuori. Mancano almeno 2 salvataggi: tornano da un dispositivo che li ha ancora.",
    ],
    [
      "every replica short of one save",
      { descrizione: null, persi: 1, riscritti: 0 },
      "Le repliche di questo Bunch sono tornate indietro nel tempo (per esempio un servizio cloud ha rimesso una copia vecchia). Manca almeno 1 salvataggio: torna da un dispositivo che lo ha ancora.",
    ],
  ])("says first, and for long, that the Bunch went back in time: %s", (_caso, r, testo) => {
    const { ui, avviso } = interfaccia([{ creati: ["a"], aggiornati: [] }], []);
    Object.assign(ui.gestore, { aperta: { id: "b1" }, indietro: { idBunch: "b1", ...r } });
    avvisiDopoApertura(ui);
    expect(avviso).toHaveBeenCalledTimes(1);
    expect(avviso).toHaveBeenCalledWith(testo, undefined, 20_000);
  });
});
