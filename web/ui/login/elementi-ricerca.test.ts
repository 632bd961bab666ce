import { afterEach, describe, expect, it, vi } from "vitest";
import { corpoVuoto, testataVuota, type CorpoLogin } from "../../engine/formato";
import type { CassaforteVista, VoceLogin } from "../guscio";
import { elementiDi, elementiGiaLetti, leggiAPezzi } from "./elementi-ricerca";

function voce(rec: string, versione: string): VoceLogin {
  return {
    rec,
    testata: testataVuota(),
    versione,
    hlc: "",
    eliminato: false,
    conflitti: 0,
    codiceDoppio: false,
  };
}

function bunch(corpo: (rec: string) => CorpoLogin | null) {
  const letture: string[] = [];
  const c = {
    id: "b",
    testata: { etichetta: "B" },
    chiusa: false as boolean,
    elenco: () => [],
    corpo: (rec: string) => {
      letture.push(rec);
      return corpo(rec);
    },
  } satisfies CassaforteVista & { chiusa: boolean };
  return { c, letture };
}

const conPin = (): CorpoLogin => ({
  ...corpoVuoto(),
  elementi: [
    {
      id: "e1",
      etichetta: "pin",
      valore: "4242",
      modo: "chiaro",
      segreto: true,
      nota: "n",
      inserito: "2025-01-01T00:00:00.000Z",
    },
    {
      id: "e2",
      etichetta: "pin",
      valore: "1111",
      modo: "chiaro",
      segreto: true,
      nota: "",
      inserito: "2024-01-01T00:00:00.000Z",
      obsoletoDal: "2025-01-01T00:00:00.000Z",
    },
  ],
});

describe("elementiDi", () => {
  it("reads a body once per login version and marks the elements in use", () => {
    const { c, letture } = bunch(conPin);
    const prima = elementiDi(c, voce("r", "v1"));
    expect(prima).toEqual([
      { etichetta: "pin", valore: "4242", nota: "n", vivo: true },
      { etichetta: "pin", valore: "1111", nota: "", vivo: false },
    ]);
    expect(elementiDi(c, voce("r", "v1"))).toBe(prima);
    elementiDi(c, voce("r", "v2"));
    expect(letture).toEqual(["r", "r"]);
  });

  it("an entry object seen before answers only for its own Bunch and version", () => {
    const primo = bunch(conPin);
    const secondo = bunch(() => corpoVuoto());
    const v = voce("r", "v1");
    expect(elementiDi(primo.c, v)).toHaveLength(2);
    // The same entry object under another Bunch reads that Bunch's body.
    expect(elementiDi(secondo.c, v)).toEqual([]);
    expect(elementiGiaLetti(primo.c, v)).toHaveLength(2);
    // An entry is rebuilt for a new version; one changed in place reads again too.
    (v as { versione: string }).versione = "v2";
    expect(elementiGiaLetti(primo.c, v)).toBeUndefined();
    elementiDi(primo.c, v);
    expect(primo.letture).toEqual(["r", "r"]);
  });

  it("a body that does not decrypt gives no elements", () => {
    const { c } = bunch(() => {
      throw new Error("non decifrabile");
    });
    expect(elementiDi(c, voce("r", "v1"))).toEqual([]);
  });

  it("a closed Bunch gives nothing and forgets what it gave", () => {
    const { c, letture } = bunch(conPin);
    elementiDi(c, voce("r", "v1"));
    c.chiusa = true;
    expect(elementiDi(c, voce("r", "v1"))).toEqual([]);
    c.chiusa = false;
    elementiDi(c, voce("r", "v1"));
    expect(letture).toEqual(["r", "r"]);
  });
});

describe("leggiAPezzi", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  function fotogrammi() {
    const coda: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (f: FrameRequestCallback) => coda.push(f));
    return () => {
      const f = coda.shift();
      f?.(0);
      return f !== undefined;
    };
  }

  it("reads at most 8 ms of bodies per frame and reports each slice", () => {
    const prossimo = fotogrammi();
    const { c, letture } = bunch(conPin);
    const voci = ["a", "b", "c", "d", "e"].map((r) => voce(r, "v1"));
    elementiDi(c, voci[1]!);
    let ora = 0;
    // Each reading of the clock moves it on by 3 ms: two bodies fit in a slice.
    const adesso = () => (ora += 3);
    const passi: Array<[number, number]> = [];
    const fette: string[][] = [];
    const posizioni: number[] = [];
    leggiAPezzi(
      c,
      voci,
      (l, t, lette, dove) => {
        passi.push([l, t]);
        fette.push([...lette].map((v) => v.rec));
        posizioni.push(...dove);
      },
      () => true,
      adesso,
      (f) => f(),
    );
    expect(letture).toEqual(["b"]);
    while (prossimo());
    expect(passi.at(-1)).toEqual([5, 5]);
    // Each slice hands over exactly the logins it read, the one read before excluded.
    expect(fette.flat()).toEqual(["a", "c", "d", "e"]);
    expect(posizioni).toEqual([0, 2, 3, 4]);
    expect(passi.length).toBeGreaterThan(1);
    expect(letture.sort()).toEqual(["a", "b", "c", "d", "e"]);
    expect(voci.every((v) => elementiGiaLetti(c, v) !== undefined)).toBe(true);
  });

  it("stops when its view is gone or when asked", () => {
    const prossimo = fotogrammi();
    const { c, letture } = bunch(conPin);
    const voci = ["a", "b"].map((r) => voce(r, "v1"));
    let vivo = false;
    leggiAPezzi(
      c,
      voci,
      () => {},
      () => vivo,
    );
    while (prossimo());
    expect(letture).toEqual([]);
    vivo = true;
    const ferma = leggiAPezzi(
      c,
      voci,
      () => {},
      () => vivo,
    );
    ferma();
    while (prossimo());
    expect(letture).toEqual([]);
  });

  it("merges nothing when stopped between the reading and its merge", () => {
    const prossimo = fotogrammi();
    const { c, letture } = bunch(conPin);
    const voci = ["a", "b"].map((r) => voce(r, "v1"));
    const rinviati: Array<() => void> = [];
    const fette: number[] = [];
    const ferma = leggiAPezzi(
      c,
      voci,
      (l) => fette.push(l),
      () => true,
      () => 0,
      (f) => rinviati.push(f),
    );
    prossimo();
    expect(letture).toEqual(["a", "b"]);
    ferma();
    rinviati.forEach((f) => f());
    expect(fette).toEqual([]);
    expect(prossimo()).toBe(false);
  });
});
