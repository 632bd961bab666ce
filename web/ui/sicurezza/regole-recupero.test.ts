import { describe, expect, it } from "vitest";
import { nuovoCodiceRecupero, sodioPronto } from "../../engine/cripto";
import { moduliQr } from "./qr-recupero";
import {
  aiutoCodice,
  attivazionePronta,
  confermaGruppo,
  numeroChiave,
  testoChiaveAttiva,
} from "./regole-recupero";

// A code whose last group holds 0 and 1, so the look-alike letters matter.
const CODICE = "ABCD-EFGH-JKMN-PQRS-TVWX-YZ23-4567-89AB-C01X";

describe("last group confirmation", () => {
  it.each([
    ["C01X", true],
    ["c01x", true],
    [" c 0 1 x ", true],
    ["CO1X", true],
    ["C0IX", true],
    ["COLX", true],
    ["c-01-x", true],
    ["C01", false],
    ["C01XX", false],
    ["C02X", false],
    ["89AB", false],
    ["", false],
  ])("%j → %s", (scritto, atteso) => {
    expect(confermaGruppo(scritto, CODICE)).toBe(atteso);
  });

  it("names the key by its check characters", () => {
    expect(numeroChiave(CODICE)).toBe("C01X");
  });
});

describe("activation button", () => {
  it.each([
    [{ conferma: "c01x", password: "pw", conRecupero: false }, true],
    [{ conferma: "c01x", password: "", conRecupero: false }, false],
    [{ conferma: "c01x", password: "", conRecupero: true }, true],
    [{ conferma: "c02x", password: "pw", conRecupero: true }, false],
  ])("%j → %s", (s, atteso) => {
    expect(attivazionePronta({ ...s, codice: CODICE })).toBe(atteso);
  });
});

describe("notice after activation", () => {
  it("names the key when every old block was removed", () => {
    expect(testoChiaveAttiva("C01X", [])).toBe(
      "Chiave di recupero n. C01X attiva. Conserva il foglio in un posto sicuro.",
    );
  });

  it("claims nothing about replicas where old blocks remain", () => {
    const t = testoChiaveAttiva("C01X", ["Disco A: non raggiungibile", "Drive B: errore"]);
    expect(t).toBe(
      "Chiave di recupero attiva. Attenzione: Disco A: non raggiungibile; Drive B: errore",
    );
    expect(t).not.toContain("C01X");
  });
});

describe("QR of a recovery code", () => {
  it("holds a 36-character code in version 3 with a 2-module margin", async () => {
    await sodioPronto();
    const codice = nuovoCodiceRecupero().replaceAll("-", "");
    const { lato, percorso } = moduliQr(codice);
    expect(lato).toBe(29);
    // The finder pattern's corner is dark, shifted by the margin.
    expect(percorso.startsWith("M2 2h1v1h-1z")).toBe(true);
    const posti = [...percorso.matchAll(/M(\d+) (\d+)/g)].flatMap((m) => [
      Number(m[1]),
      Number(m[2]),
    ]);
    expect(Math.min(...posti)).toBe(2);
    expect(Math.max(...posti)).toBe(30);
  });
});

describe("help line of the typed recovery code", () => {
  it("follows the typing", async () => {
    await sodioPronto();
    const buono = nuovoCodiceRecupero();
    const n = buono.replaceAll("-", "");
    // One wrong letter in the body: the check characters no longer match.
    const sbagliato = (n[0] === "A" ? "B" : "A") + n.slice(1);
    const casi: [string, string][] = [
      ["", ""],
      [n.slice(0, 20), "20 caratteri su 36"],
      [n.slice(0, 8) + " - ", "8 caratteri su 36"],
      [buono.toLowerCase(), "Codice ben scritto."],
      [sbagliato, "C'è un errore di battitura: controlla le lettere."],
      [n + "0", "C'è un errore di battitura: controlla le lettere."],
    ];
    for (const [scritto, atteso] of casi) expect(aiutoCodice(scritto), scritto).toBe(atteso);
  });
});
