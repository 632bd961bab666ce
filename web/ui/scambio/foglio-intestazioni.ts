// The import sheet's columns: the twelve fixed ones with their headers in
// both languages, how a header text finds its field, and how an element
// column's header gives its label and whether it is secret.

import { normalizzaEtichetta, type ChiaveAttributo } from "../../engine/formato";
import { sembraSegreta } from "../login";
import { campiImportazione } from "./lettura";

export type CampoFoglio = "codice" | ChiaveAttributo;

/** Field, Italian header, English header, width in the downloaded sheet. */
export const colonneFisse: ReadonlyArray<readonly [CampoFoglio, string, string, number]> = [
  ["codice", "codice", "code", 14],
  ["descrizione", "descrizione", "description", 36],
  ["organizzazione", "organizzazione", "organisation", 20],
  ["utente", "utente (persona)", "user (person)", 20],
  ["entita", "entità soggetto", "subject entity", 20],
  ["tipo", "tipo istanza", "instance type", 20],
  ["urlAccesso", "url di accesso", "access url", 30],
  ["urlDocumentazione", "url documentazione", "documentation url", 30],
  ["secondoLivello", "secondo livello di sicurezza", "second security level", 20],
  ["istruzioni", "istruzioni di apertura", "opening instructions", 36],
  ["paroleChiave", "parole chiave", "keywords", 20],
  ["note", "note", "notes", 44],
];

/** The element columns of the downloaded sheet, the same in both languages. */
export const colonneElementi: readonly string[] = [
  "username",
  "password",
  "other 1",
  "other 2",
  "other 3",
];

/** A header as compared: NFC, trimmed, lower case, single spaces. */
export function chiaveIntestazione(testo: string): string {
  return testo.normalize("NFC").trim().toLowerCase().replace(/\s+/gu, " ");
}

function costruisciMappa(): ReadonlyMap<string, CampoFoglio> {
  const m = new Map<string, CampoFoglio>();
  for (const [campo, it, en] of colonneFisse) {
    m.set(chiaveIntestazione(it), campo);
    m.set(chiaveIntestazione(en), campo);
  }
  for (const [nome, campo] of campiImportazione) {
    m.set(chiaveIntestazione(nome), campo);
    m.set(chiaveIntestazione(nome.replace(/_/g, " ")), campo);
  }
  for (const k of ["code", "codice", "id", "codice login"]) m.set(k, "codice");
  const seManca: Array<[string, CampoFoglio]> = [
    ["entita soggetto", "entita"],
    ["entità", "entita"],
    ["entita", "entita"],
    ["utente", "utente"],
    ["organization", "organizzazione"],
    ["url", "urlAccesso"],
    ["documentation", "urlDocumentazione"],
    ["two factor", "secondoLivello"],
    ["2fa", "secondoLivello"],
    ["keywords", "paroleChiave"],
    ["parole", "paroleChiave"],
    ["note", "note"],
    ["notes", "note"],
    ["remarks", "note"],
    ["type", "tipo"],
    ["tipo", "tipo"],
  ];
  for (const [k, campo] of seManca) if (!m.has(k)) m.set(k, campo);
  return m;
}

/** Header key → fixed field; a header not here makes an element column. */
export const mappaIntestazioni: ReadonlyMap<string, CampoFoglio> = costruisciMappa();

const MARCA = /\(\s*(segreto|secret|nascosto|hidden|visibile|visible|in chiaro|clear)\s*\)$/iu;
const MARCHE_SEGRETE = new Set(["segreto", "secret", "nascosto", "hidden"]);

const etichetteVisibili: ReadonlySet<string> = new Set([
  "user",
  "username",
  "utente",
  "nome utente",
  "login",
  "account",
  "email",
  "e-mail",
  "email di apertura",
  "mail",
  "nome",
  "name",
  "url",
  "sito",
  "site",
  "indirizzo ip",
  "ip",
  "host",
  "hostname",
  "server",
  "porta",
  "port",
  "telefono",
  "phone",
  "iban",
  "bic",
  "swift",
  "scadenza",
  "titolare",
  "intestatario",
  "numero cliente",
  "customer number",
]);

function chiaramenteVisibile(etichetta: string): boolean {
  return etichetteVisibili.has(etichetta) || /^expir/u.test(etichetta);
}

/**
 * An element column's label and whether it is secret: a marker in
 * parentheses decides; without one, only a label that is clearly not a
 * secret (a user name, an address) is shown.
 */
export function classificaElemento(intestazione: string): { etichetta: string; segreto: boolean } {
  const m = MARCA.exec(intestazione.trim());
  if (m) {
    return {
      etichetta: normalizzaEtichetta(intestazione.trim().slice(0, m.index)),
      segreto: MARCHE_SEGRETE.has(m[1]!.toLowerCase()),
    };
  }
  const etichetta = normalizzaEtichetta(intestazione);
  return { etichetta, segreto: sembraSegreta(etichetta) || !chiaramenteVisibile(etichetta) };
}
