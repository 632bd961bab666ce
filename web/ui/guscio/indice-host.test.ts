import { describe, expect, it } from "vitest";
import { corpoVuoto, testataVuota, type CorpoLogin, type TestataLogin } from "../../engine/formato";
import {
  confrontaCredenziali,
  hostPagina,
  loginPerPagina,
  valoriPerPagina,
  type LoginPigro,
} from "../../engine/verifiche";
import { indiceLoginPerHost, type BunchPerIndice } from "./indice-host";

const T = "2024-01-01T00:00:00.000Z";

interface Voce {
  rec: string;
  testata: TestataLogin;
}

function voce(
  rec: string,
  descrizione: string,
  urlAccesso: string,
  utente: string,
  extra: Partial<TestataLogin> = {},
): Voce {
  const testata = { ...testataVuota(T), codice: rec.toUpperCase(), ...extra };
  testata.attr.descrizione = { v: descrizione, t: T };
  testata.attr.urlAccesso = { v: urlAccesso, t: T };
  testata.attr.utente = { v: utente, t: T };
  return { rec, testata };
}

function corpo(password: string | null): CorpoLogin {
  const c = corpoVuoto();
  if (password !== null) {
    c.elementi.push({
      id: "p",
      etichetta: "password",
      valore: password,
      modo: "chiaro",
      segreto: true,
      nota: "",
      inserito: T,
    });
  }
  return c;
}

/** An open Bunch whose list, like the engine's, is new entries after each change. */
function bunch(voci: Voce[], corpi: Record<string, CorpoLogin | null>) {
  let elenco = voci.map((v) => ({ ...v }));
  const b = {
    elenco() {
      return elenco.slice();
    },
    corpo: (rec: string) => corpi[rec] ?? null,
    cambia(nuove: Voce[]) {
      elenco = nuove.map((v) => ({ ...v }));
    },
  };
  return b;
}

const voci = [
  voce("a", "Banca", "https://www.Banca.it/accesso", "anna"),
  voce("b", "Banca bis", "banca.it", "bruno"),
  voce("c", "Banca vecchia", "https://banca.it", "anna", { obsoleto: { dichiarato: T } }),
  voce("d", "Posta", "https://posta.example.com:8443/x", "dora"),
  voce("e", "Locale", "http://localhost:3000", "eva"),
  voce("f", "App", "android://com.esempio.app", "fabio"),
  voce("g", "Senza indirizzo", "", "gino"),
  voce("h", "Nota", "https://banca.it", "nota"),
  voce("i", "Illeggibile", "https://banca.it", "ida"),
  // The same user twice on one host: the first in the list's order is matched.
  voce("j", "Banca tris", "https://banca.it/altro", "anna"),
];
const corpi: Record<string, CorpoLogin | null> = {
  a: corpo("pa"),
  b: corpo("pb"),
  c: corpo("pc"),
  d: corpo("pd"),
  e: corpo("pe"),
  f: corpo("pf"),
  g: corpo("pg"),
  h: corpo(null),
  i: null,
  j: corpo("pj"),
};

function pigri(b: BunchPerIndice): LoginPigro[] {
  return b.elenco().map((v) => ({ rec: v.rec, testata: v.testata, corpo: () => b.corpo(v.rec) }));
}

describe("the logins by host against the walk over every login", () => {
  const b = bunch(voci, corpi);
  const indice = indiceLoginPerHost();

  it.each([
    "https://banca.it/login",
    "https://WWW.BANCA.IT",
    "https://posta.example.com/",
    "http://localhost:3000/",
    "https://example.com",
    "https://com.esempio.app",
    "http://banca.it",
    "non un indirizzo",
  ])("%s", (url) => {
    const host = hostPagina(url);
    const tutti = pigri(b);
    const gruppo = host === undefined ? tutti : indice.loginDi(b, host);
    expect(loginPerPagina(gruppo, url)).toEqual(loginPerPagina(tutti, url));
    for (const v of voci) {
      expect(valoriPerPagina(gruppo, url, v.rec)).toEqual(valoriPerPagina(tutti, url, v.rec));
    }
    for (const [utente, password] of [
      ["anna", "pa"],
      ["anna", "pj"],
      ["ANNA", "cambiata"],
      ["bruno", "pb"],
      ["nuovo", "x"],
      ["nota", "x"],
      ["ida", "x"],
    ] as const) {
      expect(confrontaCredenziali(gruppo, url, utente, password)).toEqual(
        confrontaCredenziali(tutti, url, utente, password),
      );
    }
  });
});

describe("keeping the groups", () => {
  it("keeps them while the list is the same and builds them again after a change", () => {
    const b = bunch(voci, corpi);
    const indice = indiceLoginPerHost();
    const prima = indice.loginDi(b, "banca.it");
    expect(prima.map((l) => l.rec)).toEqual(["a", "b", "c", "h", "i", "j"]);
    expect(indice.loginDi(b, "banca.it")).toBe(prima);

    // A login added: the engine's list after a change is all new entries.
    b.cambia([...voci, voce("z", "Zeta", "https://banca.it", "zeno")]);
    expect(indice.loginDi(b, "banca.it").map((l) => l.rec)).toEqual([
      "a",
      "b",
      "c",
      "h",
      "i",
      "j",
      "z",
    ]);

    // An address edited, the count unchanged.
    b.cambia(voci.map((v) => (v.rec === "a" ? voce("a", "Banca", "https://altra.it", "anna") : v)));
    expect(indice.loginDi(b, "banca.it").map((l) => l.rec)).toEqual(["b", "c", "h", "i", "j"]);
    expect(indice.loginDi(b, "altra.it").map((l) => l.rec)).toEqual(["a"]);

    // Everything removed, then one login back.
    b.cambia([]);
    expect(indice.loginDi(b, "banca.it")).toEqual([]);
    b.cambia([voce("y", "Y", "banca.it", "yuri")]);
    expect(indice.loginDi(b, "banca.it").map((l) => l.rec)).toEqual(["y"]);
  });

  it("builds them again for another Bunch and after forgetting", () => {
    const uno = bunch(voci, corpi);
    const due = bunch([voce("x", "X", "https://banca.it", "xeno")], { x: corpo("px") });
    const indice = indiceLoginPerHost();
    const primo = indice.loginDi(uno, "banca.it");
    expect(indice.loginDi(due, "banca.it").map((l) => l.rec)).toEqual(["x"]);
    indice.dimentica();
    const diNuovo = indice.loginDi(uno, "banca.it");
    expect(diNuovo).not.toBe(primo);
    expect(diNuovo.map((l) => l.rec)).toEqual(primo.map((l) => l.rec));
  });
});
