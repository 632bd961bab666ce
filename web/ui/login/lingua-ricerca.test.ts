import { describe, expect, it } from "vitest";
import { testataVuota, type ChiaveAttributo } from "../../engine/formato";
import {
  analizzaRicerca,
  corrispondeTutti,
  doveTrovato,
  terminiDaEvidenziare,
  termineCampo,
  type ElementoRicerca,
  type Termine,
  type VoceCercabile,
} from "./lingua-ricerca";
import {
  condizione,
  corrispondePerCampo,
  erroriPerCampo,
  perCampoVuoto,
  soddisfa,
  type PerCampo,
} from "./ricerca-per-campo";

// Times are built in local time: dates are compared by the local calendar day.
const locale = (a: number, m: number, g: number, h = 12) =>
  new Date(a, m - 1, g, h, 30).toISOString();

interface Dati {
  codice: string;
  attr?: Partial<Record<ChiaveAttributo, string>>;
  etichette?: string[];
  elementi?: ElementoRicerca[];
  creato?: string;
  modificato?: string;
  eliminato?: boolean;
  obsoleto?: boolean;
  conflitti?: number;
  codiceDoppio?: boolean;
  origine?: string;
}

function voce(d: Dati): VoceCercabile {
  const t = testataVuota(locale(2023, 3, 1));
  t.codice = d.codice;
  for (const [k, v] of Object.entries(d.attr ?? {})) t.attr[k as ChiaveAttributo].v = v;
  t.etichette = d.etichette ?? [];
  if (d.creato) t.creato = d.creato;
  if (d.modificato) t.modificato = d.modificato;
  if (d.obsoleto) t.obsoleto = { dichiarato: locale(2024, 1, 1) };
  if (d.origine) t.origine = d.origine;
  const elementi = d.elementi ?? [];
  return {
    rec: d.codice,
    testata: t,
    versione: "v1",
    hlc: "",
    eliminato: d.eliminato === true,
    conflitti: d.conflitti ?? 0,
    codiceDoppio: d.codiceDoppio === true,
    elementi: () => elementi,
  };
}

const el = (etichetta: string, valore: string, nota = "", vivo = true): ElementoRicerca => ({
  etichetta,
  valore,
  nota,
  vivo,
});

const voci: VoceCercabile[] = [
  voce({
    codice: "banca-mario",
    attr: {
      descrizione: "Banca Mario",
      organizzazione: "Banca Rossi",
      tipo: "carta di credito",
      paroleChiave: "banca, conto",
      secondoLivello: "Sì, app",
    },
    etichette: ["pin", "password"],
    elementi: [
      el("pin", "12345", "nuovo pin"),
      el("password", "Segreto"),
      el("pin", "99999", "", false),
    ],
    creato: locale(2025, 1, 1, 0),
    modificato: locale(2025, 5, 15),
  }),
  voce({
    codice: "posta",
    attr: { descrizione: "Posta Élite", utente: "Mario", paroleChiave: "bancario" },
    obsoleto: true,
    origine: "deposito:u123",
    creato: locale(2024, 12, 31, 23),
  }),
  voce({ codice: "tolto", attr: { descrizione: "Vecchia banca" }, eliminato: true }),
  voce({ codice: "doppio", attr: { descrizione: "Doppio" }, codiceDoppio: true }),
  voce({ codice: "conf", attr: { descrizione: "Conflitto" }, conflitti: 2 }),
];

/** Terms as data: a compiled expression shown as its source and flags. */
function leggibili(t: readonly Termine[]): unknown[] {
  return t.map((x) => {
    const { re, ...resto } = x as Termine & { re?: RegExp };
    return re ? { ...resto, re: `/${re.source}/${re.flags}` } : resto;
  });
}

const testo = (t: string, extra: object = {}) => ({ tipo: "testo", testo: t, no: false, ...extra });
const campo = (c: string, op: string, t: string, extra: object = {}) => ({
  tipo: "campo",
  campo: c,
  op,
  testo: t,
  no: false,
  ...extra,
});
const data = (c: string, op: string, d: string) => ({
  tipo: "data",
  campo: c,
  op,
  data: d,
  no: false,
});
const vivi = ["banca-mario", "posta", "doppio", "conf"];

describe("search language", () => {
  it.each<[string, unknown[] | null, string[], Record<string, string[]>, string[]]>([
    // query, terms (null: not checked), entries that match, places, highlights
    [
      "banca mario",
      [testo("banca"), testo("mario")],
      ["banca-mario", "posta"],
      {
        "banca-mario": ["codice", "descrizione", "organizzazione", "paroleChiave"],
        posta: ["paroleChiave", "utente"],
      },
      ["banca", "mario"],
    ],
    ["", [], vivi, {}, []],
    ["   ", [], vivi, {}, []],
    ["ÉLITE", [testo("elite")], ["posta"], { posta: ["descrizione"] }, ["elite"]],
    // Labels are not free text; the note of the element is.
    ["PIN", [testo("pin")], ["banca-mario"], { "banca-mario": ["«pin» (nota)"] }, ["pin"]],
    [
      "/^\\d{5}$/",
      [testo("^\\d{5}$", { re: "/^\\d{5}$/iu" })],
      ["banca-mario"],
      { "banca-mario": ["«pin»", "«pin» (obsoleto)"] },
      [],
    ],
    ["/rossi/", null, ["banca-mario"], {}, []],
    ["/rossi/u", null, [], {}, []],
    ["/rossi/g", [testo("rossi", { re: "/rossi/u" })], [], {}, []],
    ["/rossi/gi", null, ["banca-mario"], {}, []],
    // Slashes followed by a non-letter: a plain word.
    ["/banca/)", [testo("/banca/)")], [], {}, ["/banca/)"]],
    ["/due parole/", [testo("due parole", { re: "/due parole/iu" })], [], {}, []],
    ['"carta di credito"', [testo("carta di credito")], ["banca-mario"], {}, ["carta di credito"]],
    ['"home banking', [testo("home banking")], [], {}, ["home banking"]],
    ["-banca", [testo("banca", { no: true })], ["doppio", "conf"], { doppio: [], conf: [] }, []],
    ["-", [], vivi, {}, []],
    ['""', [], vivi, {}, []],
    ["org:banca", [campo("organizzazione", "contiene", "banca")], ["banca-mario"], {}, ["banca"]],
    [
      "ORGANIZATION:Rossi",
      [campo("organizzazione", "contiene", "rossi")],
      ["banca-mario"],
      {},
      ["rossi"],
    ],
    // The field part alone gives nothing; the word is searched everywhere.
    ["org: banca", [testo("banca")], ["banca-mario", "posta"], {}, ["banca"]],
    ['org:"', [], vivi, {}, []],
    ["foo:Bar", [testo("foo:bar")], [], {}, ["foo:bar"]],
    ['foo:"a b"', [testo("foo:a b")], [], {}, ["foo:a b"]],
    ["http://x.it", [testo("http://x.it")], [], {}, ["http://x.it"]],
    [
      'tipo:="carta di credito"',
      [campo("tipo", "uguale", "carta di credito")],
      ["banca-mario"],
      {},
      ["carta di credito"],
    ],
    ["tipo:=carta", null, [], {}, ["carta"]],
    ["utente:*", [campo("utente", "pieno", "")], ["posta"], {}, []],
    ['utente:""', [campo("utente", "vuoto", "")], ["banca-mario", "doppio", "conf"], {}, []],
    ["2fa:si", [campo("secondoLivello", "contiene", "si")], ["banca-mario"], {}, ["si"]],
    ["etichetta:pi", null, ["banca-mario"], {}, ["pi"]],
    ["etichetta:=pin", null, ["banca-mario"], {}, ["pin"]],
    ["etichetta:=pi", null, [], {}, ["pi"]],
    [
      "etichetta:/^PASS/",
      [campo("etichetta", "regex", "^PASS", { re: "/^PASS/iu" })],
      ["banca-mario"],
      {},
      [],
    ],
    ["parole:=banca", null, ["banca-mario"], {}, ["banca"]],
    ["parole:banca", null, ["banca-mario", "posta"], {}, ["banca"]],
    ["kw:=conto,banca", null, ["banca-mario"], {}, ["conto,banca"]],
    ["kw:=conto;altro", null, [], {}, ["conto;altro"]],
    [
      "org:/^banca/",
      [campo("organizzazione", "regex", "^banca", { re: "/^banca/iu" })],
      ["banca-mario"],
      {},
      [],
    ],
    // An expression on a date or state field is searched as the text written.
    ["-creato:/2025/", [testo("creato:/2025/", { no: true })], vivi, {}, []],
    ["creato>2024", [data("creato", ">", "2024")], ["banca-mario"], {}, []],
    ["creato:=2024-12-31", [data("creato", ":", "2024-12-31")], ["posta"], {}, []],
    ["creato<=2024", null, ["posta", "doppio", "conf"], {}, []],
    ["modificato<2025-06", null, vivi, {}, []],
    ["modificato>=2025-05-15", null, ["banca-mario"], {}, []],
    // A month 13 reads as a date and is compared as text.
    ["creato:2024-13", [data("creato", ":", "2024-13")], [], {}, []],
    ["creato<2024-13", null, ["posta", "doppio", "conf"], {}, []],
    ["creato>abc", [], vivi, {}, []],
    ["org>banca", [], vivi, {}, []],
    ["creato:zz", [campo("creato", "contiene", "zz")], [], {}, ["zz"]],
    ["stato:obsoleto", [campo("stato", "contiene", "obsoleto")], ["posta"], {}, []],
    ["stato:obs", null, ["posta"], {}, []],
    ["stato:obsoleti", null, ["posta"], {}, []],
    ["stato:conflitto", null, ["conf"], {}, []],
    ["stato:eliminato", null, ["tolto"], {}, []],
    ["status:deleted", null, ["tolto"], {}, []],
    ["e:depositato", null, ["posta"], {}, []],
    ["stato:=attiv", null, [], {}, []],
    ["stato:attivo", null, ["banca-mario", "doppio", "conf"], {}, []],
    ["stato:*", null, [...vivi.slice(0, 2), "tolto", ...vivi.slice(2)], {}, []],
    ["-stato:obsoleto", null, ["banca-mario", "tolto", "doppio", "conf"], {}, []],
    // "s" is no alias of the state field: deleted logins stay out.
    ["s:eliminato", [testo("s:eliminato")], [], {}, ["s:eliminato"]],
    [
      "/abc(/ banca",
      [
        { tipo: "errore", messaggio: expect.stringMatching(/^\/abc\(\/: .+/), no: false },
        testo("banca"),
      ],
      ["banca-mario", "posta"],
      {},
      ["banca"],
    ],
    [
      "/x/q",
      [{ tipo: "errore", messaggio: expect.stringMatching(/^\/x\/q: /), no: false }],
      vivi,
      {},
      [],
    ],
  ])("%j", (query, termini, attese, luoghi, evidenza) => {
    const t = analizzaRicerca(query);
    if (termini !== null) expect(leggibili(t)).toEqual(termini);
    expect(voci.filter((v) => corrispondeTutti(v, t)).map((v) => v.rec)).toEqual(attese);
    for (const [rec, dove] of Object.entries(luoghi)) {
      expect(
        doveTrovato(
          voci.find((v) => v.rec === rec)!,
          t,
        ),
      ).toEqual(dove);
    }
    expect(terminiDaEvidenziare(t)).toEqual(evidenza);
  });

  it("a creation just after midnight of the new year counts for that year, local time", () => {
    const t = analizzaRicerca("creato>2024");
    const a = voce({ codice: "a", creato: locale(2025, 1, 1, 0) });
    const b = voce({ codice: "b", creato: locale(2024, 12, 31, 23) });
    const rotta = voce({ codice: "c", creato: "non è una data" });
    expect([a, b, rotta].map((v) => corrispondeTutti(v, t))).toEqual([true, false, false]);
  });

  it("an entry without its element summaries matches through its header only", () => {
    const senza: VoceCercabile = { ...voci[0]!, elementi: undefined };
    expect(corrispondeTutti(senza, analizzaRicerca("segreto"))).toBe(false);
    expect(corrispondeTutti(voci[0]!, analizzaRicerca("segreto"))).toBe(true);
  });

  it.each([
    ["many words", "parola ".repeat(2000)],
    ["slashes that never close", "/a ".repeat(3000)],
    ["one phrase left open", '"' + "x y ".repeat(3000)],
    ["field names without values", "org: ".repeat(2000)],
    ["expressions that fail", "/(/ ".repeat(1500)],
  ])("a query of thousands of characters (%s) parses without throwing", (_n, q) => {
    const prima = performance.now();
    const t = analizzaRicerca(q);
    expect(performance.now() - prima).toBeLessThan(1000);
    expect(() => voci.map((v) => corrispondeTutti(v, t))).not.toThrow();
  });
});

describe("termineCampo", () => {
  it.each([
    ["tipo", "carta di credito", false, 'tipo:="carta di credito"', "uguale"],
    ["org", " Rossi ", true, "-org:=Rossi", "uguale"],
    ["tipo", 'a "b"', false, 'tipo:="a b"', "uguale"],
    ["url", "/login/", false, 'url:="/login/"', "uguale"],
    ["tipo", "", false, 'tipo:""', "vuoto"],
    ["tipo", "   ", true, '-tipo:""', "vuoto"],
  ])("%s %j excluding %s → %s", (c, v, escludi, atteso, op) => {
    const scritto = termineCampo(c, v, escludi);
    expect(scritto).toBe(atteso);
    const [t] = analizzaRicerca(scritto);
    expect(t).toMatchObject({ tipo: "campo", op, no: escludi });
  });

  it.each([
    ["carta di credito", "carta di credito x"],
    ["/login/", "/login/x"],
    ["*", "x"],
    ["", "x"],
  ])("asks for exactly %j, not %j", (valore, altro) => {
    const t = analizzaRicerca(termineCampo("tipo", valore, false));
    const con = (tipo: string) => voce({ codice: "c", attr: { tipo } });
    expect(corrispondeTutti(con(valore), t)).toBe(true);
    expect(corrispondeTutti(con(altro), t)).toBe(false);
  });
});

describe("per-field search", () => {
  it.each([
    ["", "x", true],
    ["==banca", "  Banca ", true],
    ["== banca", "banca", true],
    ["==banca", "banca rossi", false],
    ["=", "  ", true],
    ["=", "x", false],
    ["*", "x", true],
    ["*", " ", false],
    ["ban", "Bànca", true],
    ["/^b/", "Banca", true],
    ["/^b/u", "Banca", false],
    ["/a\nb/", "a\nb", true],
    ["/(/", "x", true],
  ])("condition %j on %j: %s", (c, valore, atteso) => {
    expect(soddisfa(condizione(c), valore)).toBe(atteso);
  });

  const con = (p: Partial<PerCampo>): PerCampo => ({ ...perCampoVuoto(), ...p });
  it.each<[string, PerCampo, string[]]>([
    ["nothing filled", con({}), voci.map((v) => v.rec)],
    ["one attribute", con({ attr: { organizzazione: "rossi" } }), ["banca-mario"]],
    ["the code", con({ attr: { codice: "==POSTA" } }), ["posta"]],
    ["a year", con({ creato: "2025" }), ["banca-mario"]],
    ["a comparison", con({ creato: ">=2024-12" }), ["banca-mario", "posta"]],
    ["all attributes", con({ attr: { utente: "mario", organizzazione: "rossi" } }), []],
    [
      "at least one attribute",
      con({ attr: { utente: "mario", organizzazione: "rossi" }, modoAttr: "o" }),
      ["banca-mario", "posta"],
    ],
    ["a pair", con({ coppie: [{ etichetta: "PIN ", valore: "==12345" }] }), ["banca-mario"]],
    [
      "an obsolete element is skipped",
      con({ coppie: [{ etichetta: "pin", valore: "99999" }] }),
      [],
    ],
    [
      "unless asked",
      con({ coppie: [{ etichetta: "pin", valore: "99999" }], obsoleti: true }),
      ["banca-mario"],
    ],
    ["any label", con({ coppie: [{ etichetta: "", valore: "/^seg/" }] }), ["banca-mario"]],
    [
      "every pair",
      con({
        coppie: [
          { etichetta: "pin", valore: "" },
          { etichetta: "otp", valore: "" },
        ],
      }),
      [],
    ],
    [
      "one pair of two",
      con({
        coppie: [
          { etichetta: "pin", valore: "" },
          { etichetta: "otp", valore: "" },
        ],
        modo: "o",
      }),
      ["banca-mario"],
    ],
    [
      "attributes and pairs both hold",
      con({ attr: { utente: "*" }, coppie: [{ etichetta: "pin", valore: "" }] }),
      [],
    ],
  ])("%s", (_n, p, attese) => {
    expect(voci.filter((v) => corrispondePerCampo(v, p)).map((v) => v.rec)).toEqual(attese);
  });

  it("collects the errors of expressions in fields and pair values, not in dates", () => {
    const p = con({
      attr: { note: "/(/" },
      creato: "/(/",
      coppie: [{ etichetta: "x", valore: "/[/" }],
    });
    expect(erroriPerCampo(p)).toEqual([
      expect.stringMatching(/^\/\(\/: /),
      expect.stringMatching(/^\/\[\/: /),
    ]);
  });
});
