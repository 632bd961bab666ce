import { describe, expect, it, vi } from "vitest";
import {
  CHIAVE_AVVISO_DOPO_BLOCCO,
  decidiRinnovo,
  prendiAvvisoDopoBlocco,
  rinnovaDopoBlocco,
  type AmbienteRinnovo,
  type StatoPerRinnovo,
} from "./rinnovo-blocco";

const quieto: StatoPerRinnovo = {
  bunchAperto: false,
  lavoroInCorso: false,
  uscitaInCorso: false,
  dialogoAperto: false,
};

describe("whether the page is loaded afresh after a lock", () => {
  it.each([
    ["nothing in the way", {}, "rinnova"],
    ["a Bunch opened again", { bunchAperto: true, lavoroInCorso: true }, "lascia"],
    ["a job of the manager running", { lavoroInCorso: true }, "aspetta"],
    ["the exit handshake under way", { uscitaInCorso: true }, "aspetta"],
    ["a dialog in use", { dialogoAperto: true }, "aspetta"],
  ])("%s → %s", (_caso, cambio, atteso) => {
    expect(decidiRinnovo({ ...quieto, ...cambio })).toBe(atteso);
  });
});

function ambiente(stato: StatoPerRinnovo) {
  const dati: Record<string, string> = {};
  const ordine: string[] = [];
  let passo: (() => void) | null = null;
  const amb: AmbienteRinnovo & { stato: () => StatoPerRinnovo } = {
    stato: () => stato,
    pulisci: vi.fn(() => {
      ordine.push("pulisci");
      return Promise.resolve();
    }),
    archivio: {
      getItem: (k) => dati[k] ?? null,
      setItem: (k, v) => {
        dati[k] = v;
      },
      removeItem: (k) => {
        delete dati[k];
      },
    },
    rinnova: vi.fn((rotta: string) => {
      ordine.push("rinnova " + rotta);
      return Promise.resolve(null);
    }),
    ripeti: (fn) => {
      passo = fn;
      return () => {
        passo = null;
      };
    },
  };
  return { amb, dati, ordine, passo: () => passo?.(), attivo: () => passo !== null };
}

const finisci = () => new Promise((r) => setTimeout(r, 0));

describe("the wait for the reload", () => {
  it("waits for the running job, cleans up, keeps the notice and reloads once", async () => {
    const stato = { ...quieto, lavoroInCorso: true };
    const a = ambiente(stato);
    rinnovaDopoBlocco(a.amb, "#/cassaforti", "Bunch bloccato dopo 5 minuti senza attività.");
    await finisci();
    expect(a.ordine).toEqual([]);
    stato.lavoroInCorso = false;
    a.passo();
    await finisci();
    expect(a.ordine).toEqual(["pulisci", "rinnova #/cassaforti"]);
    expect(a.dati[CHIAVE_AVVISO_DOPO_BLOCCO]).toBe("Bunch bloccato dopo 5 minuti senza attività.");
    expect(a.attivo()).toBe(false);
    expect(prendiAvvisoDopoBlocco(a.amb.archivio)).toBe(
      "Bunch bloccato dopo 5 minuti senza attività.",
    );
    expect(prendiAvvisoDopoBlocco(a.amb.archivio)).toBeNull();
  });

  it("gives up once a Bunch is open again, and never reloads under it", async () => {
    const stato = { ...quieto, dialogoAperto: true };
    const a = ambiente(stato);
    rinnovaDopoBlocco(a.amb, "#/cassaforti", undefined);
    Object.assign(stato, { dialogoAperto: false, bunchAperto: true });
    a.passo();
    await finisci();
    expect(a.ordine).toEqual([]);
    expect(a.attivo()).toBe(false);
  });

  it("does not reload when the Bunch was opened while the clean-up ran", async () => {
    const stato = { ...quieto };
    const a = ambiente(stato);
    a.amb.pulisci = () => {
      stato.bunchAperto = true;
      return Promise.resolve();
    };
    rinnovaDopoBlocco(a.amb, "#/cassaforti", "avviso");
    await finisci();
    expect(a.amb.rinnova).not.toHaveBeenCalled();
    expect(a.dati).toEqual({});
  });

  it("leaves no notice behind when the host cannot reload", async () => {
    const a = ambiente({ ...quieto });
    a.amb.rinnova = () => Promise.reject(new Error("finestra principale non disponibile"));
    rinnovaDopoBlocco(a.amb, "#/cassaforti", "avviso");
    await finisci();
    await finisci();
    expect(a.dati).toEqual({});
  });
});
