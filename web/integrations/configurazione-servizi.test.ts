import { describe, expect, it } from "vitest";
import { indirizzoViolazioni, violazioniReale } from "./configurazione-google";

describe("indirizzoViolazioni", () => {
  it.each([
    [{}, violazioniReale],
    // A normal build (as the tests are built) never follows a fake.
    [{ violazioniProva: "http://127.0.0.1:8080" }, violazioniReale],
    [{ violazioniProva: "https://elsewhere.example" }, violazioniReale],
  ])("%j", (servizi, atteso) => {
    expect(indirizzoViolazioni(servizi)).toBe(atteso);
  });

  it("is the address the page's security policy allows", async () => {
    const { readFile } = await import("node:fs/promises");
    const pagina = await readFile(new URL("../public/index.html", import.meta.url), "utf8");
    expect(pagina).toContain(` ${violazioniReale};`);
  });
});
