import { describe, expect, it } from "vitest";
import { leggiFileImportazione } from "./lettura-file";
import { impacchetta, MESSAGGIO_PASSWORD_ZIP } from "./pacchetti";

const TESTO = '{"id": 1}\n';

describe("reading an import file", () => {
  it.each([
    ["the right password", "password giusta", { testo: TESTO, nome: "x.json" }],
    ["a cancel", null, null],
  ])("asks once for an encrypted ZIP's password, then reads it with %s", async (_, pw, atteso) => {
    const zip = await impacchetta(TESTO, "x.json", "zip", "password giusta");
    const chiesti: string[] = [];
    const letto = await leggiFileImportazione(zip.dati, "x.zip", (nome) => {
      chiesti.push(nome);
      return Promise.resolve(pw);
    });
    expect(letto).toEqual(atteso);
    expect(chiesti).toEqual(["x.zip"]);
  });

  it("a wrong password asks again, saying why, until the right one or a cancel", async () => {
    const zip = await impacchetta(TESTO, "x.json", "zip", "password giusta");
    for (const [risposte, atteso] of [
      [["sbagliata!!", "ancora sbagliata", "password giusta"], { testo: TESTO, nome: "x.json" }],
      [["sbagliata!!", null], null],
    ] as const) {
      const chiesti: (string | undefined)[] = [];
      const letto = await leggiFileImportazione(zip.dati, "x.zip", (_nome, errore) => {
        chiesti.push(errore);
        return Promise.resolve(risposte[chiesti.length - 1] ?? null);
      });
      expect(letto).toEqual(atteso);
      expect(chiesti).toEqual(
        risposte.map((_, i) => (i === 0 ? undefined : MESSAGGIO_PASSWORD_ZIP)),
      );
    }
  });

  it("never asks for a file that needs no password", async () => {
    const gz = await impacchetta(TESTO, "x.json", "gzip");
    const letto = await leggiFileImportazione(gz.dati, "x.json.gz", () => {
      throw new Error("asked");
    });
    expect(letto).toEqual({ testo: TESTO });
  });
});
