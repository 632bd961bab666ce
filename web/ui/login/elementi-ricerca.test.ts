import { describe, expect, it } from "vitest";
import { corpoVuoto, testataVuota, type CorpoLogin } from "../../engine/formato";
import type { CassaforteVista, VoceLogin } from "../guscio";
import { elementiDi } from "./elementi-ricerca";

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
