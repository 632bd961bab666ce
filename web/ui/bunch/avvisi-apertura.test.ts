import { afterEach, describe, expect, it, vi } from "vitest";
import type { Interfaccia } from "../guscio";
import { impostaLingua } from "../kit";
import { agganci, avvisiDopoApertura } from "./apertura";

function interfaccia(ultimiDepositi: unknown[], depositiDaConfermare: unknown[]) {
  const avviso = vi.fn();
  const gestore = {
    salva: () => undefined,
    crea: () => undefined,
    ultimiDepositi,
    depositiDaConfermare,
    ultimoAllineamento: { completo: true },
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
});
