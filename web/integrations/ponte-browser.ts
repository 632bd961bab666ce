// The browser extension's requests, as the page answers them: pairing with a
// four-digit code the user confirms, the token check, and the logins of the
// page the extension shows, only while a Bunch is open. Requests arrive as the
// host event "browser-richiesta" and go back with `browser_risposta`. The
// handler itself is a function of its surroundings (the shell, storage, the
// clock, randomness), so tests give their own.

import { aBase64url } from "../engine/cripto";
import { ascolta, inApp, inAppAndroid, invoca, type FermaAscolto } from "../engine/luoghi";
import {
  codiceTotp,
  confrontaCredenziali,
  hostPagina,
  loginPerPagina,
  semeTotp,
  sha256Hex,
  valoriPerPagina,
  type Confronto,
  type LoginPigro,
} from "../engine/verifiche";

export const CHIAVE_ABBINATI = "morvel.browser.abbinati";

/** A paired extension: only the SHA-256 of its token is kept, never the token. */
export interface EstensioneAbbinata {
  id: string;
  browser: string;
  impronta: string;
  creato: string;
}

/** The storage the pairing list lives in (the page's local storage). */
export interface ArchivioPonte {
  getItem(chiave: string): string | null;
  setItem(chiave: string, valore: string): void;
  removeItem(chiave: string): void;
}

/** What the handler needs of the app shell. */
export interface GuscioPonte {
  /** The open Bunch's label and its logins, or null when none is open. */
  bunchAperto(): {
    etichetta: string;
    login(): readonly LoginPigro[];
    /**
     * The logins whose access address has this host, in the order of
     * `login()`: every login a page of that host can be offered or matched
     * against, and no walk over the others. Without it, `login()` is used.
     */
    loginDiHost?(host: string): readonly LoginPigro[];
  } | null;
  /** Brings the window forward and asks the user to confirm the code; true for "Collega". */
  confermaAbbinamento(browser: string, codice: string): Promise<boolean>;
  /** Shows a notice; the shell translates `testo` and fills `{0}` with `valore`. */
  avviso(testo: string, valore: string): void;
  /**
   * Saves typed credentials into the open Bunch after the comparison found
   * them new or changed; null until the shell offers that save.
   */
  salvaCredenziali:
    | ((
        url: string,
        utente: string,
        password: string,
        confronto: Exclude<Confronto, { tipo: "uguale" }>,
        origine: "browser",
      ) => Promise<Record<string, unknown>>)
    | null;
}

/** Storage, randomness and the clock (tests give their own). */
export interface AmbientePonte {
  archivio: ArchivioPonte | null;
  casuali(n: number): Uint8Array;
  ora(): number;
}

export type RispostaPonte = Record<string, unknown>;

const LUNGHEZZA_MINIMA_GETTONE = 20;
const UTENTE_MASSIMO = 300;
const PASSWORD_MASSIMA = 1000;
const NOME_BROWSER_MASSIMO = 40;

let dialogoAperto = false;

function errore(codice: string): RispostaPonte {
  return { errore: codice };
}

function testo(valore: unknown): string {
  return typeof valore === "string" ? valore : "";
}

// Controls, invisible format characters (the bidi overrides and isolates
// among them), line and paragraph separators and lone surrogates: none of
// them belongs in a name, and a bidi override would turn the dialog's title
// around.
const INVISIBILI = /[\p{Cc}\p{Cf}\p{Zl}\p{Zp}\p{Cs}]/gu;

/**
 * A name a client supplies, as it may be shown: invisible and control
 * characters removed, spaces collapsed, cut to `massimo` characters; empty
 * when nothing visible is left.
 */
export function nomeMostrabile(valore: string, massimo = NOME_BROWSER_MASSIMO): string {
  // Line breaks and tabs part words: spaces first, then the invisibles go.
  return [...valore.replace(/\s+/gu, " ").replace(INVISIBILI, "").trim()]
    .slice(0, massimo)
    .join("")
    .trim();
}

/** The pairing list: empty when absent, unreadable or not a list; entries without a text `impronta` dropped. */
export function estensioniAbbinate(archivio: ArchivioPonte | null): EstensioneAbbinata[] {
  let grezzo: unknown;
  try {
    grezzo = JSON.parse(archivio?.getItem(CHIAVE_ABBINATI) ?? "null");
  } catch {
    return [];
  }
  if (!Array.isArray(grezzo)) return [];
  return grezzo.filter(
    (x): x is EstensioneAbbinata =>
      typeof x === "object" &&
      x !== null &&
      typeof (x as { impronta?: unknown }).impronta === "string",
  );
}

/** Writes the pairing list; an empty list removes the key. Storage failures are ignored. */
export function salvaEstensioniAbbinate(
  archivio: ArchivioPonte | null,
  lista: readonly EstensioneAbbinata[],
): void {
  try {
    if (lista.length === 0) archivio?.removeItem(CHIAVE_ABBINATI);
    else archivio?.setItem(CHIAVE_ABBINATI, JSON.stringify(lista));
  } catch {
    // A full or refused storage leaves the list as it was.
  }
}

/** Whether the request's `gettone` is the token of a paired extension. */
export async function gettoneValido(
  msg: Record<string, unknown>,
  archivio: ArchivioPonte | null,
): Promise<boolean> {
  const gettone = msg["gettone"];
  if (typeof gettone !== "string" || gettone.length < LUNGHEZZA_MINIMA_GETTONE) return false;
  const impronta = await sha256Hex(gettone);
  return estensioniAbbinate(archivio).some((e) => e.impronta === impronta);
}

async function abbina(
  guscio: GuscioPonte,
  msg: Record<string, unknown>,
  amb: AmbientePonte,
): Promise<RispostaPonte> {
  const codice = testo(msg["codice"]).replace(/\D/gu, "").slice(0, 4);
  const browser = nomeMostrabile(testo(msg["browser"])) || "browser";
  if (codice.length !== 4) return errore("codice");
  if (dialogoAperto) return errore("occupato");
  dialogoAperto = true;
  try {
    if (!(await guscio.confermaAbbinamento(browser, codice))) return errore("rifiutato");
    const gettone = aBase64url(amb.casuali(32));
    const voce: EstensioneAbbinata = {
      id: aBase64url(amb.casuali(6)),
      browser,
      impronta: await sha256Hex(gettone),
      creato: new Date(amb.ora()).toISOString(),
    };
    salvaEstensioniAbbinate(amb.archivio, [...estensioniAbbinate(amb.archivio), voce]);
    guscio.avviso("Estensione di {0} collegata.", browser);
    return { gettone };
  } finally {
    dialogoAperto = false;
  }
}

async function valori(
  login: readonly LoginPigro[],
  url: string,
  rec: string,
  amb: AmbientePonte,
): Promise<RispostaPonte> {
  const v = valoriPerPagina(login, url, rec);
  if (v === undefined) return errore("non-proposto");
  const risposta: RispostaPonte = { utente: v.utente, password: v.password };
  const seme =
    v.seme2fa === undefined ? undefined : semeTotp(v.seme2fa.etichetta, v.seme2fa.valore);
  if (seme !== undefined) {
    risposta["codice2fa"] = (await codiceTotp(seme, amb.ora())).codice;
    seme.segreto.fill(0);
  }
  return risposta;
}

async function salva(
  guscio: GuscioPonte,
  login: readonly LoginPigro[],
  msg: Record<string, unknown>,
  url: string,
): Promise<RispostaPonte> {
  const utente = testo(msg["utente"]).trim().slice(0, UTENTE_MASSIMO);
  const password = testo(msg["password"]);
  if (password.length === 0 || password.length > PASSWORD_MASSIMA) return errore("valori");
  const confronto = confrontaCredenziali(login, url, utente, password);
  if (confronto === undefined) return errore("pagina");
  if (confronto.tipo === "uguale") return { esito: "uguale", nome: confronto.nome };
  if (guscio.salvaCredenziali === null) return errore("Salvataggio dal browser non disponibile.");
  return guscio.salvaCredenziali(url, utente, password, confronto, "browser");
}

/** The answer to one request of the extension. */
export async function rispondiBrowser(
  guscio: GuscioPonte,
  msg: Record<string, unknown>,
  amb: AmbientePonte,
): Promise<RispostaPonte> {
  const tipo = msg["tipo"];
  if (tipo === "stato") {
    const aperto = guscio.bunchAperto();
    return {
      abbinato: await gettoneValido(msg, amb.archivio),
      aperto: aperto !== null,
      bunch: aperto?.etichetta ?? "",
    };
  }
  if (tipo === "abbina") return abbina(guscio, msg, amb);
  if (!(await gettoneValido(msg, amb.archivio))) return errore("non-abbinato");
  const aperto = guscio.bunchAperto();
  if (aperto === null) return errore("bloccato");
  const url = testo(msg["url"]);
  // The page rules look only at the page host's logins: the same answers
  // from that host's group as from the whole list.
  const host = hostPagina(url);
  const login =
    host !== undefined && aperto.loginDiHost !== undefined
      ? aperto.loginDiHost(host)
      : aperto.login();
  switch (tipo) {
    case "cerca":
      return { voci: loginPerPagina(login, url) };
    case "valori":
      return valori(login, url, testo(msg["rec"]), amb);
    case "verifica": {
      const confronto = confrontaCredenziali(
        login,
        url,
        testo(msg["utente"]).trim(),
        testo(msg["password"]),
      );
      if (confronto === undefined) return errore("pagina");
      return confronto.tipo === "nuovo"
        ? { tipo: "nuovo", nome: confronto.host }
        : { tipo: confronto.tipo, nome: confronto.nome };
    }
    case "salva":
      return salva(guscio, login, msg, url);
    default:
      return errore("tipo");
  }
}

function archivioDellaPagina(): ArchivioPonte | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

/** The page's own surroundings. */
export function ambientePonteDellaPagina(): AmbientePonte {
  return {
    archivio: archivioDellaPagina(),
    casuali: (n) => crypto.getRandomValues(new Uint8Array(n)),
    ora: () => Date.now(),
  };
}

/** Answers the extension's requests; only inside the desktop application. */
export function ascoltaBrowser(guscio: GuscioPonte): FermaAscolto | null {
  if (!inApp() || inAppAndroid()) return null;
  const ferma = ascolta("browser-richiesta", (dati) => {
    const evento = (typeof dati === "object" && dati !== null ? dati : {}) as {
      id?: unknown;
      msg?: unknown;
    };
    const msg =
      typeof evento.msg === "object" && evento.msg !== null && !Array.isArray(evento.msg)
        ? (evento.msg as Record<string, unknown>)
        : {};
    void rispondiBrowser(guscio, msg, ambientePonteDellaPagina())
      .catch((e: unknown) => errore(e instanceof Error ? e.message : String(e)))
      .then((risposta) => invoca("browser_risposta", { id: evento.id, risposta }))
      .catch(() => {
        // The transport times the request out.
      });
  });
  // The host holds the requests that came while this page booted (or was
  // loaded afresh) until it hears that the page listens.
  void invoca("browser_in_ascolto").catch(() => undefined);
  return ferma;
}
