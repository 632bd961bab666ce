import { describe, expect, it } from "vitest";
import type { CopiaVista, VoceVista } from "../guscio";
import {
  copieDaCancellare,
  lapideDellaVoce,
  rigaEsito,
  righeCancellaBunch,
  type SorellaNota,
} from "./regole-cancellazione";

const copia = (id: string, altro: Partial<CopiaVista> = {}): CopiaVista => ({
  id,
  tipo: "disco",
  descrizione: `/home/a/${id}.morvel`,
  idGlobale: `g-${id}`,
  ...altro,
});

const voce = (...copie: CopiaVista[]): VoceVista => ({ id: "b1", etichetta: "Casa", copie });

const sorella = (id: string, altro: Partial<SorellaNota> = {}): SorellaNota => ({
  id,
  descrizione: `lontana-${id}`,
  viste: [{ nomeDispositivo: "Telefono" }],
  ...altro,
});

const sorte = (c: CopiaVista) =>
  c.tipo === "drive" ? ("lapide" as const) : ("distruggi" as const);

describe("the lines of a Bunch's deletion", () => {
  it("gives each record here its fate and leaves out tombstones already there", () => {
    const v = voce(
      copia("a"),
      copia("d", { tipo: "drive" }),
      copia("l", { lapide: { quando: "x" } }),
    );
    expect(righeCancellaBunch(v, sorte, true, []).map((r) => [r.icona, r.valori[0]])).toEqual([
      ["delete", "/home/a/a.morvel"],
      ["cloud_off", "/home/a/d.morvel"],
    ]);
  });

  it.each<[string, boolean, SorellaNota[], string[][]]>([
    [
      "open: a live sister not kept here, with its newest sighting's device",
      true,
      [sorella("x")],
      [["devices", "lontana-x", "Telefono"]],
    ],
    ["open: a sister this device keeps is not repeated", true, [sorella("g-a")], []],
    ["open: a dead sister is left out", true, [sorella("x", { morta: "2026-01-01" })], []],
    [
      "open: a sister never seen has an unknown device",
      true,
      [sorella("x", { viste: [] })],
      [["devices", "lontana-x", "?"]],
    ],
    ["closed: the sisters are not listed, and the line says so", false, [sorella("x")], [["info"]]],
  ])("%s", (_, aperto, sorelle, atteso) => {
    const righe = righeCancellaBunch(voce(copia("a")), sorte, aperto, sorelle).slice(1);
    expect(righe.map((r) => [r.icona, ...r.valori.map(String)])).toEqual(atteso);
  });
});

describe("the outcome of one replica", () => {
  it.each([
    ["cancellata", undefined, "check_circle", "cancellata", null],
    [
      "lapide",
      undefined,
      "check_circle",
      "sostituita da una lapide (gli altri dispositivi la vedranno)",
      null,
    ],
    ["a-mano", undefined, "warning", "replica-cartella del formato vecchio: cancellala tu", null],
    [
      "a-mano",
      "file accanto con lo stesso Bunch: controllalo e cancellalo tu.",
      "warning",
      "file accanto con lo stesso Bunch: controllalo e cancellalo tu.",
      null,
    ],
    [
      "in-attesa",
      "rete assente",
      "schedule",
      "non raggiungibile ora: ci riprovo da solo",
      "rete assente",
    ],
    ["in-attesa", "  ", "schedule", "non raggiungibile ora: ci riprovo da solo", null],
  ] as const)("%s (error %j)", (esito, errore, icona, testo, err) => {
    expect(
      rigaEsito({ descrizione: "r", esito, ...(errore !== undefined ? { errore } : {}) }),
    ).toEqual({ icona, testo, errore: err });
  });
});

describe("the tombstone a card speaks of", () => {
  const segno = { quando: "2026-03-01T10:00:00Z", nomeDispositivo: "Portatile" };

  it.each<[string, CopiaVista[], { copia: string; tutte: boolean; resta: number } | null]>([
    ["no tombstone", [copia("a")], null],
    [
      "one of two",
      [copia("a"), copia("b", { lapide: segno })],
      { copia: "b", tutte: false, resta: 1 },
    ],
    [
      "the first of several decides",
      [copia("a", { lapide: segno }), copia("b", { lapide: segno })],
      {
        copia: "a",
        tutte: true,
        resta: 0,
      },
    ],
  ])("%s", (_, copie, atteso) => {
    const v = voce(...copie);
    const l = lapideDellaVoce(v);
    expect(l && { copia: l.copia.id, tutte: l.tutte, resta: copieDaCancellare(v) }).toEqual(atteso);
    if (l) expect(l.segno).toEqual(segno);
  });
});
