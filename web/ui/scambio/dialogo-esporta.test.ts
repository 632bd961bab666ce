import { describe, expect, it } from "vitest";
import { Cassaforte } from "../../engine/cassaforte";
import { sodioPronto } from "../../engine/cripto";
import { corpoVuoto, nuovoElemento, testataVuota } from "../../engine/formato";
import { LuogoMemoria } from "../../engine/luoghi";
import { esportazionePronta, nomeEsportazione, preparaEsportazione } from "./dialogo-esporta";
import { leggiImportazione } from "./lettura";
import { spacchetta } from "./pacchetti";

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

describe("preparing the export of a real Bunch", () => {
  const password = "Cavallo-Batteria-Graffetta-42";

  async function bunch(valore = "segreta") {
    await sodioPronto();
    const c = await Cassaforte.crea(new LuogoMemoria(), {
      etichetta: "Casa",
      password,
      dispositivo: "dispaaaa",
      kdf: { ops: 1, mem: 8192 },
    });
    for (const codice of ["10", "9", "007"]) {
      const testata = testataVuota();
      testata.codice = codice;
      testata.attr.descrizione.v = "Login " + codice;
      const corpo = corpoVuoto();
      corpo.elementi.push(nuovoElemento("password", valore));
      await c.scriviOperazioni([c.preparaOp(null, testata, corpo)]);
    }
    return c;
  }

  it("packs every login, sorted by code, and reads back", async () => {
    const c = await bunch();
    const scelta = { modo: "zip" as const, password, zip: "password dello zip" };
    const p = await preparaEsportazione(c, "Casa", "json", scelta);
    expect(scelta).toEqual({ modo: "zip", password: "", zip: "" });
    expect(p.quanti).toBe(3);
    expect(p.nome).toMatch(/^Casa_\d{4}-\d{2}-\d{2}_\d{2}-\d{2}\.zip$/);
    const { testo } = await spacchetta(p.dati, "password dello zip");
    const letto = leggiImportazione(testo);
    expect(letto.voci.map((v) => v.codice)).toEqual(["007", "9", "10"]);
    expect(letto.voci[0]!.elementi[0]).toMatchObject({ etichetta: "password", valore: "segreta" });
    c.chiudi();
  });

  it.each([
    ["a wrong password", "sbagliata", "json", "segreta", "Password sbagliata."],
    [
      "a value XML cannot carry",
      password,
      "xml",
      "a\u0007",
      "Carattere non ammesso in XML nel campo «valore».",
    ],
  ] as const)("stops on %s, clearing the passwords", async (_, pw, formato, valore, messaggio) => {
    const c = await bunch(valore);
    const scelta = { modo: "gzip" as const, password: pw, zip: "" };
    await expect(preparaEsportazione(c, "Casa", formato, scelta)).rejects.toThrow(messaggio);
    expect(scelta.password).toBe("");
    c.chiudi();
  });
});
