import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// A stand-in for the page's worker: it counts how many were started and
// closed, and answers each request with a key of its own.
class LavoratoreFinto {
  static avviati = 0;
  static chiusi = 0;
  static inviate: { ops: number; mem: number }[] = [];
  private ascoltatori: ((ev: { data: unknown }) => void)[] = [];
  constructor() {
    LavoratoreFinto.avviati++;
  }
  addEventListener(tipo: string, fn: (ev: { data: unknown }) => void): void {
    if (tipo === "message") this.ascoltatori.push(fn);
  }
  postMessage(r: { id: number; ops: number; mem: number }): void {
    LavoratoreFinto.inviate.push({ ops: r.ops, mem: r.mem });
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
  LavoratoreFinto.inviate = [];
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

describe("the worker readied while an unlock asks for its password", () => {
  const MEM = 128 * 1024 * 1024;
  const stato = () => [LavoratoreFinto.avviati, LavoratoreFinto.chiusi];

  it("grows its heap with a one-pass derivation once, and keeps it while the asking lasts", async () => {
    const m = await modulo();
    m.tieniDerivazionePronta(true);
    const fine = m.preparaDerivazione(MEM);
    // A second asking at the same memory finds the heap grown already.
    const altra = m.preparaDerivazione(MEM);
    expect(LavoratoreFinto.inviate).toEqual([{ ops: 1, mem: MEM }]);
    // The user takes a minute to type: the warm worker stays.
    await vi.advanceTimersByTimeAsync(60_000);
    expect(stato()).toEqual([1, 0]);
    altra(false);
    fine(false);
  });

  it.each([
    ["closed without trying", [], false, 0],
    ["closed after a wrong password", [3], false, 0],
    ["opened", [3], true, 5_000],
  ])("gives its memory back when the asking ends: %s", async (_, derivazioni, aperto, attesa) => {
    const m = await modulo();
    m.tieniDerivazionePronta(true);
    const fine = m.preparaDerivazione(MEM);
    for (const ops of derivazioni) await m.derivaChiaveAsincrona("pw", sale, ops, MEM);
    // However long the password is tried, the worker stays warm meanwhile.
    await vi.advanceTimersByTimeAsync(30_000);
    expect(stato()).toEqual([1, 0]);
    fine(aperto);
    // An opening lets the worker that derived rest a few seconds first,
    // as after any derivation; no opening gives the heap back at once.
    if (attesa > 0) {
      await vi.advanceTimersByTimeAsync(attesa - 1);
      expect(stato()).toEqual([1, 0]);
    }
    await vi.advanceTimersByTimeAsync(1);
    // Replaced by a fresh one that has the library only.
    expect(stato()).toEqual([2, 1]);
    await vi.advanceTimersByTimeAsync(3_600_000);
    expect(stato()).toEqual([2, 1]);
  });

  it("without a remembered header it only starts the worker", async () => {
    const m = await modulo();
    const fine = m.preparaDerivazione(null);
    expect(stato()).toEqual([1, 0]);
    expect(LavoratoreFinto.inviate).toEqual([]);
    fine(false);
    // No Bunch kept it ready and it grew nothing: it closes when idle.
    await vi.advanceTimersByTimeAsync(30_000);
    expect(stato()).toEqual([1, 1]);
  });
});
