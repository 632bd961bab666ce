import { describe, expect, it } from "vitest";
import { testataVuota } from "../../engine/formato";
import type { VoceLogin } from "../guscio";
import {
  chiedeObsoleti,
  contaObsoleti,
  filtraVoci,
  leggiVista,
  linkSicuro,
  ricercaAttiva,
  type StatoRicerca,
} from "./filtro-login";

function voce(rec: string, extra: { eliminato?: boolean; obsoleto?: boolean } = {}): VoceLogin {
  const testata = testataVuota();
  testata.attr.descrizione.v = rec;
  if (extra.obsoleto) testata.obsoleto = { dichiarato: "2024-01-01T00:00:00.000Z" };
  return {
    rec,
    testata,
    versione: "v",
    hlc: "",
    eliminato: extra.eliminato === true,
    conflitti: 0,
    codiceDoppio: false,
  };
}

const voci = [
  voce("vivo"),
  voce("vecchio", { obsoleto: true }),
  voce("tolto", { eliminato: true }),
  voce("tolto-vecchio", { eliminato: true, obsoleto: true }),
];

const stato = (ricerca: string, ancheObsoleti = false): StatoRicerca => ({
  ricerca,
  vista: "elenco",
  perCampo: null,
  ancheObsoleti,
});

describe("filtraVoci", () => {
  it.each([
    ["no search", stato(""), ["vivo"]],
    ["blanks only", stato("   "), ["vivo"]],
    ["obsolete ones on request", stato("", true), ["vivo", "vecchio"]],
    // A stato term lets deleted ones reach the query, which here lets everything pass.
    [
      "the exact word stato:obsoleto",
      stato("x stato:obsoleto"),
      ["vivo", "vecchio", "tolto", "tolto-vecchio"],
    ],
    ["an alias of it does not count", stato("stato:obsoleti"), ["vivo", "tolto"]],
    ["a stato term lets deleted ones reach the query", stato("stato:eliminato"), ["vivo", "tolto"]],
    ["a negated one too", stato("-stato:obsoleto"), ["vivo", "tolto"]],
  ])("%s", (_n, s, attesi) => {
    const f = filtraVoci(voci, s);
    expect(f.voci.map((v) => v.rec)).toEqual(attesi);
    expect(f.base).toBe(2);
  });

  it("counts the live obsolete logins only", () => {
    expect(contaObsoleti(voci)).toBe(1);
  });

  it("hands every entry to the query test, which may refuse it", () => {
    const f = filtraVoci(voci, stato("", true), (v) => v.rec !== "vivo");
    expect(f.voci.map((v) => v.rec)).toEqual(["vecchio"]);
  });
});

describe("search state", () => {
  it.each([
    ["", false],
    ["   ", false],
    [" a ", true],
  ])("%j is active: %s", (ricerca, attesa) => {
    expect(ricercaAttiva(stato(ricerca))).toBe(attesa);
  });

  it.each([
    ["stato:obsoleto", true],
    ["a stato:obsoleto b", true],
    ["stato:obsoletox", false],
    ["-stato:obsoleto", false],
  ])("%j asks for obsolete logins: %s", (t, atteso) => {
    expect(chiedeObsoleti(t)).toBe(atteso);
  });

  it.each([
    ["tabella", "tabella"],
    ["elenco", "elenco"],
    ["TABELLA", "elenco"],
    [null, "elenco"],
  ])("stored view %j → %s", (v, attesa) => {
    expect(leggiVista({ getItem: () => v })).toBe(attesa);
  });

  it("a storage that throws gives the list", () => {
    expect(
      leggiVista({
        getItem: () => {
          throw new Error("negato");
        },
      }),
    ).toBe("elenco");
  });
});

describe("linkSicuro", () => {
  it.each([
    ["https://a.example/x", "https://a.example/x"],
    ["HTTP://a.example", "HTTP://a.example"],
    ["ssh://host", "ssh://host"],
    ["a.example/login", "https://a.example/login"],
    ["javascript:alert(1)", "#"],
    ["JavaScript:alert(1)", "#"],
    ["data:text/html,x", "#"],
    ["file:///etc/passwd", "#"],
    [" javascript:alert(1)", "https:// javascript:alert(1)"],
  ])("%s → %s", (v, atteso) => {
    expect(linkSicuro(v)).toBe(atteso);
  });
});
