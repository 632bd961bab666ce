import { describe, expect, test } from "vitest";
import { nuovoElemento, testataVuota, type CorpoLogin } from "../../engine/formato";
import {
  corpoConObsoleto,
  corpoRimessoInUso,
  corpoSostituito,
  testataObsoleta,
} from "./modifiche-login";

const T0 = "2026-01-01T00:00:00.000Z";
const DAL = "2026-02-01T00:00:00.000Z";
const ORA = "2026-03-01T00:00:00.000Z";

function corpo(): CorpoLogin {
  const pw = nuovoElemento("password", "vecchia", { segreto: true, nota: "da cambiare" }, T0);
  const pin = nuovoElemento("pin", "1234", {}, T0);
  pin.obsoletoDal = DAL;
  pin.dichiarato = DAL;
  return { elementi: [pw, pin] } as CorpoLogin;
}

describe("element changes leave the stored body untouched", () => {
  test("replacing keeps the old value as obsolete and takes the trimmed note", () => {
    const prima = corpo();
    const copia = structuredClone(prima);
    const id = prima.elementi[0]!.id;
    const { corpo: dopo, nuovo } = corpoSostituito(prima, id, DAL, "nuova", "  scelta ora ", ORA);
    expect(prima).toEqual(copia);
    expect(dopo.elementi.map((e) => [e.etichetta, e.valore, e.obsoletoDal, e.nota])).toEqual([
      ["password", "nuova", undefined, "scelta ora"],
      ["password", "vecchia", DAL, "da cambiare"],
      ["pin", "1234", DAL, ""],
    ]);
    expect(nuovo.segreto).toBe(true);
    expect(nuovo.inserito).toBe(ORA);
  });

  test("declaring obsolete stamps the chosen date and the time of the declaration", () => {
    const prima = corpo();
    const dopo = corpoConObsoleto(prima, prima.elementi[0]!.id, DAL, ORA);
    expect(prima.elementi[0]!.obsoletoDal).toBeUndefined();
    expect(dopo.elementi[0]).toMatchObject({ obsoletoDal: DAL, dichiarato: ORA });
  });

  test("putting back in use adds a new element and keeps the obsolete one", () => {
    const prima = corpo();
    const dopo = corpoRimessoInUso(prima, prima.elementi[1]!.id, ORA);
    expect(prima.elementi).toHaveLength(2);
    const pin = dopo.elementi.filter((e) => e.etichetta === "pin");
    expect(pin.map((e) => e.obsoletoDal)).toEqual([undefined, DAL]);
    expect(pin[0]!.id).not.toBe(pin[1]!.id);
  });

  test.each([
    ["replace", (c: CorpoLogin) => corpoSostituito(c, "nessuno", DAL, "x", "", ORA)],
    ["obsolete", (c: CorpoLogin) => corpoConObsoleto(c, "nessuno", DAL, ORA)],
    ["back in use", (c: CorpoLogin) => corpoRimessoInUso(c, "nessuno", ORA)],
  ])("%s of a missing element is an error", (_, fai) => {
    expect(() => fai(corpo())).toThrow("Elemento inesistente.");
  });
});

describe("testataObsoleta", () => {
  const t = testataVuota(T0);
  test.each([
    ["with a date", true, DAL, { dal: DAL, dichiarato: ORA }],
    ["date not known", true, "", { dichiarato: ORA }],
    ["in use again", false, "", undefined],
  ])("%s", (_, obsoleto, dal, atteso) => {
    const base = structuredClone(t);
    base.obsoleto = { dal: T0, dichiarato: T0 };
    expect(testataObsoleta(base, obsoleto, dal, ORA).obsoleto).toEqual(atteso);
    expect(base.obsoleto).toEqual({ dal: T0, dichiarato: T0 });
  });
});
