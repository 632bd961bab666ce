import { describe, expect, it } from "vitest";
import { classificaElemento, mappaIntestazioni } from "./foglio-intestazioni";
import { creaFoglioVuoto } from "./foglio-vuoto";
import { leggiFoglio, righeInVoci } from "./foglio-voci";
import { sintesiFoglio } from "./dialogo-foglio";
import type { FoglioLetto } from "./foglio-tipi";

const foglio = (...righe: string[][]): FoglioLetto => ({
  righe: righe.map((celle, i) => ({ n: i + 1, celle })),
  numeri: 0,
  foglio: "data",
});

describe("element headers", () => {
  it.each([
    ["password", "password", true],
    ["PIN", "pin", true],
    ["other 1", "other 1", true],
    ["username", "username", false],
    ["Email", "email", false],
    ["expiry date", "expiry date", false],
    ["note (segreto)", "note", true],
    ["pin ( Visibile )", "pin", false],
    ["Codice  sblocco (HIDDEN)", "codice sblocco", true],
    ["(clear)", "", false],
  ])("%j → %j, secret %s", (testa, etichetta, segreto) => {
    expect(classificaElemento(testa)).toEqual({ etichetta, segreto });
  });

  it("maps headers of both languages, import names and aliases to fields", () => {
    expect(mappaIntestazioni.get("utente (persona)")).toBe("utente");
    expect(mappaIntestazioni.get("documentation url")).toBe("urlDocumentazione");
    expect(mappaIntestazioni.get("url di accesso")).toBe("urlAccesso");
    expect(mappaIntestazioni.get("owner org")).toBe("organizzazione");
    expect(mappaIntestazioni.get("codice login")).toBe("codice");
    expect(mappaIntestazioni.get("2fa")).toBe("secondoLivello");
    expect(mappaIntestazioni.get("note (segreto)")).toBeUndefined();
  });
});

describe("rows to entries", () => {
  it("reads fixed fields, elements, codes and skipped rows", () => {
    const esito = righeInVoci(
      foglio(
        [
          "Codice",
          "Descrizione",
          "Keywords",
          "username",
          "password",
          "note (segreto)",
          "",
          "Password",
        ],
        ["007", "Banca", "b  a", "io", " s3gr3ta ", "n", "ignorata", "dopo"],
        ["", "", "", "", "", "", "", ""],
        ["", "Senza codice", "", "", "", "", "", ""],
        ["1", "Posta", "", "", "", "", "", ""],
        ["x", "", "", "u", "", "", "", ""],
        ["007", "Doppio", "", "", "", "", "", ""],
        ["Ä!", "Cattivo", "", "", "", "", "", ""],
        ["", "A\r\nB", "", "", "", "", "", ""],
      ),
      "csv",
    );
    expect(esito.righe).toBe(7);
    expect(esito.errori).toEqual([
      { riga: 6, motivo: "manca la descrizione" },
      { riga: 7, motivo: "codice ripetuto nel foglio: 007" },
      { riga: 8, motivo: "codice non valido: Ä!" },
    ]);
    expect(esito.voci).toEqual([
      {
        codice: "007",
        se: "crea-o-aggiungi",
        attr: { descrizione: "Banca", paroleChiave: "b a" },
        elementi: [
          { etichetta: "username", valore: "io", modo: "chiaro", segreto: false },
          { etichetta: "password", valore: " s3gr3ta ", modo: "chiaro", segreto: true },
          { etichetta: "note", valore: "n", modo: "chiaro", segreto: true },
        ],
      },
      {
        codice: "2",
        se: "crea-o-aggiungi",
        attr: { descrizione: "Senza codice" },
        elementi: [],
        provvisorio: true,
      },
      { codice: "1", se: "crea-o-aggiungi", attr: { descrizione: "Posta" }, elementi: [] },
      {
        codice: "3",
        se: "crea-o-aggiungi",
        attr: { descrizione: "A\nB" },
        elementi: [],
        provvisorio: true,
      },
    ]);
    expect(esito.senzaCodice).toBe(2);
  });

  it("refuses a sheet without a description column", () => {
    const esito = righeInVoci(foglio(["codice", "password"], ["1", "x"]), "csv");
    expect(esito.voci).toEqual([]);
    expect(esito.errori).toEqual([
      { riga: 1, motivo: "manca la colonna «descrizione» nella riga 1" },
    ]);
  });

  it("gives nothing for an empty sheet", () => {
    expect(righeInVoci(foglio(), "xlsx").voci).toEqual([]);
  });

  it("summarises counts and never a value", () => {
    const esito = righeInVoci(
      foglio(["descrizione", "password"], ["Banca", "SEGRETISSIMA"], ["", "x"]),
      "csv",
    );
    const testo = sintesiFoglio("f.csv", { ...esito, numeri: 2 });
    expect(testo).not.toContain("SEGRETISSIMA");
    expect(testo).toContain("1 login con 1 elemento");
    expect(testo).toContain("1 riga saltata (riga 3)");
    expect(testo).toContain("2 celle erano numeri");
  });
});

describe("reading a sheet file", () => {
  it("reads the empty workbook as a sheet with no logins, and a CSV by its name", async () => {
    const vuoto = await leggiFoglio(await creaFoglioVuoto("it"), "x.bin");
    expect(vuoto).toMatchObject({ formato: "xlsx", voci: [], errori: [], foglio: "data" });
    const csv = await leggiFoglio(new TextEncoder().encode("descrizione;pin\nA;0123\n"), "a.csv");
    expect(csv.voci).toMatchObject([
      { attr: { descrizione: "A" }, elementi: [{ valore: "0123" }] },
    ]);
  });

  it("refuses a ZIP that is not a workbook", async () => {
    const zip = new Uint8Array([0x50, 0x4b, 3, 4, 0, 0]);
    await expect(leggiFoglio(zip, "a.zip")).rejects.toThrow(
      "Il file non è un foglio Excel (.xlsx) né un CSV.",
    );
  });
});

describe("sheet entries planned by a real Bunch", () => {
  it("creates the logins with their attributes, elements and secrecy, then updates by code", async () => {
    const { sodioPronto } = await import("../../engine/cripto");
    const { Cassaforte } = await import("../../engine/cassaforte");
    const { LuogoMemoria } = await import("../../engine/luoghi");
    await sodioPronto();
    const c = await Cassaforte.crea(new LuogoMemoria(), {
      etichetta: "Casa",
      password: "Cavallo-Batteria-Graffetta-42",
      dispositivo: "dispaaaa",
      kdf: { ops: 1, mem: 8192 },
    });
    const csv = (pin: string) =>
      new TextEncoder().encode(
        `code,description,keywords,username,pin (visibile),password\n007,Banca,b a,mario,${pin},s\n`,
      );
    const primo = await c.importaVoci(
      (await leggiFoglio(csv("0123"), "a.csv")).voci,
      "importazione: a.csv",
    );
    expect(primo.esito).toMatchObject({ creati: ["007"], aggiornati: [], rifiutati: [] });
    const [voce] = c.elenco();
    expect(voce!.testata.attr.descrizione.v).toBe("Banca");
    const elementi = c.corpo(voce!.rec)!.elementi.map((e) => [e.etichetta, e.valore, e.segreto]);
    expect(elementi).toEqual([
      ["username", "mario", false],
      ["pin", "0123", false],
      ["password", "s", true],
    ]);
    const secondo = await c.importaVoci(
      (await leggiFoglio(csv("9999"), "a.csv")).voci,
      "importazione: a.csv",
    );
    expect(secondo.esito).toMatchObject({ creati: [], aggiornati: ["007"] });
    c.chiudi();
  });
});
