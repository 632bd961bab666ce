// The users screens' rules: permission texts, who may do what on a row and in
// the menu, request codes as pasted, the form gates and who sees a login.

import { beforeAll, describe, expect, it } from "vitest";
import { identitaDa, sodioPronto } from "../../engine/cripto";
import { firmaRichiesta } from "../../engine/utenti";
import {
  CODICE_MASSIMO,
  azioniRiga,
  destinatari,
  esitoCodice,
  oggettoAccesso,
  ordinaUtenti,
  richiestaPronta,
  statoUtente,
  testoChiLoVede,
  testoPermessi,
  uscitaPronta,
  vociUtenti,
} from "./regole-utenti";
import type { ChiLoVedeVista } from "./tipi-utenti";

const NESSUNO = { invita: false, amministra: false };
const INVITA = { invita: true, amministra: false };
const AMMINISTRA = { invita: false, amministra: true };
const TUTTI = { invita: true, amministra: true };
const FORTE = "cavallo batteria graffetta corretta";

describe("testoPermessi", () => {
  it.each([
    [true, NESSUNO, "fondatore: tutti i permessi"],
    [false, TUTTI, "invita · amministra"],
    [false, INVITA, "invita"],
    [false, AMMINISTRA, "amministra"],
    [false, NESSUNO, "nessun permesso sul Bunch"],
  ])("founder %s with %j", (fondatore, permessi, atteso) => {
    expect(testoPermessi({ fondatore, permessi })).toBe(atteso);
  });
});

describe("statoUtente", () => {
  it.each([
    [false, false, "", false],
    [true, false, "tolto dal Bunch", false],
    // Until an administrator's opening makes an epoch without her, she still holds the key.
    [false, true, "uscito dal Bunch", true],
    [true, true, "uscito dal Bunch", false],
  ])("revoked %s, left %s: %j", (revocato, uscito, stato, legge) => {
    const r = statoUtente({ revocato, uscito });
    expect(r.stato).toBe(stato);
    expect(r.avviso.startsWith("Legge ancora")).toBe(legge);
  });
});

describe("the users' order", () => {
  it("puts the founder first, then the others by name", () => {
    const u = [
      { nome: "Zoe", fondatore: false },
      { nome: "Proprietario", fondatore: true },
      { nome: "anna", fondatore: false },
      { nome: "Bruno", fondatore: false },
    ];
    expect(ordinaUtenti(u).map((x) => x.nome)).toEqual(["Proprietario", "anna", "Bruno", "Zoe"]);
  });
});

describe("azioniRiga", () => {
  const io = { id: "me" };
  const riga = (
    m: Partial<{ id: string; fondatore: boolean; revocato: boolean; uscito: boolean }>,
  ) => ({
    id: "altro",
    fondatore: false,
    revocato: false,
    uscito: false,
    ...m,
  });
  it.each([
    ["an administrator on another user", AMMINISTRA, riga({}), { permessi: true, revoca: true }],
    [
      "an administrator on a departed user",
      AMMINISTRA,
      riga({ uscito: true }),
      { permessi: false, revoca: true },
    ],
    [
      "an administrator on a revoked user",
      AMMINISTRA,
      riga({ revocato: true }),
      { permessi: false, revoca: false },
    ],
    [
      "an administrator on the founder",
      AMMINISTRA,
      riga({ fondatore: true }),
      { permessi: false, revoca: false },
    ],
    [
      "an administrator on himself",
      AMMINISTRA,
      riga({ id: "me" }),
      { permessi: false, revoca: false },
    ],
    ["an inviter on another user", INVITA, riga({}), { permessi: false, revoca: false }],
    ["a user without permissions", NESSUNO, riga({}), { permessi: false, revoca: false }],
  ])("%s", (_caso, miei, u, atteso) => {
    expect(azioniRiga(io, miei, u)).toEqual(atteso);
  });
});

describe("vociUtenti", () => {
  it.each([
    ["single-user Bunch, founder", false, true, TUTTI, ["invita"]],
    ["users off, not the founder", false, false, TUTTI, []],
    ["founder with users", true, true, TUTTI, ["utenti", "invita", "rendi-privati"]],
    ["administrator", true, false, AMMINISTRA, ["utenti", "invita", "esci"]],
    ["inviter", true, false, INVITA, ["utenti", "invita", "esci"]],
    ["user without permissions", true, false, NESSUNO, ["utenti", "esci"]],
  ])("%s", (_caso, attivi, fondatore, permessi, atteso) => {
    expect(vociUtenti({ attivi, fondatore, permessi })).toEqual(atteso);
  });
});

describe("esitoCodice", () => {
  let codice = "";
  let impronta = "";
  beforeAll(async () => {
    await sodioPronto();
    const persona = identitaDa(new Uint8Array(32).fill(9));
    const r = firmaRichiesta("Anna", new Uint8Array(16).fill(1), { ops: 1, mem: 8192 }, persona);
    codice = r.codice;
    impronta = r.impronta;
  });

  it("reads a good code, pasted with line breaks and spaces, into the name and fingerprint", () => {
    const spezzato = `  ${codice.slice(0, 30)}\n${codice.slice(30, 60)} ${codice.slice(60)}\n`;
    expect(esitoCodice(spezzato)).toEqual({ stato: "letto", nome: "Anna", impronta });
  });

  it.each([
    ["", { stato: "vuoto" }],
    ["   \n", { stato: "vuoto" }],
    ["ciao", { stato: "errore", messaggio: "Non è un codice di richiesta di morvel." }],
    [
      "morvel-richiesta/1:!!",
      { stato: "errore", messaggio: "Codice di richiesta incompleto o illeggibile." },
    ],
  ])("%j", (testo, atteso) => {
    expect(esitoCodice(testo)).toEqual(atteso);
  });

  it("reports a damaged code with the reader's sentence", () => {
    const rotto = codice.slice(0, -6) + (codice.endsWith("A") ? "B" : "A") + codice.slice(-5);
    expect(esitoCodice(rotto)).toMatchObject({
      stato: "errore",
      messaggio: expect.stringMatching(/^Codice di richiesta (incompleto|non valido)/),
    });
  });

  it("does not parse a code over the cap, even one that starts right", () => {
    const lungo = codice + "A".repeat(CODICE_MASSIMO);
    expect(esitoCodice(lungo)).toEqual({
      stato: "errore",
      messaggio: "Codice troppo lungo: non è un codice di richiesta.",
    });
  });
});

describe("the form gates", () => {
  it.each([
    [{ nome: "Anna", password: FORTE, ripeti: FORTE, capito: true }, true],
    [{ nome: "  ", password: FORTE, ripeti: FORTE, capito: true }, false],
    [{ nome: "Anna", password: "corta", ripeti: "corta", capito: true }, false],
    [{ nome: "Anna", password: FORTE, ripeti: FORTE + "x", capito: true }, false],
    [{ nome: "Anna", password: FORTE, ripeti: FORTE, capito: false }, false],
  ])("the join request %j", (s, atteso) => {
    expect(richiestaPronta(s)).toBe(atteso);
  });

  it.each([
    [{ nome: "I miei login", password: FORTE }, true],
    [{ nome: "I miei login", password: "password1234" }, false],
    [{ nome: " ", password: FORTE }, false],
  ])("leaving %j", (s, atteso) => {
    expect(uscitaPronta(s)).toBe(atteso);
  });
});

describe("testoChiLoVede", () => {
  const base: ChiLoVedeVista = {
    privato: true,
    proprietario: { id: "a", nome: "Anna" },
    accesso: [],
    mio: false,
    posso: "modifica",
  };
  it.each<[string, Partial<ChiLoVedeVista>, string, string]>([
    [
      "own, shared",
      {
        mio: true,
        accesso: [
          { id: "b", nome: "Bruno", accesso: "modifica" },
          { id: "c", nome: "Carla", accesso: "lettura" },
        ],
      },
      "Di te, condiviso con: Bruno (modifica), Carla (lettura).",
      "folder_shared",
    ],
    [
      "someone else's, shared with me for reading",
      { accesso: [{ id: "me", nome: "Io", accesso: "lettura" }], posso: "lettura" },
      "Di Anna, condiviso con: Io (lettura). Tu puoi solo leggerlo.",
      "folder_shared",
    ],
    ["own, shared with nobody", { mio: true }, "Privato: lo vedi solo tu.", "lock"],
    ["someone else's", {}, "Privato di Anna.", "lock"],
    [
      "not private",
      { privato: false, proprietario: null },
      "Di tutto il Bunch: lo vedono tutti gli utenti (login di prima degli utenti).",
      "public",
    ],
  ])("%s", (_caso, m, testo, icona) => {
    expect(testoChiLoVede({ ...base, ...m })).toEqual({ testo, icona });
  });
});

describe("sharing a login", () => {
  const u = [
    { id: "me", revocato: false, uscito: false },
    { id: "b", revocato: false, uscito: false },
    { id: "c", revocato: true, uscito: false },
    { id: "d", revocato: false, uscito: true },
  ];
  it("offers only the other active users", () => {
    expect(destinatari(u, "me").map((x) => x.id)).toEqual(["b"]);
  });
  it("answers only the users who see the login", () => {
    const o = oggettoAccesso([
      { id: "b", scelta: "lettura" },
      { id: "__proto__", scelta: "modifica" },
      { id: "e", scelta: "nessuno" },
    ]);
    expect(Object.entries(o)).toEqual([
      ["b", "lettura"],
      ["__proto__", "modifica"],
    ]);
  });
});
