import { afterEach, describe, expect, it, vi } from "vitest";
import { corpoVuoto, testataVuota, type Elemento } from "../engine/formato";
import { sha256Hex, type LoginPigro } from "../engine/verifiche";
import {
  CHIAVE_ABBINATI,
  estensioniAbbinate,
  gettoneValido,
  rispondiBrowser,
  salvaEstensioniAbbinate,
  type AmbientePonte,
  type ArchivioPonte,
  type GuscioPonte,
} from "./ponte-browser";

const GETTONE = "gettone-di-prova-lungo-abbastanza";

function archivio(
  iniziale: Record<string, string> = {},
): ArchivioPonte & { dati: Record<string, string> } {
  const dati = { ...iniziale };
  return {
    dati,
    getItem: (k) => dati[k] ?? null,
    setItem: (k, v) => {
      dati[k] = v;
    },
    removeItem: (k) => {
      delete dati[k];
    },
  };
}

async function abbinato(): Promise<Record<string, string>> {
  const voce = { id: "x", browser: "Chrome", impronta: await sha256Hex(GETTONE), creato: "" };
  return { [CHIAVE_ABBINATI]: JSON.stringify([voce]) };
}

function elemento(etichetta: string, valore: string, segreto: boolean): Elemento {
  return {
    id: etichetta,
    etichetta,
    valore,
    modo: "chiaro",
    segreto,
    nota: "",
    inserito: "2024-01-01T00:00:00.000Z",
  };
}

function login(rec: string, url: string, utente: string, elementi: Elemento[]): LoginPigro {
  const testata = { ...testataVuota("2024-01-01T00:00:00.000Z"), codice: rec };
  testata.attr.descrizione = { v: "Banca " + rec, t: testata.creato };
  testata.attr.urlAccesso = { v: url, t: testata.creato };
  testata.attr.utente = { v: utente, t: testata.creato };
  return { rec, testata, corpo: () => ({ ...corpoVuoto(), elementi }) };
}

const LOGIN = [
  login("a", "https://banca.it", "anna", [
    elemento("password", "segreta", true),
    elemento("TOTP", "otpauth://totp/x?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ", true),
  ]),
  login("b", "https://altro.it", "bruno", [elemento("password", "altra", true)]),
];

function guscio(
  aperto: boolean,
  conferma = true,
): GuscioPonte & { avvisi: string[][]; salvati: unknown[][] } {
  const avvisi: string[][] = [];
  const salvati: unknown[][] = [];
  return {
    avvisi,
    salvati,
    bunchAperto: () => (aperto ? { etichetta: "Casa", login: () => LOGIN } : null),
    confermaAbbinamento: () => Promise.resolve(conferma),
    avviso: (t, v) => avvisi.push([t, v]),
    salvaCredenziali: (url, utente, password, confronto, origine) => {
      salvati.push([url, utente, password, confronto.tipo, origine]);
      return Promise.resolve({
        esito: confronto.tipo === "nuovo" ? "creato" : "aggiornato",
        nome: "x",
      });
    },
  };
}

function ambiente(a: ArchivioPonte): AmbientePonte {
  return { archivio: a, casuali: (n) => new Uint8Array(n).fill(7), ora: () => 59_000 };
}

describe("the extension's requests", () => {
  const g = { gettone: GETTONE };
  const pagina = { ...g, url: "https://www.banca.it/accesso" };
  it.each([
    // message, paired, Bunch open, answer
    [{ tipo: "stato" }, false, false, { abbinato: false, aperto: false, bunch: "" }],
    [{ tipo: "stato", ...g }, true, true, { abbinato: true, aperto: true, bunch: "Casa" }],
    [{ tipo: "cerca", ...pagina }, false, false, { errore: "non-abbinato" }],
    [{ tipo: "cerca", gettone: GETTONE.slice(0, 19) }, true, true, { errore: "non-abbinato" }],
    [{ tipo: "cerca", ...pagina }, true, false, { errore: "bloccato" }],
    [{ tipo: "boh", ...g }, false, true, { errore: "non-abbinato" }],
    [{ tipo: "boh", ...g }, true, true, { errore: "tipo" }],
    [
      { tipo: "cerca", ...pagina },
      true,
      true,
      { voci: [{ rec: "a", nome: "Banca a", utente: "anna", totp: true }] },
    ],
    [{ tipo: "cerca", ...g, url: "http://banca.it" }, true, true, { voci: [] }],
    [
      { tipo: "valori", ...pagina, rec: "a" },
      true,
      true,
      { utente: "anna", password: "segreta", codice2fa: "287082" },
    ],
    [{ tipo: "valori", ...pagina, rec: "b" }, true, true, { errore: "non-proposto" }],
    [
      { tipo: "verifica", ...pagina, utente: " anna ", password: "segreta" },
      true,
      true,
      { tipo: "uguale", nome: "Banca a" },
    ],
    [
      { tipo: "verifica", ...pagina, utente: "anna", password: "nuova" },
      true,
      true,
      { tipo: "aggiorna", nome: "Banca a" },
    ],
    [
      { tipo: "verifica", ...pagina, utente: "carla", password: "x" },
      true,
      true,
      { tipo: "nuovo", nome: "banca.it" },
    ],
    [
      { tipo: "verifica", ...pagina, utente: "anna", password: "" },
      true,
      true,
      { errore: "pagina" },
    ],
    [
      { tipo: "salva", ...pagina, utente: "anna", password: "segreta" },
      true,
      true,
      { esito: "uguale", nome: "Banca a" },
    ],
    [{ tipo: "salva", ...pagina, utente: "anna", password: "" }, true, true, { errore: "valori" }],
    [
      { tipo: "salva", ...pagina, utente: "anna", password: "x".repeat(1001) },
      true,
      true,
      { errore: "valori" },
    ],
    [
      { tipo: "salva", ...g, url: "http://banca.it", utente: "anna", password: "x" },
      true,
      true,
      { errore: "pagina" },
    ],
    [
      { tipo: "salva", ...pagina, utente: "anna", password: "nuova" },
      true,
      true,
      { esito: "aggiornato", nome: "x" },
    ],
    [{ tipo: "abbina", codice: "12-3" }, false, false, { errore: "codice" }],
  ])("%j (paired %s, open %s) → %j", async (msg, paired, open, atteso) => {
    const a = archivio(paired ? await abbinato() : {});
    expect(await rispondiBrowser(guscio(open), msg, ambiente(a))).toEqual(atteso);
  });

  it("saves through the shell with the user cut to 300 characters", async () => {
    const sh = guscio(true);
    const a = archivio(await abbinato());
    const msg = { tipo: "salva", ...pagina, utente: "u".repeat(400), password: "p" };
    expect(await rispondiBrowser(sh, msg, ambiente(a))).toEqual({ esito: "creato", nome: "x" });
    expect(sh.salvati).toEqual([[pagina.url, "u".repeat(300), "p", "nuovo", "browser"]]);
  });
});

describe("pairing", () => {
  afterEach(() => vi.restoreAllMocks());

  it("keeps only the token's SHA-256 and then accepts the token", async () => {
    const a = archivio();
    const sh = guscio(false);
    const risposta = await rispondiBrowser(
      sh,
      { tipo: "abbina", codice: "12-34", browser: "B".repeat(50) },
      ambiente(a),
    );
    const gettone = risposta["gettone"] as string;
    expect(gettone).toBe("BwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwc");
    const lista = estensioniAbbinate(a);
    expect(lista).toEqual([
      {
        id: "BwcHBwcH",
        browser: "B".repeat(40),
        impronta: await sha256Hex(gettone),
        creato: "1970-01-01T00:00:59.000Z",
      },
    ]);
    expect(a.dati[CHIAVE_ABBINATI]).not.toContain(gettone);
    expect(sh.avvisi).toEqual([["Estensione di {0} collegata.", "B".repeat(40)]]);
    expect(await gettoneValido({ gettone }, a)).toBe(true);
  });

  it.each([
    ["a bidi override that would turn the title around", "Chrome\u202E", "Chrome"],
    ["isolates and marks", "\u2066Edge\u2069\u200F", "Edge"],
    ["controls and a new line", "Bra\u0000ve\n\tbeta\u007F", "Brave beta"],
    ["a line separator", "Chromium\u2028finto", "Chromium finto"],
    ["nothing visible", "\u202E\u200B \u0007", "browser"],
    ["no name", undefined, "browser"],
    ["a long name, cut after the clean-up", "\u202E" + "é".repeat(45), "é".repeat(40)],
  ])("shows and keeps the browser's name without %s", async (_caso, nome, atteso) => {
    const a = archivio();
    const sh = guscio(false);
    const mostrati: string[] = [];
    sh.confermaAbbinamento = (browser) => {
      mostrati.push(browser);
      return Promise.resolve(true);
    };
    await rispondiBrowser(sh, { tipo: "abbina", codice: "1234", browser: nome }, ambiente(a));
    expect(mostrati).toEqual([atteso]);
    expect(estensioniAbbinate(a)[0]?.browser).toBe(atteso);
    expect(sh.avvisi).toEqual([["Estensione di {0} collegata.", atteso]]);
  });

  it("refuses a declined code, and a second request while the dialog is open", async () => {
    const a = archivio();
    let conferma: (si: boolean) => void = () => undefined;
    const sh = guscio(false);
    const mostrati: string[] = [];
    sh.confermaAbbinamento = (_b, codice) => {
      mostrati.push(codice);
      return new Promise((r) => (conferma = r));
    };
    const primo = rispondiBrowser(sh, { tipo: "abbina", codice: "1234" }, ambiente(a));
    await Promise.resolve();
    expect(await rispondiBrowser(sh, { tipo: "abbina", codice: "5678" }, ambiente(a))).toEqual({
      errore: "occupato",
    });
    conferma(false);
    expect(await primo).toEqual({ errore: "rifiutato" });
    expect(mostrati).toEqual(["1234"]);
    expect(a.dati).toEqual({});
  });

  it("reads the list leniently and removes the key when it empties", () => {
    for (const grezzo of ["non json", "{}", '[1, null, {"impronta": 3}]']) {
      expect(estensioniAbbinate(archivio({ [CHIAVE_ABBINATI]: grezzo }))).toEqual([]);
    }
    const a = archivio({ [CHIAVE_ABBINATI]: "[]" });
    salvaEstensioniAbbinate(a, []);
    expect(a.dati).toEqual({});
  });
});
