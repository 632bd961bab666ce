import { describe, expect, it } from "vitest";
import { esportazionePronta, nomeEsportazione } from "./dialogo-esporta";

describe("export dialog rules", () => {
  const base = {
    modo: "zip" as const,
    password: "b",
    capito: true,
    zip: "0123456789",
    ripeti: "0123456789",
  };
  it.each([
    ["a ZIP with a 10-character password", base, true],
    [
      "a ZIP with a 9-character password",
      { ...base, zip: "012345678", ripeti: "012345678" },
      false,
    ],
    ["a ZIP whose two fields differ", { ...base, ripeti: "0123456780" }, false],
    ["no Bunch password", { ...base, password: "" }, false],
    ["the box not ticked", { ...base, capito: false }, false],
    ["gzip without ZIP fields", { ...base, modo: "gzip" as const, zip: "", ripeti: "" }, true],
    ["plain text, box not ticked", { ...base, modo: "chiaro" as const, capito: false }, false],
  ])("%s → %s", (_, stato, atteso) => {
    expect(esportazionePronta(stato)).toBe(atteso);
  });

  it("names the file after the Bunch and the local time", () => {
    expect(nomeEsportazione("Casa", "json", new Date(2026, 0, 5, 7, 3))).toBe(
      "Casa_2026-01-05_07-03.json",
    );
  });
});
