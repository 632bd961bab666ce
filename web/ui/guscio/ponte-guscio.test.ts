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
