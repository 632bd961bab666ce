import { beforeAll, describe, expect, it } from "vitest";
import {
  eseguiAnnidati,
  impacchetta,
  impacchettaVoci,
  spacchetta,
  type VoceAnnidata,
} from "./decifra-annidati";
import { aBase64url, codificaUtf8 } from "./codifiche";
import { byteCasuali, cifra, sodioPronto } from "./primitivi";

beforeAll(async () => {
  await sodioPronto();
});

describe("packing many texts into one", () => {
  it.each<[string, (string | null)[]]>([
    ["nothing", []],
    ["empty texts and nulls side by side", ["", null, "", null]],
    ["texts beyond ASCII and surrogate pairs", ["città", "🔑x", null, "a\u0000b"]],
    ["one long text", ["x".repeat(100_000)]],
  ])("gives back %s in order", (_, testi) => {
    expect(spacchetta(impacchetta(testi))).toEqual(testi);
  });
});

describe("opening nested values for the page", () => {
  const ad = (i: number) => ({ chiave: `chiave ${i}`, valore: `valore ${i}` });

  /** A value under a login key wrapped by `bunch`, as the format stores them. */
  function voce(bunch: Uint8Array, i: number, testo: string): VoceAnnidata {
    const interna = byteCasuali(32);
    return {
      chiaveCifrata: aBase64url(cifra(bunch, interna, ad(i).chiave)),
      datiAssociatiChiave: ad(i).chiave,
      valore: aBase64url(cifra(interna, codificaUtf8(testo), ad(i).valore)),
      datiAssociati: ad(i).valore,
    };
  }

  it("opens each value with the first key that opens its key, in order, and gives null for the rest", () => {
    const vecchia = byteCasuali(32);
    const nuova = byteCasuali(32);
    const estranea = byteCasuali(32);
    const buona = voce(nuova, 3, '{"v":2}');
    const voci: VoceAnnidata[] = [
      voce(vecchia, 0, '{"descrizione":"Città"}'),
      voce(nuova, 1, "non è JSON, ma si apre"),
      voce(estranea, 2, "chiave di un altro Bunch"),
      // value bound to another login's place
      { ...buona, datiAssociati: ad(4).valore },
      { ...buona, valore: aBase64url(byteCasuali(60)) },
      // too short to be a value
      { ...buona, valore: "AAAA" },
      buona,
    ];
    const chiavi = [vecchia.slice(), nuova.slice()];
    const risposta = eseguiAnnidati({ id: 7, chiavi, voci: impacchettaVoci(voci) });
    expect(risposta.id).toBe(7);
    expect(spacchetta(risposta.testi)).toEqual([
      '{"descrizione":"Città"}',
      "non è JSON, ma si apre",
      null,
      null,
      null,
      null,
      '{"v":2}',
    ]);
    // the worker's copies of the keys are wiped before it answers
    for (const k of chiavi) expect(k.every((b) => b === 0)).toBe(true);
  });
});
