import { describe, expect, it } from "vitest";
import { corpoVuoto, nuovoElemento, testataVuota } from "../../engine/formato";
import {
  aggiungiPerEtichetta,
  assestaEtichetta,
  elementiInUso,
  elemento,
  inserisci,
  nuovoLavoro,
  preparaSalvataggio,
} from "./lavoro-login";

const senzaObsolescenza = { spuntato: false, dal: "" };

function nuovo() {
  const l = nuovoLavoro(null, null, ["1", "7", "abc"]);
  l.testata.attr.descrizione.v = "Posta";
  return l;
}

describe("a new login", () => {
  it("starts with username and a secret password and the next numeric code", () => {
    const l = nuovo();
    expect(l.testata.codice).toBe("8");
    expect(elementiInUso(l).map((e) => [e.etichetta, e.segreto])).toEqual([
      ["username", false],
      ["password", true],
    ]);
  });

  it("saved with both values empty drops both elements", () => {
    const r = preparaSalvataggio(nuovo(), senzaObsolescenza);
    expect("corpo" in r && r.corpo.elementi).toEqual([]);
  });

  it("refuses an empty description", () => {
    const l = nuovo();
    l.testata.attr.descrizione.v = "   ";
    expect(preparaSalvataggio(l, senzaObsolescenza)).toEqual({ errore: "descrizione" });
  });
});

describe("a label that settles", () => {
  it.each([
    ["  Codice   PIN ", "codice pin", true, "segreto"],
    ["email", "email", false, "valore"],
    ["email pin", "email pin", true, "segreto"],
    ["Note di servizio", "note di servizio", false, "valore"],
  ])("%j becomes %j, secret %s", (digitata, attesa, segreto, azione) => {
    const l = nuovo();
    const e = inserisci(l, nuovoElemento(""));
    e.etichetta = digitata;
    expect(assestaEtichetta(l, e.id, new Set()).azione).toBe(azione);
    expect(elemento(l, e.id)).toMatchObject({ etichetta: attesa, segreto });
  });

  it("a third element labelled password merges into the default empty one", () => {
    const l = nuovo();
    const terzo = inserisci(l, nuovoElemento(""));
    terzo.etichetta = "Password";
    const r = assestaEtichetta(l, terzo.id, new Set());
    expect(r).toMatchObject({ azione: "unisci", esito: { esito: "vuoto-trovato" } });
    expect(elementiInUso(l).map((e) => e.etichetta)).toEqual(["username", "password"]);
  });

  it("does nothing for an element waiting for the user's answer", () => {
    const l = nuovo();
    const e = inserisci(l, nuovoElemento(""));
    e.etichetta = " PIN ";
    expect(assestaEtichetta(l, e.id, new Set([e.id]))).toEqual({ azione: "fermo" });
    expect(e.etichetta).toBe(" PIN ");
  });
});

describe("adding by label", () => {
  function salvato() {
    const t = testataVuota();
    t.attr.descrizione.v = "Banca";
    const c = corpoVuoto();
    c.elementi.push(nuovoElemento("pin", "1234", { segreto: true }));
    return nuovoLavoro(t, c, []);
  }

  it("asks before replacing a saved element that has a value", () => {
    const l = salvato();
    const r = aggiungiPerEtichetta(l, "PIN");
    expect(r.esito).toBe("chiedi");
  });

  it("adds a new element, secret when the label looks secret", () => {
    const l = salvato();
    const r = aggiungiPerEtichetta(l, "cvv");
    expect(r.esito).toBe("nuovo");
    expect(elementiInUso(l).map((e) => [e.etichetta, e.segreto])).toEqual([
      ["pin", true],
      ["cvv", true],
    ]);
  });

  it("ignores an empty label", () => {
    expect(aggiungiPerEtichetta(salvato(), "   ").esito).toBe("nessuno");
  });
});

describe("preparaSalvataggio", () => {
  it("names empty labels, keeps saved elements and refuses two in use under one label", () => {
    const l = nuovo();
    elementiInUso(l)[0]!.valore = "anna";
    const senza = inserisci(l, nuovoElemento("", "x"));
    const r = preparaSalvataggio(l, senzaObsolescenza);
    expect("corpo" in r && r.corpo.elementi.map((e) => e.etichetta)).toEqual([
      "username",
      "senza etichetta",
    ]);
    expect(senza.etichetta).toBe("");
    inserisci(l, nuovoElemento("username", "bis"));
    expect(preparaSalvataggio(l, senzaObsolescenza)).toEqual({ errore: "doppie" });
  });

  it.each([
    [
      { spuntato: true, dal: "2024-01-02T03:04:00.000Z" },
      undefined,
      { dal: "2024-01-02T03:04:00.000Z", dichiarato: "ORA" },
    ],
    [{ spuntato: true, dal: "" }, undefined, { dichiarato: "ORA" }],
    [{ spuntato: true, dal: "" }, { dichiarato: "PRIMA" }, { dichiarato: "PRIMA" }],
    [{ spuntato: false, dal: "" }, { dichiarato: "PRIMA" }, undefined],
  ])("obsolescence %j over %j", (o, prima, atteso) => {
    const l = nuovo();
    if (prima) l.testata.obsoleto = prima;
    const r = preparaSalvataggio(l, o, "ORA");
    expect("testata" in r && r.testata.obsoleto).toEqual(atteso);
  });
});
