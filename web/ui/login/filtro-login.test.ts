import { describe, expect, it } from "vitest";
import { testataVuota } from "../../engine/formato";
import type { VoceLogin } from "../guscio";
import { analizzaRicerca, type ElementoRicerca } from "./lingua-ricerca";
import { perCampoVuoto } from "./ricerca-per-campo";
import {
  chiedeObsoleti,
  contaObsoleti,
  filtraVoci,
  filtraVociDa,
  allarga,
  restringe,
  rifiltraAlle,
  rifiltraVoci,
  alternaTermine,
  haTermine,
  leggiVista,
  linkSicuro,
  ricercaAttiva,
  ricercaPer,
  statoRicerca,
  tipiFrequenti,
  type ElementiDi,
  type StatoRicerca,
} from "./filtro-login";

function voce(rec: string, extra: { eliminato?: boolean; obsoleto?: boolean } = {}): VoceLogin {
  const testata = testataVuota();
  testata.attr.descrizione.v = rec;
  if (extra.obsoleto) testata.obsoleto = { dichiarato: "2024-01-01T00:00:00.000Z" };
  return {
    rec,
    testata,
    versione: "v",
    hlc: "",
    eliminato: extra.eliminato === true,
    conflitti: 0,
    codiceDoppio: false,
  };
}

const voci = [
  voce("vivo"),
  voce("vecchio", { obsoleto: true }),
  voce("tolto", { eliminato: true }),
  voce("tolto-vecchio", { eliminato: true, obsoleto: true }),
];

const stato = (ricerca: string, ancheObsoleti = false): StatoRicerca => ({
  ricerca,
  vista: "elenco",
  perCampo: null,
  ancheObsoleti,
});

describe("filtraVoci", () => {
  it.each([
    ["no search", stato(""), ["vivo"]],
    ["blanks only", stato("   "), ["vivo"]],
    ["obsolete ones on request", stato("", true), ["vivo", "vecchio"]],
    ["the exact word stato:obsoleto", stato("stato:obsoleto"), ["vecchio", "tolto-vecchio"]],
    ["an alias of it does not show them", stato("stato:obsoleti"), []],
    ["nor does the field's alias", stato("e:obsoleto"), []],
    ["unless the toggle is on", stato("e:obsoleto", true), ["vecchio", "tolto-vecchio"]],
    ["stato:eliminato", stato("stato:eliminato"), ["tolto"]],
    ["status: counts", stato("status:deleted"), ["tolto"]],
    ["e: counts", stato("e:eliminato"), ["tolto"]],
    ["s: does not", stato("s:eliminato"), []],
    ["a negated one lets them reach the terms", stato("-stato:obsoleto"), ["vivo", "tolto"]],
    ["stato:attivo", stato("stato:attivo"), ["vivo"]],
    ["free text", stato("VECCHIO", true), ["vecchio"]],
  ])("%s", (_n, s, attesi) => {
    const f = filtraVoci(voci, s);
    expect(f.voci.map((v) => v.rec)).toEqual(attesi);
    expect(f.base).toBe(2);
  });

  it("counts the live obsolete logins only", () => {
    expect(contaObsoleti(voci)).toBe(1);
  });

  it("reports the expressions that do not compile and applies the rest", () => {
    const f = filtraVoci(voci, stato("/(/ viv"));
    expect(f.voci.map((v) => v.rec)).toEqual(["vivo"]);
    expect(f.errori).toEqual([expect.stringMatching(/^\/\(\/: /)]);
    expect(f.termini).toEqual(["viv"]);
  });

  describe("element values", () => {
    const elementi: ElementoRicerca[] = [
      { etichetta: "pin", valore: "4242", nota: "", vivo: true },
      { etichetta: "vecchio pin", valore: "vivo", nota: "", vivo: false },
    ];
    const letti: string[] = [];
    const elementiDi = (v: VoceLogin) => {
      letti.push(v.rec);
      return v.rec === "vivo" ? elementi : [];
    };

    it("are read only for a free text", () => {
      letti.length = 0;
      filtraVoci(voci, stato("stato:attivo"), elementiDi);
      expect(letti).toEqual([]);
      filtraVoci(voci, stato("4242"), elementiDi);
      expect([...new Set(letti)]).toEqual(["vivo"]);
    });

    it.each([
      ["only an element matched: its places", "4242", ["«pin»"]],
      ["the header matched too: no places", "vivo", undefined],
    ])("%s", (_n, ricerca, luoghi) => {
      const f = filtraVoci(voci, stato(ricerca), elementiDi);
      expect(f.voci.map((v) => v.rec)).toEqual(["vivo"]);
      expect(f.dove.get("vivo")).toEqual(luoghi);
    });

    it("a per-field search keeps deleted logins out and reads the pairs", () => {
      const perCampo = { ...perCampoVuoto(), coppie: [{ etichetta: "PIN", valore: "==4242" }] };
      const s = { ...stato("stato:*"), perCampo };
      expect(filtraVoci(voci, s, elementiDi).voci.map((v) => v.rec)).toEqual(["vivo"]);
    });
  });
});

describe("rifiltraVoci", () => {
  // Sixty logins, some deleted or obsolete, whose bodies hold a pin, a mail
  // and sometimes a note; they are "read" in random slices.
  const tutte = Array.from({ length: 60 }, (_, i) => {
    const v = voce("servizio " + i, { eliminato: i % 11 === 0, obsoleto: i % 7 === 0 });
    v.testata.attr.utente.v = i % 4 === 0 ? "mestre" : "";
    return v;
  });
  const corpi = new Map<VoceLogin, ElementoRicerca[]>(
    tutte.map((v, i) => [
      v,
      [
        { etichetta: "pin", valore: String(1000 + i), nota: "", vivo: i % 5 !== 0 },
        {
          etichetta: "mail",
          valore: "u" + (i % 9) + "@mestre.example",
          nota: i % 3 ? "" : "x",
          vivo: true,
        },
      ],
    ]),
  );
  let seme = 7;
  const caso = () => (seme = (seme * 1103515245 + 12345) % 2147483648) / 2147483648;

  it.each([
    ["a free word", stato("mestre")],
    ["two words", stato("servizio 10")],
    ["a negated word", stato("-mestre", true)],
    ["a phrase and a field", stato('"u3@" stato:attivo')],
    ["a label term", stato("pin:104")],
    ["deleted ones", stato("stato:eliminato 10")],
    ["a regular expression", stato("/^10[0-4]/")],
    [
      "per field",
      {
        ...stato(""),
        perCampo: { ...perCampoVuoto(), coppie: [{ etichetta: "pin", valore: "10" }] },
      },
    ],
  ])("%s: equals a whole filter after every slice", (_n, s) => {
    // By recs over a plain source, and by position over a stable one that
    // indexes the list (as the open Bunch's reader does), with slices read
    // in any order.
    for (const perPosizione of [false, true]) {
      for (let giro = 0; giro < 5; giro++) {
        const letti = new Set<VoceLogin>();
        const elementiDi: ElementiDi = perPosizione
          ? Object.assign(
              (v: VoceLogin) => (letti.has(v) ? (corpi.get(v) as ElementoRicerca[]) : undefined),
              { stabile: true as const },
            )
          : (v: VoceLogin) => (letti.has(v) ? (corpi.get(v) as ElementoRicerca[]) : []);
        let f = filtraVoci(tutte, s, elementiDi);
        const daLeggere = [...tutte].sort(() => caso() - 0.5);
        while (daLeggere.length > 0) {
          const fetta = new Set(daLeggere.splice(0, 1 + Math.floor(caso() * 12)));
          for (const v of fetta) letti.add(v);
          f = perPosizione
            ? rifiltraAlle(
                f,
                tutte,
                s,
                elementiDi,
                [...fetta].map((v) => tutte.indexOf(v)).sort((a, b) => a - b),
              )
            : rifiltraVoci(f, tutte, s, elementiDi, new Set([...fetta].map((v) => v.rec)));
          const intero = filtraVoci(tutte, s, (v) => (letti.has(v) ? corpi.get(v) : []));
          expect(f.voci).toEqual(intero.voci);
          expect(f.dove).toEqual(intero.dove);
          expect(f.base).toBe(intero.base);
          if (perPosizione) expect(f.posizioni).toEqual(f.voci.map((v) => tutte.indexOf(v)));
        }
      }
    }
  });
});

describe("filtraVociDa", () => {
  const tutte = Array.from({ length: 40 }, (_, i) => {
    const v = voce("servizio " + i + (i % 3 ? " mestre" : ""), {
      eliminato: i % 11 === 0,
      obsoleto: i % 7 === 0,
    });
    v.testata.attr.note.v = i % 2 ? "rinnovo annuale" : "";
    v.testata.attr.organizzazione.v = i % 4 ? "Società servizio " + (i % 5) : "";
    return v;
  });
  const elementiDi = (v: VoceLogin): ElementoRicerca[] => [
    { etichetta: "pin", valore: "pin-" + v.rec.length, nota: "", vivo: true },
  ];

  it.each([
    ["servizio", "servizio 1", true],
    ["servizio 1", "servizio 12", true],
    ["serv", "servizio", true],
    ["mestre", "mestre ", true],
    ["mest", "servizio mest", false],
    ["servizio 1", "servizio 2", false],
    ["servizio 12", "servizio 1", false],
    // Every term must hold: one more term of any kind narrows.
    ["servizio", "servizio -mestre", true],
    ["rinnovo", '"rinnovo annuale"', true],
    ["servizio", "servizio /1$/", true],
    ["stato", "stato:eliminato", false],
    ["servizio", "servizio stato:obsoleto", false],
    ["-mestre", "-mestree", false],
    // A field's name typed a letter at a time is a plain word until its colon.
    ["or", "org", true],
    ["orga", "orga:", true],
    ["org", "org:", false],
    ["org:", "org:s", true],
    ["org:", "org:=", true],
    ["org:s", "org:so", true],
    ["org:so", "org:s", false],
    ["org:soc", "desc:soc", false],
    ["org:soc", "-org:soc", false],
    ["-org:so", "-org:soc", false],
    ['org:"societa s', 'org:"societa se', true],
    ['org:"societa se', 'org:"societa se"', true],
    ["org:socie", "org:sociè", true],
    ["org:servizio", "org:servizio servizio", true],
    ["org:servizio servizio", "org:servizio servizio 1", true],
    ["org:=societa", 'org:="societa s"', false],
    ["org:*", "org:*x", false],
    ["stato:e", "stato:el", false],
    ["servizio", "servizio stato:eliminato", false],
    ["servizio", "servizio -stato:attivo", false],
    ["creato:2024", "creato:2024-0", false],
  ])("%s → %s narrows: %s; same answer as a whole filter", (a, b, stretta) => {
    expect(restringe(analizzaRicerca(a), analizzaRicerca(b))).toBe(stretta);
    for (const obsoleti of [false, true]) {
      const prima = {
        esito: filtraVoci(tutte, stato(a, obsoleti), elementiDi),
        stato: stato(a, obsoleti),
      };
      const f = filtraVociDa(prima, tutte, stato(b, obsoleti), elementiDi);
      const intero = filtraVoci(tutte, stato(b, obsoleti), elementiDi);
      expect(f.voci).toEqual(intero.voci);
      expect(f.dove).toEqual(intero.dove);
      expect(f.base).toBe(intero.base);
      expect(f.termini).toEqual(intero.termini);
    }
  });

  // An indexed source takes the logins a widened query kept without testing them.
  const stabile: ElementiDi = Object.assign((v: VoceLogin) => elementiDi(v), { stabile: true });
  it.each([
    ["-mestre", "-mestree", true],
    ["servizio -mest", "servizio -mestre", true],
    // Found in an element: the kept logins keep their places.
    ["pin -mest", "pin -mestre", true],
    ["-org:so", "-org:soc", true],
    ["-org:soc", "-desc:socx", false],
    ["-mestre", "-mestr", false],
    ["mest", "mestre", false],
    ["-mest -serv", "-mestre -servizio", false],
    ["-mest", "-mest servizio", false],
    ["-/mest/", "-/mestr/", false],
  ])("%s → %s widens: %s; same answer as a whole filter", (a, b, larga) => {
    expect(allarga(analizzaRicerca(a), analizzaRicerca(b))).toBe(larga);
    for (const obsoleti of [false, true]) {
      const prima = {
        esito: filtraVoci(tutte, stato(a, obsoleti), stabile),
        stato: stato(a, obsoleti),
      };
      const f = filtraVociDa(prima, tutte, stato(b, obsoleti), stabile);
      const intero = filtraVoci(tutte, stato(b, obsoleti), stabile);
      expect(f.voci).toEqual(intero.voci);
      expect([...f.dove]).toEqual([...intero.dove]);
      expect(f.base).toBe(intero.base);
    }
  });

  it("a changed toggle filters every entry", () => {
    const prima = {
      esito: filtraVoci(tutte, stato("servizio"), elementiDi),
      stato: stato("servizio"),
    };
    const f = filtraVociDa(prima, tutte, stato("servizio 1", true), elementiDi);
    expect(f.voci).toEqual(filtraVoci(tutte, stato("servizio 1", true), elementiDi).voci);
  });
});

describe("search state", () => {
  it.each([
    ["", false],
    ["   ", false],
    [" a ", true],
  ])("%j is active: %s", (ricerca, attesa) => {
    expect(ricercaAttiva(stato(ricerca))).toBe(attesa);
  });

  it.each([
    ["stato:obsoleto", true],
    ["a stato:obsoleto b", true],
    ["stato:obsoletox", false],
    ["-stato:obsoleto", false],
  ])("%j asks for obsolete logins: %s", (t, atteso) => {
    expect(chiedeObsoleti(t)).toBe(atteso);
  });

  it.each([
    ["tabella", "tabella"],
    ["elenco", "elenco"],
    ["TABELLA", "elenco"],
    [null, "elenco"],
  ])("stored view %j → %s", (v, attesa) => {
    expect(leggiVista({ getItem: () => v })).toBe(attesa);
  });

  it("belongs to the open Bunch it was typed for: another one starts empty, the view stays", () => {
    const prima = {};
    ricercaPer(prima);
    Object.assign(statoRicerca, {
      ricerca: "posta",
      vista: "tabella",
      perCampo: perCampoVuoto(),
      ancheObsoleti: true,
    });
    ricercaPer(prima);
    expect(statoRicerca.ricerca).toBe("posta");
    ricercaPer({});
    expect(statoRicerca).toEqual({
      ricerca: "",
      vista: "tabella",
      perCampo: null,
      ancheObsoleti: false,
    });
  });

  it("a storage that throws gives the list", () => {
    expect(
      leggiVista({
        getItem: () => {
          throw new Error("negato");
        },
      }),
    ).toBe("elenco");
  });
});

describe("linkSicuro", () => {
  it.each([
    ["https://a.example/x", "https://a.example/x"],
    ["HTTP://a.example", "HTTP://a.example"],
    ["ssh://host", "ssh://host"],
    ["a.example/login", "https://a.example/login"],
    ["javascript:alert(1)", "#"],
    ["JavaScript:alert(1)", "#"],
    ["data:text/html,x", "#"],
    ["file:///etc/passwd", "#"],
    [" javascript:alert(1)", "https:// javascript:alert(1)"],
  ])("%s → %s", (v, atteso) => {
    expect(linkSicuro(v)).toBe(atteso);
  });
});

describe("term chips", () => {
  it.each([
    ["", "stato:eliminato", false, "stato:eliminato"],
    ["banca", "stato:eliminato", false, "banca stato:eliminato"],
    ["banca stato:eliminato", "stato:eliminato", true, "banca"],
    ["a stato:eliminato b", "stato:eliminato", true, "a  b"],
    // Only as a whole word: a longer term is not the chip's.
    ["stato:eliminatox", "stato:eliminato", false, "stato:eliminatox stato:eliminato"],
    ["-stato:eliminato", "stato:eliminato", false, "-stato:eliminato stato:eliminato"],
  ])("%j with %s: pressed %s, a click gives %j", (ricerca, termine, premuto, dopo) => {
    expect(haTermine(ricerca, termine)).toBe(premuto);
    expect(alternaTermine(ricerca, termine)).toBe(dopo);
  });

  it("types: most used first, ties in list order, at most 8", () => {
    const conTipo = (rec: string, tipo: string) => {
      const v = voce(rec);
      v.testata.attr.tipo.v = tipo;
      return v;
    };
    const vive = [
      conTipo("a", "b"),
      conTipo("b", "a"),
      conTipo("c", "a"),
      conTipo("d", ""),
      ...Array.from({ length: 9 }, (_, i) => conTipo("x" + i, "t" + i)),
    ];
    expect(tipiFrequenti(vive)).toEqual([
      ["a", 2],
      ["b", 1],
      ...Array.from({ length: 6 }, (_, i) => ["t" + i, 1]),
    ]);
  });
});
