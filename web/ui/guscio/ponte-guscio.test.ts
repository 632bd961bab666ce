import { beforeEach, describe, expect, it, vi } from "vitest";

const canale = vi.hoisted(() => ({
  inApp: vi.fn(() => false),
  invoca: vi.fn<(nome: string) => Promise<unknown>>(),
}));
vi.mock("../../engine/luoghi/canale-ospite", () => canale);

// The dialog answers what the user would choose; the window's call is what is tested.
const scelta = vi.hoisted(() => ({ valore: true as boolean | undefined }));
vi.mock("../kit", () => ({
  apriDialogo: () => Promise.resolve(scelta.valore),
  creaIcona: () => null,
  creaNodo: () => null,
  traduci: (t: string) => t,
}));

import { guscioPonte, type ShellPonte } from "./ponte-guscio";

const shell = {
  gestore: {},
  avviso: () => undefined,
  ridisegna: () => undefined,
} as unknown as ShellPonte;

describe("the pairing request", () => {
  beforeEach(() => {
    canale.invoca.mockReset();
    canale.inApp.mockReset();
  });

  it.each([
    { caso: "in the app, Collega", app: true, scelto: true, fuoco: true, esito: true },
    { caso: "in the app, dismissed", app: true, scelto: undefined, fuoco: true, esito: false },
    { caso: "in a browser tab", app: false, scelto: true, fuoco: false, esito: true },
  ])("$caso", async ({ app, scelto, fuoco, esito }) => {
    canale.inApp.mockReturnValue(app);
    canale.invoca.mockResolvedValue(null);
    scelta.valore = scelto;
    expect(await guscioPonte(shell).confermaAbbinamento("Chromium", "4821")).toBe(esito);
    expect(canale.invoca.mock.calls).toEqual(fuoco ? [["plugin:window|focus"]] : []);
  });

  it("still asks when the window cannot come forward", async () => {
    canale.inApp.mockReturnValue(true);
    canale.invoca.mockRejectedValue(new Error("finestra principale non disponibile"));
    scelta.valore = true;
    expect(await guscioPonte(shell).confermaAbbinamento("Chromium", "4821")).toBe(true);
  });
});

describe("a save from the browser into the open Bunch", () => {
  // One login of the page, which this user may or may not change: an update
  // of a login they may only read answers the code the extension knows.
  function shellCon(puo: boolean) {
    const testata = {
      codice: "1",
      attr: { descrizione: { v: "Posta" }, urlAccesso: { v: "https://posta.example.org" } },
    };
    const corpo = {
      v: 2,
      elementi: [
        { id: "u", etichetta: "utente", valore: "anna" },
        { id: "p", etichetta: "password", valore: "vecchia", segreto: true },
      ],
    };
    const salva = vi.fn(() => Promise.resolve("r1"));
    const aperta = {
      id: "b1",
      elenco: () => [{ rec: "r1", testata }],
      corpo: () => corpo,
      puoModificare: () => puo,
    };
    const gestore = { aperta, salva, crea: () => undefined, registro: { cassaforti: () => [] } };
    const s = { gestore, avviso: vi.fn(), ridisegna: vi.fn() } as unknown as ShellPonte;
    return { s, salva };
  }

  it.each([
    {
      caso: "may change it",
      puo: true,
      atteso: { esito: "aggiornato", nome: "Posta" },
      salvato: 1,
    },
    { caso: "may only read it", puo: false, atteso: { errore: "sola-lettura" }, salvato: 0 },
  ])("when the user $caso", async ({ puo, atteso, salvato }) => {
    const { s, salva } = shellCon(puo);
    const ponte = guscioPonte(s);
    const aperto = ponte.bunchAperto();
    expect(aperto).not.toBeNull();
    const confronto = {
      tipo: "aggiorna" as const,
      rec: "r1",
      idElemento: "p",
      nome: "Posta",
    };
    expect(
      await ponte.salvaCredenziali?.(
        "https://posta.example.org/",
        "anna",
        "nuova",
        confronto,
        "browser",
      ),
    ).toEqual(atteso);
    expect(salva).toHaveBeenCalledTimes(salvato);
  });
});
