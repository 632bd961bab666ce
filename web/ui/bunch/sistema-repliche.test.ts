import { describe, expect, it } from "vitest";
import type { AvvisoFamiglia } from "../../engine/registro";
import { apreProcedura, regolaOro, statoSorella } from "./sistema-repliche";

describe("statoSorella", () => {
  const copie = [
    { idGlobale: "a" },
    { idGlobale: "b", dissociata: true },
    // One identity held twice, once still linked: linked wins.
    { idGlobale: "c", dissociata: true },
    { idGlobale: "c" },
    { dissociata: false },
  ];
  it.each([
    ["a", [], "collegata"],
    ["a", ["a"], "collegata"],
    ["b", ["b"], "dissociata"],
    ["c", [], "collegata"],
    ["d", ["d"], "non-qui"],
    ["d", [], "non-collegata"],
  ] as const)("%s with nonQui %j → %s", (id, nonQui, atteso) => {
    expect(statoSorella(id, copie, nonQui)).toBe(atteso);
  });
});

describe("regolaOro", () => {
  const isola: AvvisoFamiglia = { genere: "isola" };
  const ponte: AvvisoFamiglia = { genere: "ponte-unico", ponte: "Drive" };
  it.each([
    [null, [isola], "solo-qui"],
    [{ dispositivi: 1, ponti: 0, pontiQui: 0 }, [isola], "solo-qui"],
    [{ dispositivi: 2, ponti: 0, pontiQui: 0 }, [ponte, isola], "isola"],
    [{ dispositivi: 3, ponti: 1, pontiQui: 1 }, [ponte], "rispettata"],
  ] as const)("%j %j → %s", (riassunto, avvisi, atteso) => {
    expect(regolaOro(riassunto, avvisi)).toBe(atteso);
  });
});

describe("apreProcedura", () => {
  it.each([
    [undefined, [{ genere: "isola" }], true],
    [undefined, [{ genere: "da-collegare", quante: 2 }], true],
    [undefined, [{ genere: "stesso-disco", disco: "/" }], false],
    ["2026-01-01T00:00:00Z", [{ genere: "isola" }], false],
  ] as const)("vista %s, avvisi %j → %s", (vista, avvisi, atteso) => {
    expect(apreProcedura(vista, avvisi as readonly AvvisoFamiglia[])).toBe(atteso);
  });
});
