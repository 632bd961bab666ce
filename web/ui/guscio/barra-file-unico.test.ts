import { describe, expect, it } from "vitest";
import {
  chiaviFileUnico,
  chiediPrimaDiUscire,
  righeFileUnico,
  type StatoFileUnico,
} from "./barra-file-unico";

const voce = (chiave: string, nome: string, dove?: string) => ({
  chiave,
  nome,
  dati: new Uint8Array([1]),
  daSalvare: true,
  ...(dove ? { dove } : {}),
});

function stato(extra: Partial<StatoFileUnico>): StatoFileUnico {
  return {
    inGioco: new Set(["a", "b"]),
    daSalvare: [],
    scaricati: [],
    persistente: true,
    ...extra,
  };
}

describe("the keys in play", () => {
  it("takes active open-and-save records only", () => {
    expect(
      chiaviFileUnico([
        { rif: "apri-salva:a/Casa.morvel" },
        { rif: "apri-salva:b/Lavoro.morvel", dissociata: true },
        { rif: "Personale.morvel" },
        {},
      ]),
    ).toEqual(new Set(["a"]));
  });
});

describe("the single-file bar's rows", () => {
  it.each<[string, Partial<StatoFileUnico>, [string, string[]][]]>([
    ["nothing to say", {}, []],
    [
      "an unsaved file, with and without its folder",
      { daSalvare: [voce("a", "Casa.morvel", "Documenti"), voce("b", "Lavoro.morvel")] },
      [
        [
          "«Casa.morvel» ha modifiche non ancora salvate sul computer (lo tieni in «Documenti»).",
          ["scarica"],
        ],
        ["«Lavoro.morvel» ha modifiche non ancora salvate sul computer.", ["scarica"]],
      ],
    ],
    ["a file no longer in play", { daSalvare: [voce("z", "Altro.morvel")] }, []],
    [
      "a downloaded file, and one changed again since",
      {
        daSalvare: [voce("b", "Lavoro.morvel")],
        scaricati: [
          { chiave: "a", nome: "Casa.morvel" },
          { chiave: "b", nome: "Lavoro.morvel" },
        ],
      },
      [
        ["«Lavoro.morvel» ha modifiche non ancora salvate sul computer.", ["scarica"]],
        [
          expect.stringContaining("«Casa.morvel» scaricato dove il browser") as unknown as string,
          ["spostato", "scaricaDiNuovo", "fatto"],
        ],
      ],
    ],
    [
      "a downloaded file with its remembered folder",
      {
        scaricati: [{ chiave: "a", nome: "Casa.morvel" }],
        cartelle: new Map([["a", "Documenti"]]),
      },
      [
        [
          "«Casa.morvel» scaricato fra i download: spostalo in «Documenti» al posto del vecchio (o dove vuoi, e poi dimmelo con «L'ho spostato…»).",
          ["spostato", "scaricaDiNuovo", "fatto"],
        ],
      ],
    ],
    [
      "memory only, with changes",
      { persistente: false, daSalvare: [voce("a", "Casa.morvel")] },
      [
        ["«Casa.morvel» ha modifiche non ancora salvate sul computer.", ["scarica"]],
        ["Le modifiche restano solo finché la pagina è aperta: scaricale prima di chiuderla.", []],
      ],
    ],
  ])("%s", (_n, extra, attese) => {
    expect(righeFileUnico(stato(extra)).map((r) => [r.testo, r.azioni])).toEqual(attese);
  });
});

describe("asking before the page is left", () => {
  it.each<[string, Partial<StatoFileUnico>, string[], boolean]>([
    ["nothing changed", {}, [], false],
    ["an unsaved file in play", { daSalvare: [voce("a", "Casa.morvel")] }, [], true],
    ["an unsaved file not in play", { daSalvare: [voce("z", "Altro.morvel")] }, [], false],
    // The download may never have reached the disk.
    ["memory only, changed here and downloaded", { persistente: false }, ["a"], true],
    ["a kept store, changed here and downloaded", {}, ["a"], false],
  ])("%s", (_n, extra, cambiati, atteso) => {
    expect(chiediPrimaDiUscire(stato(extra), new Set(cambiati))).toBe(atteso);
  });
});
