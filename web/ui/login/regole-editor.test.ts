import { describe, expect, it } from "vitest";
import { testataVuota } from "../../engine/formato";
import { etichettePerFrequenza, giudicaCodice, sembraSegreta } from "./regole-editor";

describe("sembraSegreta", () => {
  it.each([
    ["password", true],
    ["Password dell'app", true],
    ["pin", true],
    ["codice pin", true],
    ["spinaci", false],
    ["spin", true],
    ["puk", true],
    ["cin", true],
    ["cinema", false],
    ["cip", false], // "ip" at the end of a word is an identity fragment
    ["key", true],
    ["keyboard", false],
    ["api key", true],
    ["codice otp", true],
    ["risposta di sicurezza", true],
    ["frase mnemonica", true],
    ["codici di recupero", true],
    // Identity fragments keep a label plain…
    ["email", false],
    ["username", false],
    ["codice utente", false],
    ["user id", false],
    ["nome utente", false],
    ["server", false],
    // …unless a fragment that is always secret stands beside them.
    ["email pin", true],
    ["password utente", true],
    ["login pass", true],
    ["note", false],
    ["iban", false],
  ])("%s → %s", (etichetta, atteso) => {
    expect(sembraSegreta(etichetta)).toBe(atteso);
  });
});

describe("etichettePerFrequenza", () => {
  it("orders used labels by count, then the suggested ones, ties in Italian order", () => {
    const t = (...etichette: string[]) => ({ ...testataVuota(), etichette });
    const ordine = etichettePerFrequenza([
      t("password", "zeta"),
      t("password", "àbaco"),
      t("password", "zeta"),
    ]);
    expect(ordine.slice(0, 4)).toEqual(["password", "zeta", "àbaco", "codice utente"]);
    expect(ordine).toContain("username");
    expect(new Set(ordine).size).toBe(ordine.length);
  });
});

describe("giudicaCodice", () => {
  const altri = new Set(["1", "posta"]);
  it.each([
    [
      "",
      "Serve un codice: lo usano i depositi e le importazioni per ritrovare il login.",
      true,
      "",
    ],
    [
      "   ",
      "Serve un codice: lo usano i depositi e le importazioni per ritrovare il login.",
      true,
      "",
    ],
    ["a/b", "Solo lettere minuscole, cifre e . _ - @ + (al massimo 80).", true, "a/b"],
    [
      "x".repeat(81),
      "Solo lettere minuscole, cifre e . _ - @ + (al massimo 80).",
      true,
      "x".repeat(81),
    ],
    ["Posta", "Esiste già un login con il codice «{0}».", true, "posta"],
    ["2", "Libero.", false, "2"],
    ["Conto Banca", "Sarà salvato come «{0}».", false, "conto-banca"],
  ])("%j", (digitato, testo, errore, normalizzato) => {
    const g = giudicaCodice(digitato, altri);
    expect(g).toMatchObject({ testo, errore, normalizzato });
  });
});
