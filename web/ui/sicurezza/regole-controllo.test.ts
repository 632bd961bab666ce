import { afterEach, describe, expect, it } from "vitest";
import { nuovoElemento, testataVuota, type CorpoLogin } from "../../engine/formato";
import { rapportoSicurezza, type LoginLetto } from "../../engine/verifiche";
import { impostaLingua } from "../kit";
import {
  daSistemare,
  domandeViolazioni,
  indirizzoLogin,
  loginLeggibili,
  passwordViolate,
  sezioniControllo,
  testoAnni,
  testoLivello,
  testoVolte,
  titoloControllo,
} from "./regole-controllo";

afterEach(() => impostaLingua("it"));

const T = "2026-01-01T00:00:00.000Z";
const FORTE = "Tq8#vLr2!mWz9$Kp-vento-Lampo";

function login(
  rec: string,
  nome: string,
  password: string,
  extra: { obsoleto?: boolean; url?: string } = {},
): LoginLetto {
  const testata = testataVuota(T);
  testata.codice = rec;
  testata.attr.descrizione = { v: nome, t: T };
  testata.attr.urlAccesso = { v: extra.url ?? "", t: T };
  if (extra.obsoleto) testata.obsoleto = { dichiarato: T };
  const corpo: CorpoLogin = {
    v: 2,
    elementi: [nuovoElemento("password", password, { segreto: true }, T)],
  };
  return { rec, testata, corpo };
}

describe("loginLeggibili", () => {
  it("leaves out, without a word, a login whose body is missing or fails to read", () => {
    const [a, b, c] = [login("a", "A", "x"), login("b", "B", "y"), login("c", "C", "z")];
    const letti = loginLeggibili({
      elenco: () => [a, b, c],
      corpo: (rec) => {
        if (rec === "b") throw new Error("blocco rovinato");
        return rec === "c" ? null : a.corpo;
      },
    });
    expect(letti.map((l) => l.rec)).toEqual(["a"]);
  });
});

describe("breach queries and results", () => {
  const usati = [
    login("r1", "Banca", "password"),
    login("r2", "Posta", FORTE),
    login("r3", "Vecchio", "password", { obsoleto: true }),
  ];

  it("asks for every password of the logins in use, keyed by login and element", () => {
    const domande = domandeViolazioni(usati);
    expect(domande.map((d) => d.chiave)).toEqual([
      `r1/${usati[0]!.corpo.elementi[0]!.id}`,
      `r2/${usati[1]!.corpo.elementi[0]!.id}`,
    ]);
    expect(domande[0]!.valore).toBe("password");
  });

  it("keeps only what was seen, most seen first, with no value in the entries", () => {
    const conteggi = new Map(
      domandeViolazioni(usati).map((d, i) => [d.chiave, [3, 9_659_365][i]!]),
    );
    const violate = passwordViolate(usati, conteggi);
    expect(violate).toEqual([
      { rec: "r2", nome: "Posta", etichetta: "password", volte: 9_659_365 },
      { rec: "r1", nome: "Banca", etichetta: "password", volte: 3 },
    ]);
    expect(JSON.stringify(violate)).not.toContain(FORTE);
    expect(passwordViolate(usati, new Map())).toEqual([]);
  });
});

describe("the count and the heading", () => {
  it.each([
    ["nothing at all", [login("a", "A", FORTE)], 0, "Nessun problema trovato"],
    // A login without a second step is listed, so it is counted too.
    [
      "one login without a second step and nothing else",
      [login("b", "B", FORTE, { url: "https://b.example" })],
      1,
      "1 cosa da sistemare",
    ],
    [
      "one weak login beside one without a second step",
      [login("a", "A", "abc"), login("b", "B", FORTE, { url: "https://b.example" })],
      2,
      "2 cose da sistemare",
    ],
    [
      "a reused weak password: one group and two weak entries",
      [login("a", "A", "abc"), login("b", "B", "abc")],
      3,
      "3 cose da sistemare",
    ],
  ])("%s", (_caso, logins, n, titolo) => {
    const r = rapportoSicurezza(logins, Date.parse(T));
    expect(daSistemare(r, [])).toBe(n);
    expect(titoloControllo(n)).toBe(titolo);
  });

  it("counts each breached password", () => {
    const r = rapportoSicurezza([login("a", "A", FORTE)], Date.parse(T));
    const violata = { rec: "a", nome: "A", etichetta: "password", volte: 2 };
    expect(daSistemare(r, [violata, violata])).toBe(2);
  });
});

describe("entry details", () => {
  it.each([
    ["it", () => testoVolte(1, "it"), "vista 1 volta"],
    ["it", () => testoVolte(9_659_365, "it"), "vista 9.659.365 volte"],
    ["en", () => testoVolte(9_659_365, "en"), "seen 9,659,365 times"],
    ["it", () => testoLivello(0), "debolissima"],
    ["it", () => testoLivello(1), "debole"],
    ["it", () => testoLivello(2), "discreta"],
    ["it", () => testoAnni(366), "1 anno"],
    ["it", () => testoAnni(729), "1 anno"],
    ["it", () => testoAnni(730), "2 anni"],
    ["en", () => testoAnni(1100), "3 years"],
    ["it", () => indirizzoLogin("a b/c"), "#/login/a%20b%2Fc"],
  ] as const)("in %s: %s", (lingua, fai, atteso) => {
    impostaLingua(lingua);
    expect(fai()).toBe(atteso);
  });
});

describe("sezioniControllo", () => {
  it("shows only sections with entries, in order, groups kept together, no values", () => {
    const anno = Date.parse(T) + 400 * 86_400_000;
    const logins = [
      login("a", "Banca", "abc"),
      login("b", "Posta", "abc"),
      login("c", "Negozio", FORTE, { url: "https://n.example" }),
    ];
    const r = rapportoSicurezza(logins, anno);
    const violate = [{ rec: "a", nome: "Banca", etichetta: "password", volte: 1200 }];
    const sezioni = sezioniControllo(r, violate, "it");
    expect(sezioni.map((s) => [s.chiave, s.aperta, s.voci.length])).toEqual([
      ["violate", true, 1],
      ["ripetute", true, 1],
      ["deboli", true, 2],
      ["vecchie", false, 3],
      ["senza2fa", false, 1],
    ]);
    expect(sezioni[0]!.voci).toEqual([
      [{ rec: "a", testo: "Banca · password · vista 1200 volte" }],
    ]);
    expect(sezioni[1]!.voci[0]!.map((v) => v.testo)).toEqual([
      "Banca · password",
      "Posta · password",
    ]);
    expect(sezioni[3]!.voci[0]![0]!.testo).toBe("Banca · password · 1 anno");
    expect(sezioni[4]!.voci).toEqual([[{ rec: "c", testo: "Negozio" }]]);
    const testi = JSON.stringify(sezioni);
    expect(testi).not.toContain("abc");
    expect(testi).not.toContain(FORTE);
  });

  it("has none for a clean Bunch", () => {
    expect(sezioniControllo(rapportoSicurezza([], Date.parse(T)), [], "it")).toEqual([]);
  });
});
