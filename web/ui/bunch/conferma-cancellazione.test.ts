import { describe, expect, it } from "vitest";
import { confermaAbilitata, testoAzione, type StatoConferma } from "./conferma-cancellazione";

const pronto: StatoConferma = {
  scritto: "Casa Rossi",
  nome: "Casa Rossi",
  capito: true,
  password: null,
  secondi: 0,
};

describe("the deletion confirmation", () => {
  it.each<[string, Partial<StatoConferma>, boolean]>([
    ["everything given", {}, true],
    ["spaces around the typed name", { scritto: "  Casa Rossi " }, true],
    ["the name in another case", { scritto: "casa rossi" }, false],
    ["a name cut short", { scritto: "Casa Ross" }, false],
    ["the box not ticked", { capito: false }, false],
    ["the countdown still running", { secondi: 1 }, false],
    ["an empty password when one is asked", { password: "" }, false],
    ["a password given", { password: "x" }, true],
    ["an empty name typed for an empty name", { nome: " ", scritto: "" }, false],
  ])("%s", (_, cambi, atteso) => {
    expect(confermaAbilitata({ ...pronto, ...cambi })).toBe(atteso);
  });

  it("shows the seconds left beside the action, then the action alone", () => {
    expect(testoAzione("Cancella la replica", 3)).toBe("Cancella la replica (3)");
    expect(testoAzione("Cancella la replica", 0)).toBe("Cancella la replica");
  });
});
