import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { LoginPigro } from "../engine/verifiche";
import {
  aggiornaAutofill,
  attivaAutofill,
  importaDaAutofill,
  impostaAmbienteTelefono,
  prorogaAutofill,
  scadenzaAutofill,
  statoAutofill,
  type GuscioTelefono,
} from "./telefono";

type Risposte = Record<string, (argomenti?: Record<string, unknown>) => unknown>;

function ambiente(risposte: Risposte = {}, telefono = true) {
  const chiamate: [string, Record<string, unknown> | undefined][] = [];
  impostaAmbienteTelefono({
    inTelefono: () => telefono,
    invoca: (nome, argomenti) => {
      chiamate.push([nome, argomenti]);
      const r = risposte[nome];
      return r === undefined ? Promise.resolve(null) : Promise.resolve().then(() => r(argomenti));
    },
  });
  return chiamate;
}

function guscio(stato: {
  aperto: boolean;
  minuti?: number;
  login?: LoginPigro[];
}): GuscioTelefono & {
  salvate: unknown[][];
} {
  const salvate: unknown[][] = [];
  return {
    salvate,
    bunchAperto: () => (stato.aperto ? { id: "b1", login: () => stato.login ?? [] } : null),
    bloccoMinuti: () => stato.minuti ?? 5,
    salvaCredenziali: (...a) => {
      salvate.push(a);
      return Promise.resolve();
    },
  };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  impostaAmbienteTelefono();
});

describe("aggiornaAutofill", () => {
  it("clears the service once at start-up, then never again while nothing is open", async () => {
    const chiamate = ambiente();
    const g = guscio({ aperto: false });
    aggiornaAutofill(g);
    aggiornaAutofill(g);
    aggiornaAutofill(g);
    await vi.runAllTimersAsync();
    expect(chiamate.map((c) => c[0])).toEqual(["autofill_svuota"]);
  });

  it("pushes once for several changes within 400 ms, with the expiry of the auto-lock", async () => {
    vi.setSystemTime(1_000_000);
    const chiamate = ambiente();
    const g = guscio({ aperto: true, minuti: 10 });
    aggiornaAutofill(g);
    await vi.advanceTimersByTimeAsync(300);
    aggiornaAutofill(g);
    await vi.advanceTimersByTimeAsync(399);
    expect(chiamate).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(chiamate[0]).toEqual(["autofill_carica", { voci: [], scade: 1_000_700 + 600_000 }]);
    // Then what the service captured is asked for.
    expect(chiamate.map((c) => c[0])).toEqual(["autofill_carica", "autofill_da_salvare"]);
  });

  it("clears after the Bunch closes, and a failure is ignored", async () => {
    const chiamate = ambiente({
      autofill_svuota: () => {
        throw new Error("giù");
      },
    });
    const stato = { aperto: true };
    const g = guscio(stato);
    aggiornaAutofill(g);
    stato.aperto = false;
    aggiornaAutofill(g);
    await vi.runAllTimersAsync();
    expect(chiamate.map((c) => c[0])).toEqual(["autofill_svuota"]);
  });

  it("does nothing outside the phone app", async () => {
    const chiamate = ambiente({}, false);
    aggiornaAutofill(guscio({ aperto: false }));
    aggiornaAutofill(guscio({ aperto: true }));
    prorogaAutofill(guscio({ aperto: true }), 0);
    await importaDaAutofill(guscio({ aperto: true }));
    await vi.runAllTimersAsync();
    expect(chiamate).toEqual([]);
  });
});

describe("scadenzaAutofill and prorogaAutofill", () => {
  it.each([
    [5, 1000, 301_000],
    [0, 1000, 0],
  ])("%i minutes", (minuti, ora, atteso) => {
    expect(scadenzaAutofill(guscio({ aperto: true, minuti }), ora)).toBe(atteso);
  });

  it("moves the expiry only with a Bunch open", async () => {
    const chiamate = ambiente();
    prorogaAutofill(guscio({ aperto: false }), 1000);
    prorogaAutofill(guscio({ aperto: true, minuti: 1 }), 1000);
    await vi.runAllTimersAsync();
    expect(chiamate).toEqual([["autofill_proroga", { scade: 61_000 }]]);
  });
});

describe("importaDaAutofill", () => {
  const catturata = (dominio: string, pacchetto: string, utente = "u", password = "p") => ({
    dominio,
    pacchetto,
    utente,
    password,
  });

  it("saves new captures with their destination and skips the unusable", async () => {
    ambiente({
      autofill_da_salvare: () => ({
        voci: [
          catturata("www.esempio.it", "", " anna "),
          catturata("", "com.banca.app"),
          catturata("", ""),
          catturata("esempio.it", "", "x", ""),
          { dominio: 1 },
        ],
      }),
    });
    const g = guscio({ aperto: true });
    await importaDaAutofill(g);
    expect(g.salvate).toEqual([
      ["https://esempio.it", "anna", "p", "android"],
      ["android://com.banca.app", "u", "p", "android"],
    ]);
  });

  it("runs one at a time and ends silently on a failure", async () => {
    let chiamate = 0;
    ambiente({
      autofill_da_salvare: () => {
        chiamate++;
        throw new Error("no");
      },
    });
    const g = guscio({ aperto: true });
    await Promise.all([importaDaAutofill(g), importaDaAutofill(g)]);
    expect(chiamate).toBe(1);
    await importaDaAutofill(g);
    expect(chiamate).toBe(2);
  });
});

describe("statoAutofill", () => {
  it.each([
    ["active", () => ({ attivo: true, disponibile: true }), { disponibile: true, attivo: true }],
    [
      "the desktop's answer",
      () => ({ attivo: false, disponibile: false }),
      { disponibile: false, attivo: false },
    ],
    [
      "a failure",
      () => {
        throw new Error("no");
      },
      null,
    ],
  ])("%s", async (_, risposta, atteso) => {
    ambiente({ autofill_stato: risposta });
    expect(await statoAutofill()).toEqual(atteso);
  });

  it("asks nothing outside the phone app", async () => {
    const chiamate = ambiente({}, false);
    expect(await statoAutofill()).toBeNull();
    await attivaAutofill();
    expect(chiamate).toEqual([]);
  });
});
