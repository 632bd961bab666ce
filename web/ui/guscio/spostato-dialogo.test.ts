import { describe, expect, it } from "vitest";
import { formati, kdfMinimo } from "../../engine/base";
import { codificaUtf8 } from "../../engine/cripto";
import { scriviContenitore } from "../../engine/formato";
import { idBunchDelFile, stessoBunchSalvato } from "./spostato-dialogo";

const testata = (id: string) => ({
  nome: "morvel.json",
  dati: codificaUtf8(
    JSON.stringify({
      formato: formati.bunch,
      id,
      etichetta: "Personale",
      creata: "2026-01-01T00:00:00Z",
      kdf: { alg: formati.algoritmoKdf, ops: kdfMinimo.ops, mem: kdfMinimo.mem, sale: "c2FsZQ" },
      chiave: "x",
    }),
  ),
});
const seg = { nome: "seg/a.kz", dati: codificaUtf8("a") };
const idA = "A".repeat(22);
const idB = "B".repeat(22);
const bunchA = scriviContenitore([testata(idA), seg]);
const bunchB = scriviContenitore([testata(idB)]);

describe("the Bunch id of a picked file", () => {
  it.each<[string, Uint8Array | null, string]>([
    ["a Bunch file", bunchA, idA],
    ["no bytes", null, ""],
    ["not a container", codificaUtf8("ciao"), ""],
    ["a container without its header", scriviContenitore([seg]), ""],
    [
      "a header that is not one",
      scriviContenitore([{ nome: "morvel.json", dati: codificaUtf8("{}") }]),
      "",
    ],
  ])("%s", (_n, dati, atteso) => {
    expect(idBunchDelFile(dati)).toBe(atteso);
  });
});

describe("taking back a moved file", () => {
  it.each<[string, Uint8Array | null, Uint8Array | null, boolean]>([
    ["nothing stored yet takes any file", null, codificaUtf8("ciao"), true],
    ["the same Bunch, whatever its blocks", bunchA, scriviContenitore([testata(idA)]), true],
    ["another Bunch is refused", bunchA, bunchB, false],
    ["a file without an id is refused", bunchA, codificaUtf8("ciao"), false],
    // Two unreadable ids are not the same Bunch.
    ["an unreadable stored copy refuses all", codificaUtf8("x"), codificaUtf8("y"), false],
  ])("%s", (_n, salvati, scelti, atteso) => {
    expect(stessoBunchSalvato(salvati, scelti)).toBe(atteso);
  });
});
