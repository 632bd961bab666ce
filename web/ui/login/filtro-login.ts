// What the list and the table of logins share: the page's search state,
// the filtering of the open Bunch's entries, the presentation of the
// attributes and two small rules for values shown as links and dates.
//
// The search language plugs into `corrisponde`: until it exists every
// entry satisfies the query, and only the rules on deleted and obsolete
// logins decide what shows.

import type { ChiaveAttributo } from "../../engine/formato";
import type { VoceLogin } from "../guscio";

export type VistaElenco = "elenco" | "tabella";

export const CHIAVE_VISTA = "morvel.vista-login";
export const CHIAVE_TABELLA = "morvel.tabella.login";

export interface StatoRicerca {
  ricerca: string;
  vista: VistaElenco;
  perCampo: unknown;
  ancheObsoleti: boolean;
}

function archivio(): Storage | undefined {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
}

/** The stored view: only the text "tabella" selects the table. */
export function leggiVista(a: Pick<Storage, "getItem"> | undefined = archivio()): VistaElenco {
  try {
    return a?.getItem(CHIAVE_VISTA) === "tabella" ? "tabella" : "elenco";
  } catch {
    return "elenco";
  }
}

export function salvaVista(v: VistaElenco, a: Pick<Storage, "setItem"> | undefined = archivio()) {
  try {
    a?.setItem(CHIAVE_VISTA, v);
  } catch {
    // A storage that refuses only loses the choice for the next start.
  }
}

/** One record for the whole page: it outlives routes and Bunches. */
export const statoRicerca: StatoRicerca = {
  ricerca: "",
  vista: leggiVista(),
  perCampo: null,
  ancheObsoleti: false,
};

export function ricercaAttiva(s: StatoRicerca): boolean {
  return s.ricerca.trim() !== "" || s.perCampo !== null;
}

/** "stato:obsoleto" as a whole word: its aliases do not count. */
export function chiedeObsoleti(ricerca: string): boolean {
  return /(^|\s)stato:obsoleto(\s|$)/.test(ricerca);
}

export interface EsitoFiltro {
  voci: VoceLogin[];
  termini: string[];
  base: number;
  dove: Map<string, string[]>;
}

/** Whether an entry satisfies the query; the search language takes this over. */
export type Corrisponde = (v: VoceLogin, ricerca: string) => boolean;

const tutteCorrispondono: Corrisponde = () => true;

/** The entries that pass, the terms to highlight and the number of live logins. */
export function filtraVoci(
  voci: readonly VoceLogin[],
  s: StatoRicerca,
  corrisponde: Corrisponde = tutteCorrispondono,
): EsitoFiltro {
  // Deleted logins reach the query only through a "stato" term.
  const conStato = /(^|\s)-?(stato|s):/i.test(s.ricerca);
  const obsoleti = s.ancheObsoleti || chiedeObsoleti(s.ricerca);
  const passano = voci.filter(
    (v) =>
      (!v.eliminato || conStato) &&
      (obsoleti || v.testata.obsoleto === undefined) &&
      corrisponde(v, s.ricerca),
  );
  return {
    voci: passano,
    termini: [],
    base: voci.filter((v) => !v.eliminato).length,
    dove: new Map(),
  };
}

/** Live logins that are obsolete. */
export function contaObsoleti(voci: readonly VoceLogin[]): number {
  return voci.filter((v) => !v.eliminato && v.testata.obsoleto !== undefined).length;
}

/** A login's title: its description, or its code when that is empty. */
export function titoloLogin(v: VoceLogin): string {
  return v.testata.attr.descrizione.v || v.testata.codice;
}

export interface PresentazioneAttributo {
  titolo: string;
  icona: string;
  campo: string;
}

export const attributi: Readonly<Record<ChiaveAttributo, PresentazioneAttributo>> = Object.freeze({
  descrizione: { titolo: "descrizione", icona: "label", campo: "descrizione" },
  organizzazione: { titolo: "organizzazione", icona: "apartment", campo: "org" },
  utente: { titolo: "utente (persona)", icona: "person", campo: "utente" },
  entita: { titolo: "entità soggetto", icona: "account_tree", campo: "entita" },
  tipo: { titolo: "tipo istanza", icona: "inventory_2", campo: "tipo" },
  urlAccesso: { titolo: "url di accesso", icona: "public", campo: "url" },
  urlDocumentazione: { titolo: "url documentazione", icona: "help", campo: "doc" },
  secondoLivello: { titolo: "secondo livello di sicurezza", icona: "shield", campo: "livello" },
  istruzioni: { titolo: "istruzioni di apertura", icona: "info", campo: "istruzioni" },
  paroleChiave: { titolo: "parole chiave", icona: "search", campo: "parole" },
  note: { titolo: "note", icona: "notes", campo: "note" },
});

const SCHEMI_SICURI = new Set(["http", "https", "ftp", "sftp", "ssh"]);

/**
 * The target of a value shown as a link: a scheme from the safe set as it
 * is, any other scheme (javascript:, data:, file:…) becomes "#", and a
 * value without a scheme is taken as https.
 */
export function linkSicuro(valore: string): string {
  const m = /^([a-z][a-z0-9+.-]*):/i.exec(valore);
  if (m) return SCHEMI_SICURI.has(m[1]!.toLowerCase()) ? valore : "#";
  return "https://" + valore;
}
