import { describe, expect, it } from "vitest";
import { cambioPronto, rigaRobustezza, testoEsitoReplica } from "./regole-password";

const FORTE = "vento-Lampo-92-cornice!";

describe("change of password button", () => {
  const base = { vecchia: "adesso", nuova: FORTE, ripeti: FORTE, capito: true, conRecupero: false };
  it.each([
    ["everything in order", {}, true],
    ["no current password", { vecchia: "" }, false],
    ["no current password, opened with the recovery key", { vecchia: "", conRecupero: true }, true],
    ["repetition differs", { ripeti: FORTE + "x" }, false],
    ["box not ticked", { capito: false }, false],
    ["weak new password", { nuova: "password", ripeti: "password" }, false],
    // Eleven characters of every class: never enough, whatever the estimate.
    ["11 characters", { nuova: "aB3$eF7&hJ9", ripeti: "aB3$eF7&hJ9" }, false],
  ])("%s", (_, cambi, atteso) => {
    expect(cambioPronto({ ...base, ...cambi })).toBe(atteso);
  });
});

describe("strength line", () => {
  it("is empty while nothing is typed", () => {
    expect(rigaRobustezza("")).toBe("");
  });
  it("says when the password is too weak", () => {
    expect(rigaRobustezza("ciao")).toMatch(
      /^Robustezza: \d+ bit — troppo debole \(almeno 12 caratteri e 60 bit\)$/,
    );
  });
  it("gives only the bits of a strong one", () => {
    expect(rigaRobustezza(FORTE)).toMatch(/^Robustezza: \d+ bit$/);
  });
});

describe("replica outcome", () => {
  it.each([
    [{ esito: "sostituita" }, "riscritta con il Bunch nuovo"],
    [
      { esito: "lapide-in-attesa", errore: "permesso negato" },
      "non raggiungibile ora: diventerà lapide appena raggiungibile (permesso negato)",
    ],
    [
      { esito: "lapide" },
      "non in uso qui: il Bunch nuovo ha già tutto il suo contenuto, ora è una lapide",
    ],
    [
      { esito: "a-mano", errore: "contiene modifiche che il Bunch nuovo non ha" },
      "lasciata com'è: contiene modifiche che il Bunch nuovo non ha",
    ],
  ])("%j", (r, atteso) => {
    expect(testoEsitoReplica(r)).toBe(atteso);
  });
});
