// The line reader tries the tolerant reader first once a line has needed a
// repair; the answers must stay those of the strict-then-tolerant order.

import { describe, expect, it } from "vitest";
import { leggiJsonTollerante, leggiJsonTolleranteConEsito } from "./json-tollerante";
import { nuovoLettoreRighe } from "./lettore-righe";

const profondo = "[".repeat(150) + "1" + "]".repeat(150);

/** Lines strict JSON takes, lines it refuses, and lines where the two readers differ. */
const RIGHE = [
  '{"id": 1, "description": "Nota "1" qui", "notes": "C:\\dati"}',
  '{"id": 2, "description": "pulita"}',
  '{"id": 3, "notes": "C:\\dati"}',
  '{"id": 4, "notes": "a\\"b"}',
  // Strict JSON: an escaped quote before "}"; the tolerant reader ends the string there.
  '{"id": 5, "notes": "x\\"}"}',
  '{"id": 6, "notes": "fine\\"}',
  '{"id": 007, "notes": "zero iniziale"}',
  '{"id": 8, "notes": "tab\tdentro"}',
  `{"id": 9, "notes": ${profondo}}`,
  '{"id": 10, "notes": "ünicode ✓ \\u00e8"}',
  '{"id": 11,}',
  "",
  "[1]",
  '{"id": 12, "__proto__": {"x": 1}, "Notes": "a "b" c"}',
  '{"id": 13, "a": 1, "a": 2, "description": "d "e""}',
  '{"id": 14, "notes": "x\\u12"}',
  '{"id": 15, "notes": "-0.5e3", "n": -0.5e3}',
];

/** The strict-then-tolerant order, line by line. */
function inOrdine(riga: string): { valore?: unknown; riparata?: boolean; errore?: string } {
  try {
    return { valore: JSON.parse(riga) as unknown, riparata: false };
  } catch {
    try {
      return { valore: leggiJsonTollerante(riga), riparata: true };
    } catch (e) {
      return { errore: (e as Error).message };
    }
  }
}

describe("the tolerant reader's account of its repairs", () => {
  it.each(RIGHE.map((r) => [r]))("%s", (riga) => {
    let esito;
    try {
      esito = leggiJsonTolleranteConEsito(riga);
    } catch {
      return;
    }
    if (esito.dubbio) return;
    if (esito.riparato) expect(() => JSON.parse(riga) as unknown).toThrow();
    else expect(esito.valore).toEqual(JSON.parse(riga));
  });
});

describe("lines read in any order of attempts", () => {
  it.each([
    ["as they come", RIGHE],
    ["repaired lines first", [...RIGHE].sort((a, b) => b.length - a.length)],
    ["each line after a repaired one", RIGHE.flatMap((r) => [RIGHE[0]!, r])],
  ])("%s", (_, righe) => {
    const leggi = nuovoLettoreRighe();
    for (const riga of righe) {
      const atteso = inOrdine(riga);
      if (atteso.errore !== undefined) {
        expect(() => leggi(riga)).toThrow(atteso.errore);
        continue;
      }
      const letta = leggi(riga);
      expect(letta.riparata).toBe(atteso.riparata);
      expect(letta.valore).toStrictEqual(atteso.valore);
    }
  });
});
