import { afterEach, describe, expect, it } from "vitest";
import { testataVuota } from "../../engine/formato";
import { impostaLingua } from "../kit";
import type { VoceLogin } from "./contratti";
import { editorNegato, type PermessiLogin } from "./editor-negato";
import type { Rotta } from "./rotte";

afterEach(() => impostaLingua("it"));

function voce(rec: string, descrizione: string, codice: string): VoceLogin {
  const testata = testataVuota();
  testata.attr.descrizione.v = descrizione;
  testata.codice = codice;
  return {
    rec,
    testata,
    versione: "v",
    hlc: "",
    eliminato: false,
    conflitti: 0,
    codiceDoppio: false,
  };
}

// "letto" is shared with the user for reading only; "mio" she may edit;
// "senza" has no description, so the notice names it by its code.
const bunch: PermessiLogin = {
  elenco: () => [
    voce("letto", "Banca di Anna", "1"),
    voce("mio", "Posta", "2"),
    voce("senza", "", "7"),
  ],
  puoModificare: (rec) => rec === "mio",
};
const RIFIUTO =
  "«Banca di Anna»: puoi solo leggerlo (chiedi il permesso di modifica a chi l'ha creato).";

describe("editorNegato", () => {
  it.each<[string, Rotta, PermessiLogin | null, string | null]>([
    [
      "the editor of a read-only login",
      { vista: "login", rec: "letto", modo: "modifica" },
      bunch,
      RIFIUTO,
    ],
    [
      "the editor of a writable login",
      { vista: "login", rec: "mio", modo: "modifica" },
      bunch,
      null,
    ],
    ["the detail of a read-only login", { vista: "login", rec: "letto" }, bunch, null],
    [
      "a version of a read-only login",
      { vista: "login", rec: "letto", modo: "versione", op: "o1" },
      bunch,
      null,
    ],
    ["a new login", { vista: "login", modo: "nuovo" }, bunch, null],
    ["no Bunch open", { vista: "login", rec: "letto", modo: "modifica" }, null, null],
    [
      "a Bunch that does not tell (no users)",
      { vista: "login", rec: "letto", modo: "modifica" },
      { elenco: bunch.elenco },
      null,
    ],
  ])("%s", (_, rotta, c, atteso) => {
    expect(editorNegato(rotta, c)).toBe(atteso);
  });

  it("names a login without a description by its code", () => {
    expect(editorNegato({ vista: "login", rec: "senza", modo: "modifica" }, bunch)).toMatch(
      /^«7»: puoi solo leggerlo/,
    );
  });

  it("speaks the interface's language", () => {
    impostaLingua("en");
    expect(editorNegato({ vista: "login", rec: "letto", modo: "modifica" }, bunch)).toBe(
      "“Banca di Anna”: you can only read it (ask whoever created it for permission to edit).",
    );
  });
});
