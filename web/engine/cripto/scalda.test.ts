import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { decodificaUtf8 } from "./codifiche";
import { sodioPronto } from "./primitivi";

type Modulo = typeof import("./scalda");

// A fresh module each time: a page loaded afresh has warmed nothing.
async function modulo(): Promise<Modulo> {
  vi.resetModules();
  return import("./scalda");
}

beforeEach(async () => {
  await sodioPronto();
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("the page's cryptography warmed while a password is asked for", () => {
  it("runs once per page, after the dialog has had time to draw", async () => {
    const m = await modulo();
    m.preparaCripto();
    // Nothing runs in the task that opens the dialog.
    expect(vi.getTimerCount()).toBe(1);
    await vi.advanceTimersByTimeAsync(200);
    expect(vi.getTimerCount()).toBe(0);
    // The next asking on the same page finds it done.
    m.preparaCripto();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("does not run when the asking ends first, and runs at a later asking", async () => {
    const m = await modulo();
    const annulla = m.preparaCripto();
    await vi.advanceTimersByTimeAsync(100);
    annulla();
    expect(vi.getTimerCount()).toBe(0);
    m.preparaCripto();
    expect(vi.getTimerCount()).toBe(1);
  });

  it("leaves the primitives working, and fails nothing when run again", async () => {
    const m = await modulo();
    const p = await import("./primitivi");
    m.scaldaCripto();
    m.scaldaCripto();
    const chiave = p.byteCasuali(32);
    const cifrato = p.cifraInBase64url(chiave, "testo", "dati");
    expect(p.decifraCon(chiave, cifrato, "dati", decodificaUtf8)).toBe("testo");
  });
});
