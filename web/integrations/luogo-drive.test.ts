import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { ErroreLuogo } from "../engine/base";
import { codificaUtf8 } from "../engine/cripto";
import { Fabbrica } from "../engine/luoghi";
import { creaCartellaDrive } from "./api-drive";
import { mondoDrive, type MondoDrive } from "../prove/drive-di-prova";
import { FileDrive } from "./file-drive";
import { LuogoDrive } from "./luogo-drive";

let mondo: MondoDrive;
beforeAll(async () => {
  mondo = await mondoDrive();
});
afterAll(() => mondo.ferma());

describe("LuogoDrive", () => {
  it("writes once, lists, reads, and never overwrites", async () => {
    const cliente = mondo.cliente();
    const cartella = await creaCartellaDrive(cliente, "Casa", null, false);
    const luogo = new LuogoDrive(cliente, cartella, "Google Drive · Casa", () => false, null);
    expect(await luogo.elenca("seg")).toEqual([]);
    expect(await luogo.leggi("morvel.json")).toBeNull();
    expect(await luogo.scriviSeNonEsiste("morvel.json", codificaUtf8("{}"))).toBe(true);
    expect(await luogo.scriviSeNonEsiste("seg/a.kz", codificaUtf8("a"))).toBe(true);
    expect(await luogo.scriviSeNonEsiste("seg/a.kz", codificaUtf8("altro"))).toBe(false);
    // Another object over the same folder finds everything by name.
    const altro = new LuogoDrive(mondo.cliente(), cartella, "x", () => false, null);
    expect(await altro.elenca("seg")).toEqual(["a.kz"]);
    expect(await altro.leggi("seg/a.kz")).toEqual(codificaUtf8("a"));
    expect(await altro.leggi("morvel.json")).toEqual(codificaUtf8("{}"));
    expect(await altro.elenca("")).toEqual(["morvel.json"]);
    for (const cattivo of ["../x", "seg/../x", "a/b/c", "è"]) {
      await expect(altro.leggi(cattivo)).rejects.toThrow(`Percorso non valido: ${cattivo}`);
      await expect(altro.scriviSeNonEsiste(cattivo, new Uint8Array())).rejects.toBeInstanceOf(
        ErroreLuogo,
      );
    }
  });
});

describe("the factory's Drive branch", () => {
  const record = {
    tipo: "drive",
    rif: "1AbCdEfGhIjKlMn",
    descrizione: "Google Drive · Casa",
    formato: "file",
    account: "anna@example.com",
  };

  it("builds Drive places with the record's account and the factory's gesture flag", async () => {
    const cliente = mondo.cliente();
    const fabbrica = new Fabbrica({
      disponibile: () => true,
      luogo: (id, etichetta, puo, account) => new LuogoDrive(cliente, id, etichetta, puo, account),
      file: (id, etichetta, puo, account) => new FileDrive(cliente, id, etichetta, puo, account),
    });
    const r = await fabbrica.apriFile(record);
    const file = r.file as FileDrive;
    expect([file.idFile, file.etichetta, file.account]).toEqual([
      record.rif,
      record.descrizione,
      record.account,
    ]);
    expect(file.puoChiedere()).toBe(false);
    fabbrica.puoChiedere = true;
    expect(file.puoChiedere()).toBe(true);
    const cartella = await fabbrica.apri({ ...record, formato: undefined, account: undefined });
    expect(cartella).toBeInstanceOf(LuogoDrive);
    expect((cartella as LuogoDrive).account).toBeNull();
  });

  it.each([
    ["without a builder", null],
    [
      "when Drive is not configured here",
      {
        disponibile: () => false,
        luogo: () => {
          throw new Error();
        },
        file: () => {
          throw new Error();
        },
      },
    ],
  ])("refuses %s", async (_nome, costruttore) => {
    const fabbrica = new Fabbrica(costruttore);
    await expect(fabbrica.apriFile(record)).rejects.toThrow(
      "Questa replica è su Google Drive: per ora si apre dalla web app nel browser (permesso).",
    );
  });
});
