import { describe, expect, it } from "vitest";
import type { VoceLogin } from "../guscio";
import { testataVuota } from "../../engine/formato";
import { conteggiToccati } from "./conteggi-toccati";

function voce(
  rec: string,
  cambi: (v: { -readonly [k in keyof VoceLogin]: VoceLogin[k] }) => void = () => undefined,
): VoceLogin {
  const testata = testataVuota();
  testata.codice = rec;
  testata.attr.descrizione.v = "Login " + rec;
  const v = {
    rec,
    testata,
    versione: "v1",
    hlc: "1",
    eliminato: false,
    conflitti: 0,
    codiceDoppio: false,
  };
  cambi(v);
  return v;
}

const elenco = [voce("a"), voce("b"), voce("c")];

describe("whether a change of the list moves the chips' counts", () => {
  it.each<[string, (vecchia: VoceLogin) => VoceLogin, boolean]>([
    ["the same entries", (v) => v, false],
    [
      "a new description",
      (v) => voce(v.rec, (x) => (x.testata.attr.descrizione.v = "Altro")),
      false,
    ],
    ["a new type", (v) => voce(v.rec, (x) => (x.testata.attr.tipo.v = "banca")), true],
    [
      "made obsolete",
      (v) =>
        voce(v.rec, (x) => (x.testata.obsoleto = { dal: "2026-01-01", dichiarato: "2026-01-01" })),
      true,
    ],
    ["deleted", (v) => voce(v.rec, (x) => (x.eliminato = true)), true],
    ["a duplicate code", (v) => voce(v.rec, (x) => (x.codiceDoppio = true)), true],
    ["deposited", (v) => voce(v.rec, (x) => (x.testata.origine = "deposito:web")), true],
  ])("the middle entry replaced, %s: %s", (_caso, cambia, toccati) => {
    const dopo = elenco.map((v, i) => (i === 1 ? cambia(v) : v));
    expect(conteggiToccati(elenco, dopo)).toBe(toccati);
  });

  it("a login added or gone always counts again", () => {
    expect(conteggiToccati(elenco, [...elenco, voce("d")])).toBe(true);
    expect(conteggiToccati(elenco, elenco.slice(1))).toBe(true);
  });

  it("an entry of a record the list did not hold counts again", () => {
    expect(conteggiToccati(elenco, [elenco[0]!, elenco[1]!, voce("z")])).toBe(true);
  });

  it("a moved entry with the same counts does not", () => {
    const rinominata = voce("a", (x) => (x.testata.attr.descrizione.v = "Zeta"));
    expect(conteggiToccati(elenco, [elenco[1]!, elenco[2]!, rinominata])).toBe(false);
  });
});
