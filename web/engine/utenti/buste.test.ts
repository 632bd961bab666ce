import { beforeAll, describe, expect, it } from "vitest";
import { byteCasuali, nuovaCoppiaBox, sodioPronto } from "../cripto";
import {
  apriBustaLogin,
  filtraPrivate,
  leggiAcl,
  proprietarioDaRec,
  sigillaChiaveLogin,
  type VersionePrivata,
} from "./buste";

beforeAll(async () => {
  await sodioPronto();
});

const REC = "~p.anna.AAAAAAAAAAAAAAAA";

describe("record ids and access lists", () => {
  it.each([
    [REC, "anna"],
    ["~p.fondatore.abcdefghijklmnop", "fondatore"],
    ["~p.anna.x", "anna"],
    ["~p.anna.", undefined],
    ["~p." + "a".repeat(41) + ".AAAAAAAAAAAAAAAA", undefined],
    ["~p..AAAAAAAAAAAAAAAA", undefined],
    ["~utenti", undefined],
    ["AAAAAAAAAAAAAAAA", undefined],
  ])("the owner of %s is %s", (rec, atteso) => {
    expect(proprietarioDaRec(rec)).toBe(atteso);
  });

  it.each([
    ["a level other than the two", { proprietario: "anna", accesso: { bruno: "tutto" } }],
    ["the owner listed", { proprietario: "anna", accesso: { anna: "lettura" } }],
    ["a __proto__ entry", JSON.parse('{"proprietario":"anna","accesso":{"__proto__":"modifica"}}')],
    ["no owner", { accesso: {} }],
    ["an id of another shape", { proprietario: "anna", accesso: { "br uno": "lettura" } }],
  ])("refuses a list with %s", (_n, grezza) => {
    expect(leggiAcl(grezza)).toBeUndefined();
    expect(({} as Record<string, unknown>).modifica).toBeUndefined();
  });
});

describe("envelopes", () => {
  it("open only for the same Bunch and record, with the right pair", () => {
    const coppia = nuovaCoppiaBox();
    const altra = nuovaCoppiaBox();
    const k = byteCasuali(32);
    const busta = sigillaChiaveLogin("bunch", REC, k, coppia.pubblica);
    expect(apriBustaLogin("bunch", REC, busta, coppia)).toEqual(k);
    expect(apriBustaLogin("altro", REC, busta, coppia)).toBeUndefined();
    expect(apriBustaLogin("bunch", "~p.anna.BBBBBBBBBBBBBBBB", busta, coppia)).toBeUndefined();
    expect(apriBustaLogin("bunch", REC, busta, altra)).toBeUndefined();
    expect(apriBustaLogin("bunch", REC, "AAAA", coppia)).toBeUndefined();
  });
});

interface V extends VersionePrivata {
  autore: string;
  apre?: boolean;
}

const acl = (accesso: Record<string, string> = {}, proprietario = "anna") => ({
  proprietario,
  accesso,
});
const buste = (...ids: string[]) => Object.fromEntries(ids.map((id) => [id, "x"]));

function filtra(versioni: V[], io = "bruno", partiti: string[] = [], rec = REC) {
  const esito = filtraPrivate(versioni, {
    rec,
    autore: (v) => v.autore,
    partiti: new Set(partiti),
    io,
    apreLaMia: (v) => v.apre !== false,
  });
  return {
    valide: esito.valide.map((v) => v.id),
    trapelata: esito.trapelata,
    avviso: esito.nonMiApre,
  };
}

const creazione: V = {
  id: "c",
  base: null,
  tipo: "scrivi",
  autore: "anna",
  acl: acl({ bruno: "modifica", carla: "lettura" }),
  buste: buste("anna", "bruno", "carla"),
};
const modifica = (cambi: Partial<V>): V => ({
  id: "m",
  base: "c",
  tipo: "scrivi",
  autore: "bruno",
  acl: acl({ bruno: "modifica", carla: "lettura" }),
  buste: buste("anna", "bruno", "carla"),
  ...cambi,
});

describe("which versions of a private record count", () => {
  it.each<[string, V[], { valide: string[]; trapelata: boolean }, string?, string[]?]>([
    [
      "the owner's creation and an editor's edit",
      [creazione, modifica({})],
      { valide: ["c", "m"], trapelata: false },
    ],
    [
      "an envelope to an outsider",
      [{ ...creazione, buste: buste("anna", "bruno", "carla", "dario") }],
      { valide: [], trapelata: true },
    ],
    [
      "a __proto__ envelope",
      [{ ...creazione, buste: JSON.parse('{"anna":"x","bruno":"x","carla":"x","__proto__":"x"}') }],
      { valide: [], trapelata: true },
    ],
    [
      "a missing envelope of a listed user",
      [{ ...creazione, buste: buste("anna", "bruno") }],
      { valide: [], trapelata: false },
    ],
    [
      "a missing envelope of a departed user",
      [{ ...creazione, buste: buste("anna", "bruno") }],
      { valide: ["c"], trapelata: false },
      "bruno",
      ["carla"],
    ],
    [
      "an editor changing one level",
      [creazione, modifica({ acl: acl({ bruno: "modifica", carla: "modifica" }) })],
      { valide: ["c"], trapelata: false },
    ],
    [
      "an editor adding someone and sealing to her",
      [
        creazione,
        modifica({
          acl: acl({ bruno: "modifica", carla: "lettura", dario: "lettura" }),
          buste: buste("anna", "bruno", "carla", "dario"),
        }),
      ],
      { valide: ["c"], trapelata: true },
    ],
    [
      "a reader's edit",
      [creazione, modifica({ autore: "carla" })],
      { valide: ["c"], trapelata: false },
    ],
    [
      "a creation by someone else",
      [{ ...creazione, autore: "bruno" }],
      { valide: [], trapelata: false },
    ],
    [
      "a foreign owner part",
      [
        {
          ...creazione,
          acl: acl({ carla: "lettura" }, "bruno"),
          autore: "bruno",
          buste: buste("bruno", "carla"),
        },
      ],
      { valide: [], trapelata: false },
    ],
    [
      "an edit on a base that does not count",
      [modifica({ autore: "anna" })],
      { valide: [], trapelata: false },
    ],
    [
      "a version without envelopes",
      [{ ...creazione, buste: undefined }],
      { valide: [], trapelata: false },
    ],
  ])("%s", (_n, versioni, atteso, io, partiti) => {
    expect(filtra(versioni, io, partiti)).toMatchObject(atteso);
  });

  it("the owner whose own envelope does not open a version: refused for her alone, and she is warned", () => {
    const rotta = { ...creazione, apre: false };
    expect(filtra([rotta], "anna")).toEqual({ valide: [], trapelata: true, avviso: true });
    expect(filtra([rotta], "bruno")).toEqual({ valide: ["c"], trapelata: false, avviso: false });
  });

  it("an id of another shape takes the owner of its first creation", () => {
    const rec = "~p.anna.x";
    expect(filtra([creazione, modifica({})], "bruno", [], rec).valide).toEqual(["c", "m"]);
  });
});
