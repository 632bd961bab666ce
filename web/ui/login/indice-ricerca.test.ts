import { describe, expect, it } from "vitest";
import { testataVuota } from "../../engine/formato";
import type { VoceLogin } from "../guscio";
import { cercabiliAl, indiceDi } from "./indice-ricerca";
import type { ElementoRicerca, FonteElementi } from "./lingua-ricerca";
import { filtraVoci, filtraVociDa, type StatoRicerca } from "./filtro-login";

function voce(rec: string, descrizione: string): VoceLogin {
  const testata = testataVuota("2024-03-05T10:00:00.000Z");
  testata.codice = rec;
  testata.attr.descrizione.v = descrizione;
  return {
    rec,
    testata,
    versione: "v" + rec,
    hlc: "",
    eliminato: false,
    conflitti: 0,
    codiceDoppio: false,
  };
}

const corpo = (rec: string): ElementoRicerca[] => [
  { etichetta: "password", valore: "valore-" + rec, nota: "", vivo: true },
];

describe("the search index after one login changed", () => {
  it("folds again only the changed login, and answers what a fresh index answers", () => {
    const letti: string[] = [];
    const fonte: FonteElementi = Object.assign(
      (v: VoceLogin) => {
        letti.push(v.rec);
        return corpo(v.rec);
      },
      { stabile: true as const },
    );
    const prima = ["a", "b", "c", "d", "e"].map((r) => voce(r, "Login " + r));
    const vecchio = indiceDi(prima, fonte)!;
    prima.forEach((v, i) => cercabiliAl(vecchio, i, v, fonte));
    // "b" saved under a new description, which moves it to the end.
    const salvata = voce("b", "Zeta");
    const dopo = [prima[0]!, prima[2]!, prima[3]!, prima[4]!, salvata];
    letti.length = 0;
    const nuovo = indiceDi(dopo, fonte)!;
    const testi = dopo.map((v, i) => cercabiliAl(nuovo, i, v, fonte));
    expect(letti).toEqual(["b"]);

    const fresca: FonteElementi = Object.assign((v: VoceLogin) => corpo(v.rec), {
      stabile: true as const,
    });
    const atteso = indiceDi(dopo, fresca)!;
    expect(testi).toEqual(dopo.map((v, i) => cercabiliAl(atteso, i, v, fresca)));
  });
});

describe("a field's column in the index", () => {
  const stato = (ricerca: string): StatoRicerca => ({
    ricerca,
    vista: "elenco",
    perCampo: null,
    ancheObsoleti: false,
  });
  it("follows a header replaced in the same entry", () => {
    const fonte: FonteElementi = Object.assign((v: VoceLogin) => corpo(v.rec), {
      stabile: true as const,
    });
    const voci = ["a", "b", "c"].map((r) => voce(r, "Login " + r));
    voci.forEach((v) => (v.testata.attr.organizzazione.v = "Alfa"));
    const recs = (q: string) => filtraVoci(voci, stato(q), fonte).voci.map((v) => v.rec);
    expect(recs("org:alfa")).toEqual(["a", "b", "c"]);
    // The entry keeps its object; only its header is new, as after a save.
    const nuova = structuredClone(voci[1]!.testata);
    nuova.attr.organizzazione.v = "Béta";
    (voci[1] as { testata: typeof nuova }).testata = nuova;
    expect(recs("org:alfa")).toEqual(["a", "c"]);
    expect(recs("org:beta")).toEqual(["b"]);
    // Narrowing from an earlier result reads the same column.
    const prima = { esito: filtraVoci(voci, stato("org:"), fonte), stato: stato("org:") };
    expect(filtraVociDa(prima, voci, stato("org:b"), fonte).voci.map((v) => v.rec)).toEqual(["b"]);
  });
});
