import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { sodioPronto } from "../cripto";
import { PASSWORD_PROVA, loginDiProva, mondoTreRepliche, segmentiDi } from "./mondo-di-prova";
import { ATTESA_MASSIMA_MS, trattieni } from "./trattieni";

beforeAll(() => sodioPronto());
afterEach(() => vi.useRealTimers());

/** A Bunch on three replicas, opened once so that all of them exist. */
async function bunchAllineato() {
  const {
    mondo,
    dispositivi: [d],
    id,
  } = await mondoTreRepliche(["pc"]);
  await d!.gestore.apri(id, PASSWORD_PROVA);
  d!.gestore.chiudi();
  return { mondo, d: d!, id };
}

function trattenuta(): { attesa: Promise<void>; rilascia: () => void } {
  let rilascia = (): void => undefined;
  const attesa = new Promise<void>((r) => (rilascia = r));
  return { attesa, rilascia };
}

describe("the work after an opening held for the screen", () => {
  it("waits for the screen, then runs once with the Bunch open and the job shown meanwhile", async () => {
    const { d, id } = await bunchAllineato();
    const riallinea = vi.spyOn(d.gestore, "riallinea");
    const dopo = vi.fn();
    const { attesa, rilascia } = trattenuta();
    await d.gestore.apri(id, PASSWORD_PROVA, null, { sottofondo: true, attesa, dopo });
    await new Promise((r) => setTimeout(r, 20));
    expect(riallinea).not.toHaveBeenCalled();
    // Held work still counts as running: exiting and the sync button wait for it.
    expect(d.gestore.fase).toBe("in-corso");
    rilascia();
    await d.gestore.attendiDiffusioni();
    expect(riallinea).toHaveBeenCalledTimes(1);
    expect(dopo).toHaveBeenCalledTimes(1);
    expect(d.gestore.fase).not.toBe("in-corso");
  });

  it("a lock while held cancels the work without waiting for the screen", async () => {
    const { d, id } = await bunchAllineato();
    const riallinea = vi.spyOn(d.gestore, "riallinea");
    const dopo = vi.fn();
    const { attesa } = trattenuta();
    await d.gestore.apri(id, PASSWORD_PROVA, null, { sottofondo: true, attesa, dopo });
    d.gestore.chiudi();
    await d.gestore.attendiDiffusioni();
    expect(riallinea).not.toHaveBeenCalled();
    expect(dopo).not.toHaveBeenCalled();
    expect(d.gestore.fase).not.toBe("in-corso");
  });

  it("a save made while held reaches every replica", async () => {
    const { mondo, d, id } = await bunchAllineato();
    const { attesa, rilascia } = trattenuta();
    await d.gestore.apri(id, PASSWORD_PROVA, null, { sottofondo: true, attesa });
    const [t, c] = loginDiProva("durante");
    await d.gestore.salva(null, t, c, undefined, { sottofondo: true });
    rilascia();
    await d.gestore.attendiDiffusioni();
    const inUso = await segmentiDi(mondo, "r0");
    expect(inUso.length).toBeGreaterThan(0);
    expect(await segmentiDi(mondo, "r1")).toEqual(inUso);
    expect(await segmentiDi(mondo, "r2")).toEqual(inUso);
  });
});

describe("the bounded hold", () => {
  it.each([
    ["no promise: at once", 0, "nessuna"],
    ["the promise settles", 10, "risolta"],
    ["the promise fails", 10, "respinta"],
    ["no longer wanted", 50, "finita"],
    ["nothing happens: the bound", ATTESA_MASSIMA_MS, "mai"],
  ] as const)("released when %s", async (_caso, dopoMs, modo) => {
    vi.useFakeTimers();
    let finita = false;
    const attesa =
      modo === "nessuna"
        ? undefined
        : new Promise<void>((ok, ko) => {
            if (modo === "risolta") setTimeout(ok, 10);
            if (modo === "respinta") setTimeout(() => ko(new Error("x")), 10);
            if (modo === "finita") setTimeout(() => (finita = true), 1);
          });
    let rilasciata = false;
    void trattieni(attesa, () => finita).then(() => (rilasciata = true));
    if (dopoMs > 0) {
      await vi.advanceTimersByTimeAsync(dopoMs - 1);
      expect(rilasciata).toBe(false);
    }
    await vi.advanceTimersByTimeAsync(1);
    expect(rilasciata).toBe(true);
  });
});
