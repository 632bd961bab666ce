import { describe, expect, it } from "vitest";
import { passwordDi, utenteDi } from "./password";
import { el, login, segreto } from "./prova-login";
import { rapportoSicurezza } from "./rapporto";

const seme = "GEZD GNBV GY3T QOJQ";
const forte = "Tq8#vLr2!mWz9$Kp";

describe("passwordDi", () => {
  it.each([
    ["one secret, unlabelled", [segreto("chiave", "a")], ["chiave"]],
    ["two secrets, neither labelled", [segreto("chiave", "a"), segreto("altro", "b")], []],
    [
      "labelled ones win, in body order",
      [segreto("x", "a"), segreto("Password", "b"), segreto("parola d'ordine", "c")],
      ["Password", "parola d'ordine"],
    ],
    ["a PIN is never one", [segreto("PIN", "1234")], []],
    ["nor a PIN password", [segreto("password pin", "1234")], []],
    ["nor a CVV", [segreto("cvv", "123"), segreto("pwd", "x")], ["pwd"]],
    ["a word that holds pin is not a PIN", [segreto("spinta password", "x")], ["spinta password"]],
    ["nor a seed", [segreto("2fa", seme)], []],
    ["nor an otpauth address", [segreto("password", `otpauth://totp/x?secret=${seme}`)], []],
    ["nor a phrase", [segreto("password", "a b c", { modo: "mnemonico" })], []],
    ["nor an empty one", [segreto("password", "")], []],
    ["nor one not secret", [el("password", "a")], []],
    [
      "nor an obsolete one",
      [segreto("password", "a", { obsoletoDal: "2024-02-01T00:00:00Z" })],
      [],
    ],
    ["Kennwort", [segreto("Kennwort", "a"), segreto("b", "b")], ["Kennwort"]],
  ])("%s", (_caso, elementi, etichette) => {
    expect(passwordDi({ v: 2, elementi }).map((e) => e.etichetta)).toEqual(etichette);
  });
});

describe("utenteDi", () => {
  it.each([
    [{ utente: " anna " }, [el("email", "b@x")], "anna"],
    [{}, [el("nota", "x"), el("E-mail", " b@x "), el("user", "c")], "b@x"],
    [
      {},
      [el("email", "", {}), el("email", "old", { obsoletoDal: "2024-02-01" }), el("id", "7")],
      "7",
    ],
    [{}, [el("user name", "x")], ""],
  ])("%j %#", (attributi, elementi, utente) => {
    const l = login("r", attributi, elementi);
    expect(utenteDi(l.testata, l.corpo)).toBe(utente);
  });
});

describe("rapportoSicurezza", () => {
  const adesso = Date.parse("2025-01-01T00:00:00.000Z");
  const giorniFa = (n: number) => new Date(adesso - n * 86_400_000).toISOString();

  it("puts a password 366 days old among the old ones, one 365 days old not", () => {
    const r = rapportoSicurezza(
      [
        login("a", {}, [segreto("password", forte, { inserito: giorniFa(365) })]),
        login("b", {}, [segreto("password", forte + "b", { inserito: giorniFa(366) })]),
        login("c", {}, [segreto("password", forte + "c", { inserito: "ieri" })]),
      ],
      adesso,
    );
    expect(r.vecchie).toEqual([
      {
        rec: "b",
        nome: "B",
        etichetta: "password",
        idElemento: expect.any(String),
        inserito: giorniFa(366),
        giorni: 366,
      },
    ]);
    expect(r.deboli).toEqual([]);
  });

  it("groups a value only when two records share it, largest group first", () => {
    const r = rapportoSicurezza(
      [
        login("a", { descrizione: " Banca " }, [segreto("password", "uno"), segreto("pwd", "uno")]),
        login("b", {}, [segreto("password", "due")]),
        login("c", {}, [segreto("password", "due")]),
        login("d", {}, [segreto("password", "tre")]),
        login("e", {}, [segreto("password", "tre")]),
        login("f", {}, [segreto("password", "tre")]),
        login("g", {}, [segreto("password", "uno")], { obsoleto: { dichiarato: "2024-01-01" } }),
      ],
      adesso,
    );
    expect(r.ripetute.map((g) => g.map((v) => v.rec))).toEqual([
      ["d", "e", "f"],
      ["b", "c"],
    ]);
    expect(r.esaminati).toBe(6);
    expect(r.password).toBe(7);
    expect(r.deboli[0]).toMatchObject({ rec: "a", nome: "Banca" });
  });

  it.each([["__proto__"], ["constructor"], ["toString"], ["123"], ["0123"], ["4294967295"]])(
    "groups the value %j like any other, apart from its look-alikes",
    (valore) => {
      const simili = ["123", "0123", "123.0", "__proto__", "constructor"].filter(
        (v) => v !== valore,
      );
      const r = rapportoSicurezza(
        [
          login("a", {}, [segreto("password", valore)]),
          ...simili.map((v, i) => login(`s${i}`, {}, [segreto("password", v)])),
          login("b", {}, [segreto("password", valore)]),
        ],
        adesso,
      );
      expect(r.ripetute.map((g) => g.map((v) => v.rec))).toEqual([["a", "b"]]);
    },
  );

  it("orders weak and old entries, ties in the order given", () => {
    const r = rapportoSicurezza(
      [
        login("a", {}, [segreto("password", "abc123password", { inserito: giorniFa(400) })]),
        login("b", {}, [segreto("password", "a", { inserito: giorniFa(500) })]),
        login("c", {}, [segreto("password", "b", { inserito: giorniFa(400) })]),
        login("d", {}, [segreto("password", forte, { inserito: giorniFa(500) })]),
      ],
      adesso,
    );
    // "a" and "b" score the same, so the list holds a tie.
    expect(r.deboli.map((v) => v.rec)).toEqual(expect.arrayContaining(["b", "c"]));
    const inOrdine = r.deboli.every((v, i, tutte) => {
      const prima = tutte[i - 1];
      return prima === undefined || prima.livello < v.livello || prima.rec < v.rec;
    });
    expect(inOrdine).toBe(true);
    expect(r.vecchie.map((v) => [v.rec, v.giorni])).toEqual([
      ["b", 500],
      ["d", 500],
      ["a", 400],
      ["c", 400],
    ]);
  });

  it.each([
    ["no second factor", { urlAccesso: "https://x" }, [], true],
    ["no access address", {}, [], false],
    ["a second-factor note", { urlAccesso: "https://x", secondoLivello: "SMS" }, [], false],
    ["a seed", { urlAccesso: "https://x" }, [segreto("2fa", seme)], false],
    [
      "an obsolete seed",
      { urlAccesso: "https://x" },
      [segreto("2fa", seme, { obsoletoDal: "2024-02-01" })],
      true,
    ],
  ])("without second factor: %s", (_caso, attributi, altri, senza) => {
    const l = login("a", attributi, [segreto("password", forte), ...altri]);
    expect(rapportoSicurezza([l], adesso).senza2fa).toEqual(senza ? [{ rec: "a", nome: "A" }] : []);
  });

  it("leaves a login without password out of the second-factor list", () => {
    const l = login("a", { urlAccesso: "https://x" }, [el("nota", "x")]);
    expect(rapportoSicurezza([l], adesso).senza2fa).toEqual([]);
  });
});
