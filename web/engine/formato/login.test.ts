import { describe, expect, it } from "vitest";
import { ErroreLogin } from "../base";
import { leggiCorpoLogin, leggiTestataLogin } from "./lettura-login";
import {
  codiceValido,
  corpoVuoto,
  dividiParoleChiave,
  elementoInUso,
  normalizzaCodice,
  normalizzaEtichetta,
  nuovoElemento,
  ordinaElementi,
  prossimoCodice,
  rimettiInUso,
  sostituisciElemento,
  testataVuota,
  timbraLogin,
  validaLogin,
  type CorpoLogin,
  type Elemento,
  type TestataLogin,
} from "./login";
import { indiceSuggerito, paroleFrequenti, suggerimenti, valoriFrequenti } from "./suggerimenti";
import { unisciVoce } from "./unione-voce";

const T0 = "2025-01-01T00:00:00.000Z";
const T1 = "2025-02-01T00:00:00.000Z";
const T2 = "2025-03-01T00:00:00.000Z";

function elemento(
  id: string,
  etichetta: string,
  valore: string,
  extra: Partial<Elemento> = {},
): Elemento {
  return {
    id,
    etichetta,
    valore,
    modo: "chiaro",
    segreto: false,
    nota: "",
    inserito: T0,
    ...extra,
  };
}

function login(
  descrizione = "Banca",
  codice = "banca",
  elementi: Elemento[] = [],
): { testata: TestataLogin; corpo: CorpoLogin } {
  const testata = testataVuota(T0);
  testata.codice = codice;
  testata.attr.descrizione = { v: descrizione, t: T0 };
  return { testata, corpo: { v: 2, elementi } };
}

function messaggio(f: () => void): string | undefined {
  try {
    f();
  } catch (e) {
    expect(e).toBeInstanceOf(ErroreLogin);
    expect((e as Error).name).toBe("ErroreLogin");
    return (e as Error).message;
  }
  return undefined;
}

describe("codes and labels", () => {
  it("normalises typed codes and labels", () => {
    expect(normalizzaCodice("  Conto  Corrente Casa ")).toBe("conto-corrente-casa");
    expect(normalizzaEtichetta("  Codice   PIN\t")).toBe("codice pin");
    expect(normalizzaEtichetta("e\u0301")).toBe("\u00e9");
  });

  it.each([
    ["0", true],
    ["città", true],
    ["a.b_c@d+e-f", true],
    ["日本", true],
    ["-a", false],
    ["Banca", false],
    ["a".repeat(80), true],
    ["a".repeat(81), false],
    ["", false],
    ["a b", false],
  ])("%j valid: %s", (codice, atteso) => {
    expect(codiceValido(codice)).toBe(atteso);
  });

  it("proposes the next numeric code", () => {
    expect(prossimoCodice(["7", "12", "x9", "0042"])).toBe("43");
    expect(prossimoCodice(["abc"])).toBe("1");
    expect(prossimoCodice(["1234567890123456", "5"])).toBe("6");
  });

  it("splits keywords and drops repeats", () => {
    expect(dividiParoleChiave(" Casa, banca;casa  LAVORO ")).toEqual(["casa", "banca", "lavoro"]);
    expect(dividiParoleChiave(undefined)).toEqual([]);
  });
});

describe("validaLogin", () => {
  const prec: CorpoLogin = {
    v: 2,
    elementi: [
      elemento("a", "utente", "mario"),
      elemento("b", "password", "vecchia", {
        segreto: true,
        obsoletoDal: T1,
        dichiarato: T1,
        nota: "n",
      }),
    ],
  };
  const base = () => structuredClone(prec);
  it.each<[string, (l: { testata: TestataLogin; corpo: CorpoLogin }) => void, string | undefined]>([
    ["a valid change", (l) => l.corpo.elementi.push(elemento("c", "pin", "1")), undefined],
    ["no description", (l) => (l.testata.attr.descrizione.v = "  "), "Manca la descrizione."],
    [
      "a bad code (before anything about elements)",
      (l) => {
        l.testata.codice = "Banca";
        l.corpo.elementi = [];
      },
      "Codice non valido: «Banca». Usa lettere minuscole, cifre e . _ - @ + (al massimo 80).",
    ],
    [
      "an element without label",
      (l) => l.corpo.elementi.push(elemento("c", "", "1")),
      "Un elemento è senza etichetta.",
    ],
    [
      "a label not normalised",
      (l) => l.corpo.elementi.push(elemento("c", "Pin ", "1")),
      "Etichetta non normalizzata: «Pin ».",
    ],
    [
      "two labels in use",
      (l) =>
        l.corpo.elementi.push(
          elemento("c", "utente", "x"),
          elemento("d", "pin", "1"),
          elemento("e", "pin", "2"),
        ),
      "Due elementi in uso con la stessa etichetta: «utente», «pin». Dichiara obsoleto quello vecchio.",
    ],
    [
      "two ids",
      (l) => l.corpo.elementi.push(elemento("a", "pin", "1")),
      "Due elementi con lo stesso identificativo.",
    ],
    [
      "a removed element",
      (l) => l.corpo.elementi.splice(0, 1),
      "Gli elementi non si cancellano: dichiara obsoleto «utente».",
    ],
    [
      "a changed value",
      (l) => (l.corpo.elementi[0]!.valore = "luigi"),
      "Gli elementi salvati non si modificano: per «utente» usa Sostituisci.",
    ],
    [
      "a changed flag",
      (l) => (l.corpo.elementi[0]!.modo = "mnemonico"),
      "I contrassegni di un elemento salvato (segreto, mnemonico) non si cambiano: per «utente» usa Sostituisci.",
    ],
    [
      "a moved obsolescence",
      (l) => (l.corpo.elementi[1]!.obsoletoDal = T2),
      "La data d'obsolescenza di «password» non si cambia; per riprenderlo usa Rimetti in uso (crea una copia in uso).",
    ],
    [
      "a note on an obsolete element",
      (l) => (l.corpo.elementi[1]!.nota = "altra"),
      "La nota di un elemento obsoleto («password») non si cambia.",
    ],
  ])("%s", (_caso, modifica, atteso) => {
    const l = login("Banca", "banca", base().elementi);
    modifica(l);
    expect(messaggio(() => validaLogin(l.testata, l.corpo, prec))).toBe(atteso);
  });

  it("reports labels that differ only in case and spacing as one duplicate", () => {
    const l = login("Banca", "banca", [elemento("a", "pin", "1"), elemento("b", "PIN ", "2")]);
    // The non-normalised label is caught first; after stamping it is the duplicate.
    timbraLogin(l.testata, l.corpo, null, null, T1);
    expect(messaggio(() => validaLogin(l.testata, l.corpo))).toBe(
      "Due elementi in uso con la stessa etichetta: «pin». Dichiara obsoleto quello vecchio.",
    );
  });
});

describe("timbraLogin", () => {
  it("keeps the stamp of an unchanged attribute, also when only spaces changed", () => {
    const prec = login("Banca");
    prec.testata.attr.note = { v: "nota", t: T0 };
    const nuovo = structuredClone(prec);
    nuovo.testata.attr.descrizione.v = "  Banca ";
    nuovo.testata.attr.note.v = "nota nuova";
    nuovo.testata.attr.paroleChiave.v = "Casa, casa banca";
    timbraLogin(nuovo.testata, nuovo.corpo, prec.testata, prec.corpo, T2);
    expect(nuovo.testata.attr.descrizione).toEqual({ v: "Banca", t: T0 });
    expect(nuovo.testata.attr.note).toEqual({ v: "nota nuova", t: T2 });
    expect(nuovo.testata.attr.paroleChiave).toEqual({ v: "casa banca", t: T2 });
    expect(nuovo.testata.modificato).toBe(T2);
  });

  it("takes the caller's stamp for a new login and now when it gave none", () => {
    const l = login();
    l.testata.attr.tipo = { v: "web", t: T1 };
    l.testata.attr.note = { v: "x", t: "" };
    l.testata.codice = "  Nuovo Login ";
    timbraLogin(l.testata, l.corpo, null, null, T2);
    expect(l.testata.attr.tipo.t).toBe(T1);
    expect(l.testata.attr.note.t).toBe(T2);
    expect(l.testata.codice).toBe("nuovo-login");
  });

  it("stamps elements: new ones, notes, obsolescence and labels in use", () => {
    const prec = login("Banca", "banca", [
      elemento("a", "utente", "mario"),
      elemento("b", "password", "x"),
    ]);
    const l = structuredClone(prec);
    l.corpo.elementi[0]!.nota = "nuova nota";
    l.corpo.elementi[1]!.obsoletoDal = T1;
    l.corpo.elementi.push({ ...elemento("c", " Password ", "y"), inserito: "", nota: "n" });
    timbraLogin(l.testata, l.corpo, prec.testata, prec.corpo, T2);
    const [a, b, c] = l.corpo.elementi;
    expect(a!.inserito).toBe(T0);
    expect(a!.notaT).toBe(T2);
    expect(b!.dichiarato).toBe(T2);
    expect(c).toMatchObject({ etichetta: "password", inserito: T2, notaT: T2 });
    expect(l.testata.etichette).toEqual(["utente", "password"]);
    expect(l.testata.modificato).toBe(T2);
    expect(messaggio(() => validaLogin(l.testata, l.corpo, prec.corpo))).toBeUndefined();
  });

  it("keeps the declaration time of an obsolescence that did not change", () => {
    const prec = login();
    prec.testata.obsoleto = { dal: T1, dichiarato: T1 };
    const l = structuredClone(prec);
    l.testata.obsoleto = { dal: T1, dichiarato: T2 };
    timbraLogin(l.testata, l.corpo, prec.testata, prec.corpo, T2);
    expect(l.testata.obsoleto.dichiarato).toBe(T1);
  });
});

describe("replacing and restoring elements", () => {
  it("leaves the old element obsolete with the new one just before it", () => {
    const corpo: CorpoLogin = {
      v: 2,
      elementi: [elemento("a", "utente", "u"), elemento("b", "password", "x", { segreto: true })],
    };
    const nuovo = sostituisciElemento(corpo, "b", T1, "y", T2);
    expect(corpo.elementi.map((e) => e.valore)).toEqual(["u", "y", "x"]);
    expect(nuovo).toMatchObject({
      etichetta: "password",
      valore: "y",
      segreto: true,
      inserito: T2,
    });
    expect(corpo.elementi[2]).toMatchObject({ obsoletoDal: T1, dichiarato: T2 });
    expect(messaggio(() => sostituisciElemento(corpo, "b", T1))).toBe("L'elemento è già obsoleto.");
    expect(messaggio(() => sostituisciElemento(corpo, "zz", T1))).toBe("Elemento inesistente.");
  });

  it("restores a copy in use and retires the element that stood in its place", () => {
    const corpo: CorpoLogin = { v: 2, elementi: [] };
    corpo.elementi.push(elemento("b", "password", "x", { nota: "vecchia" }));
    const y = sostituisciElemento(corpo, "b", T1, "y", T1);
    const copia = rimettiInUso(corpo, "b", T2);
    expect(copia).toMatchObject({ valore: "x", nota: "vecchia", inserito: T2 });
    expect(corpo.elementi.filter(elementoInUso)).toEqual([copia]);
    expect(corpo.elementi.find((e) => e.id === y.id)).toMatchObject({
      obsoletoDal: T2,
      dichiarato: T2,
    });
    expect(corpo.elementi[0]).toBe(copia);
    expect(messaggio(() => rimettiInUso(corpo, copia.id, T2))).toBe("L'elemento è già in uso.");
  });

  it("orders elements in use first, then the newest obsolescence", () => {
    const e = [
      elemento("1", "a", "", { obsoletoDal: T0 }),
      elemento("2", "b", ""),
      elemento("3", "c", "", { obsoletoDal: T2 }),
      elemento("4", "d", ""),
    ];
    expect(ordinaElementi(e).map((x) => x.id)).toEqual(["2", "4", "3", "1"]);
  });
});

describe("unisciVoce", () => {
  it("keeps the login's description and reports the imported one as ignored", () => {
    const l = login("Banca", "banca", [elemento("a", "password", "x")]);
    const r = unisciVoce(
      l,
      { codice: "banca", attr: { descrizione: "Banca B", note: "nuova" }, elementi: [] },
      "import",
      T2,
    );
    expect(r.testata.attr.descrizione.v).toBe("Banca");
    expect(r.testata.attr.note).toEqual({ v: "nuova", t: T2 });
    expect(r.attributiIgnorati).toEqual(["descrizione"]);
    expect(l.testata.attr.note.v).toBe("");
  });

  it("keeps only the last of two imported elements in use under one label", () => {
    const r = unisciVoce(
      null,
      {
        codice: " Posta ",
        modificato: T1,
        attr: { descrizione: "Posta" },
        elementi: [
          { etichetta: "password", valore: "uno", inserito: T0 },
          { etichetta: "Password", valore: "due" },
        ],
      },
      "file.csv",
      T2,
    );
    expect(r.testata.codice).toBe("posta");
    expect(r.testata.origine).toBe("file.csv");
    expect(r.corpo.elementi.filter(elementoInUso).map((e) => e.valore)).toEqual(["due"]);
    expect(r.corpo.elementi.find((e) => e.valore === "uno")).toMatchObject({
      obsoletoDal: T0,
      dichiarato: T1,
    });
    expect(r.aggiunti).toBe(2);
    expect(r.testata.etichette).toEqual(["password"]);
    expect(messaggio(() => validaLogin(r.testata, r.corpo))).toBeUndefined();
  });

  it("retires a different value in use, ignores an equal one, and never loses the old value", () => {
    const l = login("Banca", "banca", [
      elemento("a", "utente", "mario"),
      elemento("b", "password", "x"),
    ]);
    const r = unisciVoce(
      l,
      {
        codice: "banca",
        modificato: T1,
        elementi: [
          { etichetta: "utente", valore: "mario" },
          { etichetta: "password", valore: "y", nota: "da file" },
          { etichetta: "pin", valore: "0000", obsoletoDal: T0 },
        ],
      },
      "deposito: x",
      T2,
    );
    expect([r.aggiunti, r.ignorati, r.resiObsoleti]).toEqual([2, 1, 1]);
    expect(r.corpo.elementi.map((e) => [e.etichetta, e.valore, elementoInUso(e)])).toEqual([
      ["utente", "mario", true],
      ["password", "y", true],
      ["password", "x", false],
      ["pin", "0000", false],
    ]);
    expect(r.corpo.elementi[1]).toMatchObject({ inserito: T2, notaT: T1, origine: "deposito: x" });
    expect(r.corpo.elementi[2]).toMatchObject({ obsoletoDal: T1, dichiarato: T2 });
    expect(messaggio(() => validaLogin(r.testata, r.corpo, l.corpo))).toBeUndefined();
    const ancora = unisciVoce(
      r,
      { codice: "banca", elementi: [{ etichetta: "pin", valore: "0000", obsoletoDal: T0 }] },
      "x",
      T2,
    );
    expect([ancora.aggiunti, ancora.ignorati]).toEqual([0, 1]);
  });

  it("marks a new login obsolete from the entry's time", () => {
    const r = unisciVoce(
      null,
      { codice: "a", obsoleto: T0, modificato: T1, attr: { descrizione: "A" } },
      "o",
      T2,
    );
    expect(r.testata.obsoleto).toEqual({ dal: T0, dichiarato: T1 });
    expect(unisciVoce(null, { codice: "a", obsoleto: true }, "o", T2).testata.obsoleto).toEqual({
      dichiarato: T2,
    });
  });
});

describe("reading stored records", () => {
  it("reads a version-1 record with position ids and a slug for code", () => {
    const testata = {
      descrizione: "  Càsa & Ufficio! ",
      proprietario: "Mario",
      url: "https://x.it",
      parole: "Casa, lavoro",
      obsoleto: true,
      creato: T0,
      modificato: T1,
    };
    const corpo = {
      verifica: "sms",
      elementi: [
        { etichetta: "Utente", valore: "mario" },
        { etichetta: "password", valore: "old", scadenza: "2024-06-01" },
        { etichetta: "password", valore: "new", modo: "mnemonico", segreto: true },
      ],
    };
    const t = leggiTestataLogin(testata, corpo);
    expect(t.codice).toBe("casa-ufficio");
    expect(t.attr.descrizione).toEqual({ v: "Càsa & Ufficio!", t: T1 });
    expect(t.attr.utente.v).toBe("Mario");
    expect(t.attr.urlAccesso.v).toBe("https://x.it");
    expect(t.attr.secondoLivello).toEqual({ v: "sms", t: T1 });
    expect(t.attr.paroleChiave.v).toBe("casa lavoro");
    expect(t.attr.organizzazione).toEqual({ v: "", t: T1 });
    expect(t.etichette).toEqual(["utente", "password"]);
    expect(t.obsoleto).toEqual({ dichiarato: T1 });
    const c = leggiCorpoLogin(corpo, t.modificato);
    expect(c.elementi.map((e) => e.id)).toEqual(["v1-0", "v1-1", "v1-2"]);
    expect(c.elementi[1]).toMatchObject({
      obsoletoDal: "2024-06-01T00:00:00.000Z",
      dichiarato: T1,
      inserito: T1,
    });
    expect(c.elementi[2]).toMatchObject({ modo: "mnemonico", segreto: true });
    expect(leggiTestataLogin({ descrizione: "!!!" }, {}).codice).toBe("login");
  });

  it("reads a damaged version-2 record with empty texts and fallbacks", () => {
    const t = leggiTestataLogin({
      v: 2,
      codice: " A b",
      attr: { note: { v: 5 } },
      etichette: ["X ", "", 3],
      creato: T0,
      extra: 1,
    });
    expect(t.codice).toBe("a-b");
    expect(t.attr.note).toEqual({ v: "5", t: T0 });
    expect(t.attr.descrizione).toEqual({ v: "", t: T0 });
    expect(t.etichette).toEqual(["x", "3"]);
    expect((t as unknown as { extra: number }).extra).toBe(1);
    const c = leggiCorpoLogin(
      { v: 2, elementi: [{ id: "z", etichetta: "pin", scadenza: "2024-01-01" }, null] },
      T1,
    );
    expect(c.elementi[0]).toEqual({
      id: "z",
      etichetta: "pin",
      valore: "",
      modo: "chiaro",
      segreto: false,
      nota: "",
      inserito: T1,
    });
    expect(c.elementi[1]!.id).toBe("v1-1");
    expect(leggiCorpoLogin(null, T1)).toEqual(corpoVuoto());
  });
});

describe("keywords and suggestions", () => {
  const testate = [
    {
      ...login().testata,
      attr: {
        ...login().testata.attr,
        paroleChiave: { v: "casa banca", t: T0 },
        tipo: { v: "web", t: T0 },
      },
    },
    {
      ...login().testata,
      attr: {
        ...login().testata.attr,
        paroleChiave: { v: "banca", t: T0 },
        tipo: { v: "due\nrighe", t: T0 },
      },
    },
    {
      ...login().testata,
      attr: {
        ...login().testata.attr,
        paroleChiave: { v: "àncora banca", t: T0 },
        tipo: { v: " web ", t: T0 },
      },
    },
  ];

  it("orders by frequency, ties by Italian collation", () => {
    expect(paroleFrequenti(testate)).toEqual(["banca", "àncora", "casa"]);
    expect(valoriFrequenti(testate, "tipo")).toEqual(["web"]);
  });

  it("suggests prefix matches, then word prefixes, then substrings, folding accents", () => {
    const valori = ["Banca Intesa", "Conto banca", "Abbanca", "banca", "Posta"];
    expect(suggerimenti(valori, "banca")).toEqual(["Banca Intesa", "Conto banca", "Abbanca"]);
    expect(suggerimenti(["Città", "Nulla"], "CITTA")).toEqual(["Città"]);
    expect(suggerimenti(valori, "", 2)).toEqual(["Banca Intesa", "Conto banca"]);
    expect(suggerimenti(valori, "b", 1)).toEqual(["Banca Intesa"]);
    expect(indiceSuggerito(valori, "intesa")).toBe(0);
    expect(indiceSuggerito(valori, "anca")).toBe(-1);
    expect(indiceSuggerito(valori, "", 3)).toBe(3);
    expect(indiceSuggerito(valori, "")).toBe(-1);
  });

  it("makes new elements with normalised labels and unique ids", () => {
    const a = nuovoElemento(" PIN ", "1", { segreto: true }, T0);
    const b = nuovoElemento("pin");
    expect(a).toMatchObject({
      etichetta: "pin",
      valore: "1",
      segreto: true,
      modo: "chiaro",
      nota: "",
      inserito: T0,
    });
    expect(a.id).not.toBe(b.id);
  });
});
