import { describe, expect, it } from "vitest";
import { accodaSuManico, eseguiAccoda, type ManicoSincrono } from "./accoda-sincrono";
import type { ManigliaFile } from "./maniglie-browser";

const byte = (s: string) => new TextEncoder().encode(s);
const testo = (b: Uint8Array) => new TextDecoder().decode(b);

/** A sync access handle over a byte array; `scrive` decides how much a write takes. */
class ManicoFinto implements ManicoSincrono {
  chiuso = false;
  constructor(
    public dati: Uint8Array,
    private readonly scrive: (n: number) => number = (n) => n,
  ) {}
  getSize() {
    return this.dati.length;
  }
  truncate(n: number) {
    this.dati = this.dati.slice(0, n);
  }
  write(b: Uint8Array, { at }: { at: number }) {
    const n = this.scrive(b.length);
    const nuovo = new Uint8Array(Math.max(this.dati.length, at + n));
    nuovo.set(this.dati);
    nuovo.set(b.subarray(0, n), at);
    this.dati = nuovo;
    return n;
  }
  flush() {}
  close() {
    this.chiuso = true;
  }
}

describe("append on a sync access handle", () => {
  it.each([
    ["at the end of the length seen", 3, 3, true, "abcdef"],
    ["the file grew since", 3, 2, false, "abc"],
    ["a position before the end (a cut is not done here)", 2, 3, false, "abc"],
  ])("%s", (_, posizione, vista, esito, dopo) => {
    const a = new ManicoFinto(byte("abc"));
    expect(accodaSuManico(a, posizione, byte("def"), vista)).toBe(esito);
    expect(testo(a.dati)).toBe(dopo);
  });

  it.each([
    ["a short write (quota)", (n: number) => n - 1, "spazio esaurito"],
    [
      "a write that throws",
      () => {
        throw new Error("disco rotto");
      },
      "disco rotto",
    ],
  ])("%s is cut back and thrown", (_, scrive, errore) => {
    const a = new ManicoFinto(byte("abc"), scrive);
    expect(() => accodaSuManico(a, 3, byte("def"), 3)).toThrow(errore);
    expect(testo(a.dati)).toBe("abc");
  });
});

describe("the worker's side", () => {
  const maniglia = (extra: object) =>
    ({ kind: "file", name: "x", ...extra }) as unknown as ManigliaFile;

  it("answers 'not here' for a handle without sync access", async () => {
    const r = await eseguiAccoda({
      id: 1,
      h: maniglia({}),
      posizione: 0,
      dati: byte("a"),
      lunghezzaVista: 0,
    });
    expect(r).toEqual({ id: 1, nonDisponibile: true });
  });

  it("closes the handle after an append, and names a failure to open it", async () => {
    const a = new ManicoFinto(byte("abc"));
    const h = maniglia({ createSyncAccessHandle: async () => a });
    expect(
      await eseguiAccoda({ id: 2, h, posizione: 3, dati: byte("d"), lunghezzaVista: 3 }),
    ).toEqual({
      id: 2,
      scritto: true,
    });
    expect(a.chiuso).toBe(true);
    const occupato = maniglia({
      createSyncAccessHandle: async () => {
        throw Object.assign(new Error("file in uso"), { name: "NoModificationAllowedError" });
      },
    });
    expect(
      await eseguiAccoda({ id: 3, h: occupato, posizione: 0, dati: byte("d"), lunghezzaVista: 0 }),
    ).toEqual({ id: 3, errore: "NoModificationAllowedError: file in uso" });
  });
});
