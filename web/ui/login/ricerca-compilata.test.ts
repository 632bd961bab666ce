import { describe, expect, it } from "vitest";
import { testataVuota } from "../../engine/formato";
import type { VoceLogin } from "../guscio";
import {
  filtraVoci,
  filtraVociDa,
  rifiltraVoci,
  type EsitoFiltro,
  type StatoRicerca,
} from "./filtro-login";
import {
  analizzaRicerca,
  corrispondeTutti,
  doveTrovato,
  trovatoInTestata,
  type ElementoRicerca,
  type FonteElementi,
} from "./lingua-ricerca";

// A small Bunch where headers and elements share words, with accents,
// line breaks inside values, obsolete and deleted logins, and one login
// whose body is not read.
function voce(
  rec: string,
  attr: Partial<Record<"descrizione" | "organizzazione" | "note" | "tipo", string>>,
  extra: { eliminato?: boolean; obsoleto?: boolean } = {},
): VoceLogin {
  const testata = testataVuota("2024-03-05T10:00:00.000Z");
  testata.codice = rec;
  for (const [k, v] of Object.entries(attr)) testata.attr[k as keyof typeof attr].v = v;
  testata.etichette = ["password", "pin"];
  if (extra.obsoleto) testata.obsoleto = { dichiarato: "2024-01-01T00:00:00.000Z" };
  return {
    rec,
    testata,
    versione: "v" + rec,
    hlc: "",
    eliminato: extra.eliminato === true,
    conflitti: 0,
    codiceDoppio: false,
  };
}

const el = (etichetta: string, valore: string, nota = "", vivo = true): ElementoRicerca => ({
  etichetta,
  valore,
  nota,
  vivo,
});

const voci = [
  voce("1", { descrizione: "Banca Città", organizzazione: "Società Ærø", tipo: "banca" }),
  voce("2", { descrizione: "Posta", note: "rinnovo annuale\nchiedere a Mestre" }),
  voce("3", { descrizione: "Servizio ecco", tipo: "lavoro" }, { obsoleto: true }),
  voce("4", { descrizione: "Vecchia banca", organizzazione: "Mestre" }, { eliminato: true }),
  voce("5", { descrizione: "Intranet", organizzazione: "Società" }),
  voce("6", { descrizione: "Non letto", note: "città" }),
  voce("7", { descrizione: "" }),
];

const corpi: Record<string, readonly ElementoRicerca[]> = {
  "1": [el("username", "mario@citta.example"), el("pin", "1234", "cambiato a Mestre")],
  "2": [el("password", "Città-99"), el("pin", "0000", "", false)],
  "3": [el("username", "banca-utente")],
  "4": [el("password", "mestre")],
  "5": [el("note", "riga uno\nriga due"), el("pin", "città", "banca")],
  "7": [],
};

const fonte: FonteElementi = (v) => corpi[v.rec];
// The same answers from a source that declares them stable: the search
// then keeps its own index of the list by position.
const stabile: FonteElementi = Object.assign((v: VoceLogin) => corpi[v.rec], { stabile: true });
const FONTI = [
  ["", fonte],
  [" (indexed)", stabile],
] as const;

const stato = (ricerca: string, ancheObsoleti = true): StatoRicerca => ({
  ricerca,
  vista: "elenco",
  perCampo: null,
  ancheObsoleti,
});

/** The plain evaluation, term by term, as the language's functions say it. */
function semplice(s: StatoRicerca) {
  const termini = analizzaRicerca(s.ricerca);
  const liberi = termini.some((t) => t.tipo === "testo");
  const passano: string[] = [];
  const dove: Array<[string, string[]]> = [];
  for (const v of voci) {
    if (!s.ancheObsoleti && v.testata.obsoleto !== undefined) continue;
    if (!corrispondeTutti(v, termini, fonte)) continue;
    passano.push(v.rec);
    if (liberi && !trovatoInTestata(v, termini)) {
      const negli = doveTrovato(v, termini, fonte).filter((l) => l.startsWith("«"));
      if (negli.length > 0) dove.push([v.rec, negli]);
    }
  }
  return { passano, dove };
}

const QUERY = [
  "citta",
  "CITTÀ",
  "città -banca",
  "-citta",
  "mestre",
  '"rinnovo annuale"',
  '"annuale\nchiedere"',
  "riga",
  "/^1234$/",
  "/citt/ banca",
  "org:societa",
  "org:società mestre",
  'org:"societa ae" -org:soc citta',
  "descrizione:banca banca",
  "etichetta:pi -codice:1",
  "-org:soc citta",
  "org:=societa",
  "-org:societa citta",
  "tipo:banca",
  "org:*",
  'note:""',
  "stato:eliminato mestre",
  "-stato:attivo",
  "e:obsoleto",
  "creato:2024-03",
  "creato>2025",
  "etichetta:=pin",
  "/[unclosed citta",
  "foo:bar",
  "0000",
  "banca utente",
  "ecco",
];

const casi = FONTI.flatMap(([nome, f]) => QUERY.map((q) => [q + nome, q, f] as const));

describe("the compiled query against the plain evaluation", () => {
  it.each(casi)("%s: same logins, order and places", (_n, q, fonte) => {
    const s = stato(q);
    const f = filtraVoci(voci, s, fonte);
    const atteso = semplice(s);
    expect(f.voci.map((v) => v.rec)).toEqual(atteso.passano);
    expect([...f.dove]).toEqual(atteso.dove);
  });

  it.each(FONTI)(
    "typing every query a character at a time%s narrows to the whole filter's answer",
    (_n, fonte) => {
      for (const q of QUERY) {
        let prima: { esito: EsitoFiltro; stato: StatoRicerca } | null = null;
        for (let i = 1; i <= q.length; i++) {
          const s = stato(q.slice(0, i));
          const f: EsitoFiltro =
            prima === null ? filtraVoci(voci, s, fonte) : filtraVociDa(prima, voci, s, fonte);
          const atteso = semplice(s);
          expect(
            f.voci.map((v) => v.rec),
            s.ricerca,
          ).toEqual(atteso.passano);
          expect([...f.dove], s.ricerca).toEqual(atteso.dove);
          prima = { esito: f, stato: s };
        }
      }
    },
  );

  it("a stable source's summaries read later join the search", () => {
    const letti: Record<string, readonly ElementoRicerca[] | undefined> = {};
    const lettore: FonteElementi = Object.assign((v: VoceLogin) => letti[v.rec], {
      stabile: true,
    });
    const s = stato("mestre");
    expect(filtraVoci(voci, s, lettore).voci.map((v) => v.rec)).toEqual(["2"]);
    letti["1"] = corpi["1"];
    expect(filtraVoci(voci, s, lettore).voci.map((v) => v.rec)).toEqual(["1", "2"]);
  });

  it("a result merged after a slice of bodies was read still narrows right", () => {
    const letti: Record<string, readonly ElementoRicerca[] | undefined> = {};
    const lettore: FonteElementi = Object.assign((v: VoceLogin) => letti[v.rec], {
      stabile: true,
    });
    const s = stato("citt");
    let f = filtraVoci(voci, s, lettore);
    for (const rec of ["5", "2"]) letti[rec] = corpi[rec];
    f = rifiltraVoci(f, voci, s, (v) => letti[v.rec] ?? [], new Set(["5", "2"]));
    expect(f.voci.map((v) => v.rec)).toEqual(["1", "2", "5", "6"]);
    const g = filtraVociDa({ esito: f, stato: s }, voci, stato("citta"), lettore);
    expect(g.voci.map((v) => v.rec)).toEqual(["1", "2", "5", "6"]);
    expect([...g.dove]).toEqual([
      ["2", ["«password»"]],
      ["5", ["«pin»"]],
    ]);
  });
});
