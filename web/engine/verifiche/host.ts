// Matching web pages and phone apps to logins, for the browser bridge and the
// phone's autofill: which logins to offer, their values, and whether typed
// credentials are new, the same or an update. Bodies are read lazily, so only
// logins whose host matches are ever decrypted.

import type { CorpoLogin, Elemento, TestataLogin } from "../formato";
import { nomeLogin, passwordDi, semeDi, utenteDi } from "./password";

/** A login whose body is read on demand (nothing when it cannot be read). */
export interface LoginPigro {
  rec: string;
  testata: TestataLogin;
  corpo: () => CorpoLogin | null | undefined;
}

export interface LoginPerPagina {
  rec: string;
  nome: string;
  utente: string;
  totp: boolean;
}

export interface ValoriPerPagina {
  utente: string;
  password: string;
  seme2fa: Elemento | undefined;
}

export type Confronto =
  | { tipo: "uguale"; rec: string; nome: string }
  | { tipo: "aggiorna"; rec: string; idElemento: string; nome: string }
  | { tipo: "nuovo"; host: string };

export interface VoceAutofill {
  nome: string;
  utente: string;
  password: string;
  host: string;
}

const loopback = new Set(["localhost", "127.0.0.1", "[::1]"]);
const schemiWeb = new Set(["http", "https", "ftp", "ws", "wss"]);

function senzaWww(host: string): string {
  return host.toLowerCase().replace(/^www\./u, "");
}

function comeUrl(testo: string): URL | undefined {
  try {
    return new URL(testo);
  } catch {
    return undefined;
  }
}

/** The host a page's credentials belong to: https, or plain http on the loopback only. */
export function hostPagina(url: string): string | undefined {
  const u = comeUrl(url);
  if (u === undefined) return undefined;
  const ammesso = u.protocol === "https:" || (u.protocol === "http:" && loopback.has(u.hostname));
  if (!ammesso || u.hostname === "") return undefined;
  return senzaWww(u.hostname);
}

interface Accesso {
  host: string;
  /** The scheme of an app's address ("android"), lower-cased; absent for a web address. */
  app?: string;
}

function leggiAccesso(attributo: string): Accesso | undefined {
  const testo = attributo.trim();
  if (testo === "") return undefined;
  const schema = /^([a-z][a-z0-9+.-]*):\/\//iu.exec(testo);
  const nomeSchema = (schema?.[1] ?? "").toLowerCase();
  if (schema !== null && !schemiWeb.has(nomeSchema)) {
    const autorita = /^[^/?#]*/u.exec(testo.slice(schema[0].length))?.[0] ?? "";
    const host = senzaWww(autorita.slice(autorita.lastIndexOf("@") + 1).replace(/:\d*$/u, ""));
    return host === "" ? undefined : { host, app: nomeSchema };
  }
  const u = comeUrl(schema === null ? "https://" + testo : testo);
  if (u === undefined || u.hostname === "") return undefined;
  return { host: senzaWww(u.hostname) };
}

/** The host of a login's access address; for an app scheme ("android://…"), the app's name. */
export function hostAccesso(attributo: string): string | undefined {
  return leggiAccesso(attributo)?.host;
}

/**
 * What a login's access address is matched by: a web address by its host,
 * an app's address by its scheme and name ("android://it.banca.mobile"). An
 * app's package name reads like a host name, and may be one (".mobile" and
 * ".app" are real top-level domains): keyed apart, a web page never gets an
 * app's login, nor the phone's app an unrelated site's.
 */
export function chiaveAccesso(attributo: string): string | undefined {
  const a = leggiAccesso(attributo);
  if (a === undefined) return undefined;
  return a.app === undefined ? a.host : a.app + "://" + a.host;
}

function leggiCorpo(l: LoginPigro): CorpoLogin | undefined {
  try {
    return l.corpo() ?? undefined;
  } catch {
    return undefined;
  }
}

// Each search walks every login of the open Bunch; parsing each access
// address again is most of its cost. Keyed by the address text itself, so an
// edited address is simply a new key; cleared whole when it grows too large.
const chiaviNote = new Map<string, string | undefined>();
const CHIAVI_NOTE_MASSIMO = 100_000;

function chiaveAccessoNota(attributo: string): string | undefined {
  if (chiaviNote.has(attributo)) return chiaviNote.get(attributo);
  const chiave = chiaveAccesso(attributo);
  if (chiaviNote.size >= CHIAVI_NOTE_MASSIMO) chiaviNote.clear();
  chiaviNote.set(attributo, chiave);
  return chiave;
}

/**
 * Whether a login is in use and its access address is matched by `chiave`
 * (a page's host, or an app's key from `chiaveAccesso`); reads no body.
 */
function diHost(l: LoginPigro, chiave: string): boolean {
  return (
    l.testata.obsoleto === undefined && chiaveAccessoNota(l.testata.attr.urlAccesso.v) === chiave
  );
}

/** The logins in use for `host`, each with its body, in the order given. */
function* perHost(login: readonly LoginPigro[], host: string) {
  for (const l of login) {
    if (!diHost(l, host)) continue;
    const corpo = leggiCorpo(l);
    if (corpo !== undefined) yield { l, corpo };
  }
}

/** The logins with a password to offer on a page, by name. */
export function loginPerPagina(login: readonly LoginPigro[], url: string): LoginPerPagina[] {
  const host = hostPagina(url);
  if (host === undefined) return [];
  const uscita: LoginPerPagina[] = [];
  for (const { l, corpo } of perHost(login, host)) {
    if (passwordDi(corpo).length === 0) continue;
    uscita.push({
      rec: l.rec,
      nome: nomeLogin(l.testata),
      utente: utenteDi(l.testata, corpo),
      totp: semeDi(corpo) !== undefined,
    });
  }
  return uscita.sort((a, b) => a.nome.localeCompare(b.nome));
}

/** What to fill in on a page from one of its logins; nothing for a login not offered there. */
export function valoriPerPagina(
  login: readonly LoginPigro[],
  url: string,
  rec: string,
): ValoriPerPagina | undefined {
  // The same rule as the offer, applied to the one login asked for: a fill
  // must not decrypt every login of the page again.
  const host = hostPagina(url);
  const l = login.find((x) => x.rec === rec);
  if (host === undefined || l === undefined || !diHost(l, host)) return undefined;
  const corpo = leggiCorpo(l);
  const password = corpo === undefined ? undefined : passwordDi(corpo)[0];
  if (corpo === undefined || password === undefined) return undefined;
  return { utente: utenteDi(l.testata, corpo), password: password.valore, seme2fa: semeDi(corpo) };
}

/** Typed credentials on a page against its logins. */
export function confrontaCredenziali(
  login: readonly LoginPigro[],
  url: string,
  utente: string,
  password: string,
): Confronto | undefined {
  const host = hostPagina(url);
  return host === undefined ? undefined : confrontaCredenzialiHost(login, host, utente, password);
}

/**
 * Typed credentials against the logins of a host: the same, an update or
 * new. `chiave` says which logins are the host's: a web host's by default;
 * the phone's autofill gives an app's key (`chiaveAccesso` of "android://…")
 * so that only that app's logins are compared.
 */
export function confrontaCredenzialiHost(
  login: readonly LoginPigro[],
  host: string,
  utente: string,
  password: string,
  chiave: string = host,
): Confronto | undefined {
  if (host === "" || password === "") return undefined;
  const digitato = utente.trim().toLowerCase();
  for (const { l, corpo } of perHost(login, chiave)) {
    if (utenteDi(l.testata, corpo).toLowerCase() !== digitato) continue;
    const prima = passwordDi(corpo)[0];
    if (prima === undefined) continue;
    const nome = nomeLogin(l.testata);
    return prima.valore === password
      ? { tipo: "uguale", rec: l.rec, nome }
      : { tipo: "aggiorna", rec: l.rec, idElemento: prima.id, nome };
  }
  return { tipo: "nuovo", host };
}

/** Every login in use with a password, for the phone's autofill. */
export function vociAutofill(login: readonly LoginPigro[]): VoceAutofill[] {
  const uscita: VoceAutofill[] = [];
  for (const l of login) {
    if (l.testata.obsoleto !== undefined) continue;
    const corpo = leggiCorpo(l);
    const password = corpo === undefined ? undefined : passwordDi(corpo)[0];
    if (corpo === undefined || password === undefined) continue;
    uscita.push({
      nome: nomeLogin(l.testata),
      utente: utenteDi(l.testata, corpo),
      password: password.valore,
      host: hostAccesso(l.testata.attr.urlAccesso.v) ?? "",
    });
  }
  return uscita;
}

/** Where the phone asks to fill: its web domain when it has one, else its app package. */
export function destinazioneAutofill(
  dominio: string,
  pacchetto: string,
): { host: string; url: string } | undefined {
  const d = senzaWww(dominio.trim());
  if (/^[a-z0-9.-]+$/u.test(d)) return { host: d, url: "https://" + d };
  const p = pacchetto.trim().toLowerCase();
  if (/^[a-z0-9_]+(?:\.[a-z0-9_]+)+$/u.test(p)) return { host: p, url: "android://" + p };
  return undefined;
}
