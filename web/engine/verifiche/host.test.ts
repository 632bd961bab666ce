import { describe, expect, it, vi } from "vitest";
import {
  chiaveAccesso,
  confrontaCredenziali,
  confrontaCredenzialiHost,
  destinazioneAutofill,
  hostAccesso,
  hostPagina,
  loginPerPagina,
  valoriPerPagina,
  vociAutofill,
  type LoginPigro,
} from "./host";
import type { CorpoLogin } from "../formato";
import { el, login, segreto } from "./prova-login";
import type { LoginLetto } from "./rapporto";

describe("host functions", () => {
  it.each([
    // page addresses
    [hostPagina, "https://WWW.Example.COM/login", "example.com"],
    [hostPagina, "https://www.www.example.com", "www.example.com"],
    [hostPagina, "http://localhost:8080/x", "localhost"],
    [hostPagina, "http://127.0.0.1:3000", "127.0.0.1"],
    [hostPagina, "http://[::1]:5173/", "[::1]"],
    [hostPagina, "http://example.com", undefined],
    [hostPagina, "https://utente:segreto@example.com:8443/", "example.com"],
    [hostPagina, "https://bücher.de/", "xn--bcher-kva.de"],
    [hostPagina, "https://example.com./", "example.com."],
    [hostPagina, "javascript:alert(1)", undefined],
    [hostPagina, "ftp://example.com", undefined],
    [hostPagina, "non un indirizzo", undefined],
    // access addresses
    [hostAccesso, "  https://www.Banca.it/accesso ", "banca.it"],
    [hostAccesso, "ftp://files.example.com/pub", "files.example.com"],
    [hostAccesso, "WSS://chat.example.com", "chat.example.com"],
    [hostAccesso, "anna@example.com:8080/x", "example.com"],
    [hostAccesso, "example.com", "example.com"],
    [hostAccesso, "http://[::1]:80", "[::1]"],
    [hostAccesso, "android://com.Esempio.App", "com.esempio.app"],
    [hostAccesso, "android://chiave@com.esempio.app:12/?x#y", "com.esempio.app"],
    [hostAccesso, "androidapp://www.", undefined],
    [hostAccesso, "javascript:alert(1)", undefined],
    [hostAccesso, "https://", undefined],
    [hostAccesso, "   ", undefined],
  ])("%o %j → %j", (funzione, testo, atteso) => {
    expect(funzione(testo)).toBe(atteso);
  });

  it.each([
    [" WWW.Example.com ", "com.app", { host: "example.com", url: "https://example.com" }],
    ["", " Com.Esempio.App_2 ", { host: "com.esempio.app_2", url: "android://com.esempio.app_2" }],
    ["example.com/x", "com.app", { host: "com.app", url: "android://com.app" }],
    ["", "esempio", undefined],
    ["", "com..app", undefined],
  ])("destinazioneAutofill(%j, %j)", (dominio, pacchetto, atteso) => {
    expect(destinazioneAutofill(dominio, pacchetto)).toEqual(atteso);
  });
});

const seme = "GEZD GNBV GY3T QOJQ";

function pigro(l: LoginLetto, leggibile = true): LoginPigro & { corpo: ReturnType<typeof vi.fn> } {
  return { ...l, corpo: vi.fn(() => (leggibile ? l.corpo : null)) };
}

function banca() {
  return [
    pigro(
      login("z", { descrizione: "Zeta", urlAccesso: "https://banca.it" }, [
        el("user", "Anna"),
        segreto("password", "p1"),
        segreto("2fa", seme),
      ]),
    ),
    pigro(
      login("a", { descrizione: "Ala", urlAccesso: "banca.it", utente: "bruno" }, [
        segreto("password", "p2"),
        segreto("pwd", "p3"),
      ]),
    ),
    pigro(login("n", { urlAccesso: "https://banca.it" }, [el("nota", "niente password")])),
    pigro(login("x", { urlAccesso: "https://banca.it" }, [segreto("password", "p4")]), false),
    pigro(
      login("o", { urlAccesso: "https://banca.it", utente: "anna" }, [segreto("password", "p5")], {
        obsoleto: { dichiarato: "2024-01-01" },
      }),
    ),
    pigro(login("e", { urlAccesso: "https://altro.it" }, [segreto("password", "p6")])),
  ];
}

describe("loginPerPagina and valoriPerPagina", () => {
  it("offers the readable logins in use with a password, by name, reading only matching bodies", () => {
    const logins = banca();
    expect(loginPerPagina(logins, "https://www.banca.it/entra")).toEqual([
      { rec: "a", nome: "Ala", utente: "bruno", totp: false },
      { rec: "z", nome: "Zeta", utente: "Anna", totp: true },
    ]);
    expect(logins[5]?.corpo).not.toHaveBeenCalled();
    expect(logins[4]?.corpo).not.toHaveBeenCalled();
    expect(loginPerPagina(logins, "http://banca.it")).toEqual([]);
  });

  it.each([
    [
      "offered",
      "https://banca.it",
      "z",
      { utente: "Anna", password: "p1", seme2fa: { etichetta: "2fa", valore: seme } },
    ],
    [
      "offered, first password",
      "https://www.banca.it/x",
      "a",
      { utente: "bruno", password: "p2", seme2fa: undefined },
    ],
    ["of another host", "https://banca.it", "e", undefined],
    ["on another host's page", "https://altro.it", "z", undefined],
    ["declared obsolete", "https://banca.it", "o", undefined],
    ["unknown", "https://banca.it", "q", undefined],
    ["without a password", "https://banca.it", "n", undefined],
    ["unreadable", "https://banca.it", "x", undefined],
    ["on a plain http page", "http://banca.it", "z", undefined],
  ])("values of a login %s: %j %j", (_caso, url, rec, atteso) => {
    const logins = banca();
    const v = valoriPerPagina(logins, url, rec);
    if (atteso === undefined) expect(v).toBeUndefined();
    else expect(v).toMatchObject(atteso);
    // the answer agrees with the offer, and no other login's body is read
    expect(v !== undefined).toBe(loginPerPagina(banca(), url).some((x) => x.rec === rec));
    for (const l of logins) if (l.rec !== rec) expect(l.corpo).not.toHaveBeenCalled();
  });
});

describe("confrontaCredenziali", () => {
  it.each([
    ["https://banca.it", "  ANNA ", "p1", { tipo: "uguale", rec: "z", nome: "Zeta" }],
    [
      "https://banca.it",
      "anna",
      "nuova",
      { tipo: "aggiorna", rec: "z", idElemento: expect.any(String), nome: "Zeta" },
    ],
    [
      "https://banca.it",
      "Bruno",
      "p3",
      { tipo: "aggiorna", rec: "a", idElemento: expect.any(String), nome: "Ala" },
    ],
    ["https://banca.it", "carla", "p1", { tipo: "nuovo", host: "banca.it" }],
    ["https://banca.it", "", "p1", { tipo: "nuovo", host: "banca.it" }],
    ["https://banca.it", "anna", "", undefined],
    ["http://banca.it", "anna", "p1", undefined],
  ])("%s %j %j", (url, utente, password, atteso) => {
    expect(confrontaCredenziali(banca(), url, utente, password)).toEqual(atteso);
  });

  it("names the password element to update", () => {
    const logins = banca();
    const esito = confrontaCredenzialiHost(logins, "banca.it", "bruno", "altra");
    expect(esito).toMatchObject({
      tipo: "aggiorna",
      idElemento: (logins[1]?.corpo() as CorpoLogin).elementi[0]?.id,
    });
    expect(confrontaCredenzialiHost(logins, "", "bruno", "altra")).toBeUndefined();
  });
});

describe("an app's login and a web page with the same name", () => {
  // ".mobile" is a real top-level domain: the app's package name is also a
  // page's host, and the two must stay apart in both directions.
  const pacchetto = "it.banca.mobile";
  function banche() {
    return [
      pigro(
        login("app", { descrizione: "App", urlAccesso: "android://" + pacchetto }, [
          el("user", "anna"),
          segreto("password", "dell-app"),
        ]),
      ),
      pigro(
        login("sito", { descrizione: "Sito", urlAccesso: "https://" + pacchetto }, [
          el("user", "bruno"),
          segreto("password", "del-sito"),
        ]),
      ),
    ];
  }
  const pagina = "https://www." + pacchetto + "/";

  it.each([
    ["android://It.Banca.Mobile/x", "android://it.banca.mobile"],
    ["https://it.banca.mobile", "it.banca.mobile"],
    ["it.banca.mobile", "it.banca.mobile"],
    ["androidapp://www.", undefined],
  ])("chiaveAccesso(%j) = %j", (testo, atteso) => {
    expect(chiaveAccesso(testo)).toBe(atteso);
  });

  it("offers, fills and compares only the site's login on the page", () => {
    const logins = banche();
    expect(loginPerPagina(logins, pagina).map((v) => v.rec)).toEqual(["sito"]);
    expect(valoriPerPagina(logins, pagina, "app")).toBeUndefined();
    // The app's user typed on the page is a new login of the site, not an
    // update of the app's.
    expect(confrontaCredenziali(logins, pagina, "anna", "dell-app")).toEqual({
      tipo: "nuovo",
      host: pacchetto,
    });
    expect(logins[0]?.corpo).not.toHaveBeenCalled();
  });

  it("compares the phone app's captured credentials only with the app's logins", () => {
    const logins = banche();
    const chiave = chiaveAccesso("android://" + pacchetto);
    expect(confrontaCredenzialiHost(logins, pacchetto, "anna", "dell-app", chiave)).toMatchObject({
      tipo: "uguale",
      rec: "app",
    });
    expect(confrontaCredenzialiHost(logins, pacchetto, "bruno", "del-sito", chiave)).toEqual({
      tipo: "nuovo",
      host: pacchetto,
    });
  });
});

describe("vociAutofill", () => {
  it("lists the readable logins in use with a password", () => {
    expect(vociAutofill(banca())).toEqual([
      { nome: "Zeta", utente: "Anna", password: "p1", host: "banca.it" },
      { nome: "Ala", utente: "bruno", password: "p2", host: "banca.it" },
      { nome: "E", utente: "", password: "p6", host: "altro.it" },
    ]);
  });
});
