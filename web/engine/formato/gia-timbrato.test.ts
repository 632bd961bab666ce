import { describe, expect, it } from "vitest";
import { copiaDati } from "./copia-dati";
import { giaTimbrato } from "./gia-timbrato";
import { timbraLogin, type CorpoLogin, type TestataLogin } from "./login";

const ORA = "2026-05-01T10:00:00.000Z";
const PRIMA = "2024-02-29T23:59:59.999Z";

/** A login as a save in the current form leaves it: history, secrets, notes, an obsolete header. */
function salvato(): { testata: TestataLogin; corpo: CorpoLogin } {
  const testata = {
    v: 2,
    codice: "banca-ùno",
    attr: {
      descrizione: { v: "Banca Uno", t: PRIMA },
      organizzazione: { v: "", t: PRIMA },
      utente: { v: "mario", t: "2023-01-01T00:00:00.000Z" },
      entita: { v: "", t: PRIMA },
      tipo: { v: "web", t: PRIMA },
      urlAccesso: { v: "https://banca.example/", t: PRIMA },
      urlDocumentazione: { v: "", t: PRIMA },
      secondoLivello: { v: "", t: PRIMA },
      istruzioni: { v: "", t: PRIMA },
      paroleChiave: { v: "conto carta", t: PRIMA },
      note: { v: "riga uno\nriga due", t: PRIMA },
    },
    etichette: ["password", "pin"],
    creato: "2023-01-01T00:00:00.000Z",
    modificato: "",
    obsoleto: { dal: "2030-01-01", dichiarato: "2024-01-01T00:00:00.000Z" },
    origine: "importato",
  } as TestataLogin;
  const corpo: CorpoLogin = {
    v: 2,
    elementi: [
      {
        id: "a1",
        etichetta: "password",
        valore: "s3greta",
        modo: "chiaro",
        segreto: true,
        nota: "cambiata",
        inserito: "2024-01-02T00:00:00.000Z",
        notaT: "2024-01-03T00:00:00.000Z",
      },
      {
        id: "a2",
        etichetta: "pin",
        valore: "cane gatto",
        modo: "mnemonico",
        segreto: true,
        nota: "",
        inserito: "2023-06-01T00:00:00.000Z",
      },
      {
        id: "a0",
        etichetta: "password",
        valore: "vecchia",
        modo: "chiaro",
        segreto: true,
        nota: "",
        inserito: "2023-01-01T00:00:00.000Z",
        obsoletoDal: "2024-01-02T00:00:00.000Z",
        dichiarato: "2024-01-02T00:00:00.000Z",
        origine: "importato",
      },
    ],
  };
  timbraLogin(testata, corpo, null, null, ORA);
  return { testata, corpo };
}

type Login = ReturnType<typeof salvato>;
type Caso = [nome: string, cambia: (l: Login) => void, veloce: boolean];

const casi: Caso[] = [
  ["as saved", () => {}, true],
  [
    "attributes in another order",
    (l) => {
      const { descrizione, ...resto } = l.testata.attr;
      l.testata.attr = { ...resto, descrizione } as TestataLogin["attr"];
    },
    true,
  ],
  [
    "an unknown member of plain data",
    (l) => {
      Object.assign(l.testata, { futuro: { a: [1, "x", null, true] } });
    },
    true,
  ],
  [
    "no elements",
    (l) => {
      l.corpo.elementi = [];
      l.testata.etichette = [];
      l.testata.modificato = timbraLogin(
        copiaDati(l.testata),
        copiaDati(l.corpo),
        null,
        null,
        ORA,
      ).testata.modificato;
    },
    true,
  ],
  [
    "an older version's header",
    (l) => {
      Object.assign(l.testata, { v: 1, attr: { descrizione: "Banca Uno" } });
    },
    false,
  ],
  [
    "an attribute missing",
    (l) => {
      delete (l.testata.attr as Partial<TestataLogin["attr"]>).entita;
    },
    false,
  ],
  [
    "no attributes",
    (l) => {
      delete (l.testata as Partial<TestataLogin>).attr;
    },
    false,
  ],
  [
    "an attribute with an extra member",
    (l) => {
      Object.assign(l.testata.attr.tipo, { extra: 1 });
    },
    false,
  ],
  [
    "an attribute's members in another order",
    (l) => {
      l.testata.attr.tipo = { t: PRIMA, v: "web" } as { v: string; t: string };
    },
    false,
  ],
  [
    "an attribute without a time",
    (l) => {
      l.testata.attr.tipo.t = "";
    },
    false,
  ],
  [
    "an attribute as a number",
    (l) => {
      (l.testata.attr.tipo as { v: unknown }).v = 7;
    },
    false,
  ],
  [
    "an attribute with spaces round it",
    (l) => {
      l.testata.attr.utente.v = " mario ";
    },
    false,
  ],
  [
    "keywords not normalised",
    (l) => {
      l.testata.attr.paroleChiave.v = "Conto, carta;conto";
    },
    false,
  ],
  [
    "a code in capitals and spaces",
    (l) => {
      l.testata.codice = "Banca Uno";
    },
    false,
  ],
  [
    "a code not in NFC",
    (l) => {
      l.testata.codice = "banca-u\u0300no";
    },
    false,
  ],
  [
    "a label not normalised",
    (l) => {
      l.corpo.elementi[1]!.etichetta = " PIN ";
    },
    false,
  ],
  [
    "an element without its insertion time",
    (l) => {
      l.corpo.elementi[1]!.inserito = "";
    },
    false,
  ],
  [
    "a note without its time",
    (l) => {
      delete l.corpo.elementi[0]!.notaT;
    },
    false,
  ],
  [
    "an element in use declared obsolete",
    (l) => {
      l.corpo.elementi[1]!.dichiarato = ORA;
    },
    false,
  ],
  [
    "the list of labels stale",
    (l) => {
      l.testata.etichette = ["password"];
    },
    false,
  ],
  [
    "the list of labels in another order",
    (l) => {
      l.testata.etichette = ["pin", "password"];
    },
    false,
  ],
  [
    "the list of labels missing",
    (l) => {
      delete (l.testata as Partial<TestataLogin>).etichette;
    },
    false,
  ],
  [
    "the last change stale",
    (l) => {
      l.testata.modificato = "2022-01-01T00:00:00.000Z";
    },
    false,
  ],
  [
    "the last change missing",
    (l) => {
      delete (l.testata as Partial<TestataLogin>).modificato;
    },
    false,
  ],
  [
    "odd dates kept as they are",
    (l) => {
      l.testata.creato = "ieri";
      l.corpo.elementi[1]!.inserito = "31/12/1999";
      l.testata.modificato = timbraLogin(
        copiaDati(l.testata),
        copiaDati(l.corpo),
        null,
        null,
        ORA,
      ).testata.modificato;
    },
    true,
  ],
  [
    "a date object among the members",
    (l) => {
      Object.assign(l.testata, { creato: new Date(PRIMA) });
    },
    false,
  ],
  [
    "an element with a hole before it",
    (l) => {
      l.corpo.elementi = [, ...l.corpo.elementi] as CorpoLogin["elementi"];
    },
    false,
  ],
  [
    "a body without elements",
    (l) => {
      delete (l.corpo as Partial<CorpoLogin>).elementi;
    },
    false,
  ],
  [
    "a member named __proto__",
    (l) => {
      Object.defineProperty(l.corpo.elementi[1]!, "__proto__", {
        value: { x: 1 },
        enumerable: true,
      });
    },
    false,
  ],
];

describe("giaTimbrato", () => {
  it.each(casi)("%s", (_nome, cambia, veloce) => {
    const login = salvato();
    cambia(login);
    expect(giaTimbrato(login.testata, login.corpo)).toBe(veloce);
    if (!veloce) return;
    // What the fast path writes, the login as it is, is what the full stamp writes.
    const pieno = timbraLogin(copiaDati(login.testata), copiaDati(login.corpo), null, null, ORA);
    expect(JSON.stringify(login.testata)).toBe(JSON.stringify(pieno.testata));
    expect(JSON.stringify(login.corpo)).toBe(JSON.stringify(pieno.corpo));
  });
});
