import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// A stand-in for the page's worker: it counts how many were started and
// closed, and answers each request with a key of its own.
class LavoratoreFinto {
  static avviati = 0;
  static chiusi = 0;
  private ascoltatori: ((ev: { data: unknown }) => void)[] = [];
  constructor() {
    LavoratoreFinto.avviati++;
  }
  addEventListener(tipo: string, fn: (ev: { data: unknown }) => void): void {
    if (tipo === "message") this.ascoltatori.push(fn);
  }
  postMessage(r: { id: number }): void {
    queueMicrotask(() => {
      for (const fn of this.ascoltatori) fn({ data: { id: r.id, chiave: new Uint8Array(32) } });
    });
  }
  terminate(): void {
    LavoratoreFinto.chiusi++;
  }
}

type Modulo = typeof import("./derivazione");
const sale = new Uint8Array(16);

async function modulo(): Promise<Modulo> {
  vi.resetModules();
  return import("./derivazione");
}

beforeEach(() => {
  LavoratoreFinto.avviati = 0;
  LavoratoreFinto.chiusi = 0;
  vi.stubGlobal("Worker", LavoratoreFinto);
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("the derivation worker's life", () => {
  it("hands a derivation's heap back with its worker, and keeps none when no Bunch is known", async () => {
    const m = await modulo();
    await m.derivaChiaveAsincrona("pw", sale, 1, 8192);
    await vi.advanceTimersByTimeAsync(5_000);
    expect([LavoratoreFinto.avviati, LavoratoreFinto.chiusi]).toEqual([1, 1]);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(LavoratoreFinto.avviati).toBe(1);
  });

  it("keeps one worker that has not derived ready while a Bunch is known", async () => {
    const m = await modulo();
    m.tieniDerivazionePronta(true);
    expect(LavoratoreFinto.avviati).toBe(1);
    await m.derivaChiaveAsincrona("pw", sale, 1, 8192);
    // A derivation soon after, as for another salt group, reuses it.
    await vi.advanceTimersByTimeAsync(4_000);
    await m.derivaChiaveAsincrona("pw", sale, 1, 8192);
    expect([LavoratoreFinto.avviati, LavoratoreFinto.chiusi]).toEqual([1, 0]);
    // A few quiet seconds later it is replaced by a fresh one.
    await vi.advanceTimersByTimeAsync(5_000);
    expect([LavoratoreFinto.avviati, LavoratoreFinto.chiusi]).toEqual([2, 1]);
    // An hour later the unlock finds it ready: nothing more started.
    await vi.advanceTimersByTimeAsync(3_600_000);
    expect([LavoratoreFinto.avviati, LavoratoreFinto.chiusi]).toEqual([2, 1]);
    await m.derivaChiaveAsincrona("pw", sale, 1, 8192);
    expect([LavoratoreFinto.avviati, LavoratoreFinto.chiusi]).toEqual([2, 1]);

    // With no Bunch known any more, the one that derived closes for good.
    m.tieniDerivazionePronta(false);
    await vi.advanceTimersByTimeAsync(5_000);
    expect([LavoratoreFinto.avviati, LavoratoreFinto.chiusi]).toEqual([2, 2]);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(LavoratoreFinto.avviati).toBe(2);
  });

  it("answers derivations sent together from one worker, replaced only once all are answered", async () => {
    const m = await modulo();
    m.tieniDerivazionePronta(true);
    const chiavi = await Promise.all([
      m.derivaChiaveAsincrona("pw", sale, 1, 8192),
      m.derivaChiaveAsincrona("altra", sale, 1, 8192),
    ]);
    expect(chiavi.map((k) => k.length)).toEqual([32, 32]);
    await vi.advanceTimersByTimeAsync(5_000);
    expect([LavoratoreFinto.avviati, LavoratoreFinto.chiusi]).toEqual([2, 1]);
  });
});
