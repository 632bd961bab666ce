import { describe, expect, test } from "vitest";
import { testataVuota, type ChiaveAttributo } from "../../engine/formato";
import {
  azioneTasto,
  chiaviDaAggiungere,
  chiaviMostrate,
  destinazioneVersione,
  testataConAttributo,
} from "./regole-attributo";

function testata(valori: Partial<Record<ChiaveAttributo, string>>) {
  const t = testataVuota("2026-01-01T00:00:00.000Z");
  for (const [k, v] of Object.entries(valori))
    t.attr[k as ChiaveAttributo] = { v, t: "2026-01-02T00:00:00.000Z" };
  return t;
}

describe("rows shown and rows to add", () => {
  const t = testata({ descrizione: "Banca", utente: "mario", note: "   " });
  test.each([
    [true, ["descrizione", "utente"]],
    [false, ["utente"]],
  ])("editable %s shows %j; blank values never show", (modificabile, attese) => {
    expect(chiaviMostrate(t, modificabile)).toEqual(attese);
  });
  test("the menu offers the blank keys only, the blank-but-spaced one included", () => {
    const offerte = chiaviDaAggiungere(t, chiaviMostrate(t, true));
    expect(offerte).toContain("note");
    expect(offerte).not.toContain("utente");
    expect(offerte).not.toContain("descrizione");
  });
});

describe("testataConAttributo", () => {
  const t = testata({ utente: "mario" });
  test.each([
    ["the same value", "mario", null],
    ["the same value with blanks around", "  mario \n", null],
    ["a new value, kept as typed", " luigi ", " luigi "],
    ["an emptied value", "", ""],
  ])("%s", (_, valore, atteso) => {
    const nuova = testataConAttributo(t, "utente", valore);
    expect(nuova === null ? null : nuova.attr.utente.v).toBe(atteso);
  });
  test("the stored header is left as it was, and the other attributes are kept", () => {
    const nuova = testataConAttributo(t, "utente", "luigi")!;
    expect(t.attr.utente.v).toBe("mario");
    expect(nuova.attr.utente.t).toBe(t.attr.utente.t);
    expect(nuova.attr.note).toEqual(t.attr.note);
  });
});

describe("azioneTasto", () => {
  const k = (
    key: string,
    extra: Partial<{ ctrlKey: boolean; metaKey: boolean; preso: boolean }> = {},
  ) => ({
    key,
    ctrlKey: false,
    metaKey: false,
    preso: false,
    ...extra,
  });
  test.each([
    [k("Escape"), "utente", "annulla"],
    [k("Escape", { preso: true }), "utente", null],
    [k("Enter"), "utente", "salva"],
    [k("Enter", { preso: true }), "utente", null],
    [k("Enter"), "note", null],
    [k("Enter", { ctrlKey: true }), "note", "salva"],
    [k("Enter", { metaKey: true }), "istruzioni", "salva"],
    [k("s", { ctrlKey: true }), "note", "salva"],
    [k("S", { metaKey: true }), "utente", "salva"],
    [k("s"), "utente", null],
  ] as const)("%j in %s → %s", (tasto, chiave, atteso) => {
    expect(azioneTasto(tasto, chiave)).toBe(atteso);
  });
});

test("the history's current version leads to the login itself", () => {
  expect(destinazioneVersione("b", "b")).toEqual({ modo: "corrente" });
  expect(destinazioneVersione("a", "b")).toEqual({ modo: "versione", op: "a" });
  expect(destinazioneVersione("a", undefined)).toEqual({ modo: "versione", op: "a" });
});
