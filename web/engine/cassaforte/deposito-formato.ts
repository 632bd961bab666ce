// The deposit as data: the sealed content, its entries, the deposit file's
// name and the drop-box code. Pure functions; a malformed deposit or code
// gets a plain sentence and nothing else happens.

import { ErroreCassaforte, formati } from "../base";
import { daBase64url } from "../cripto";
import { chiaviAttributi, type ChiaveAttributo, type ElementoImportato } from "../formato";

/** A deposit file larger than this is not opened. */
export const MASSIMO_BYTE_DEPOSITO = 16 * 1024 * 1024;
/** A deposit with more entries than this is not applied. */
export const MASSIMO_VOCI_DEPOSITO = 10_000;
/** Deposits applied by one opening; the rest wait for the next. */
export const MASSIMO_DEPOSITI_PER_APERTURA = 100;

export const TESTO_TROPPO_GRANDE = "Deposito troppo grande: non aperto.";
export const TESTO_TROPPO_GRANDE_DA_SCRIVERE =
  "Deposito troppo grande (al massimo 10.000 login e 16 MiB): dividilo in più depositi.";

export type Se = "crea" | "aggiungi" | "crea-o-aggiungi";

/** One entry of a deposit or of an import. */
export interface VoceDeposito {
  codice: string;
  se: Se;
  attr: Partial<Record<ChiaveAttributo, string>>;
  elementi: ElementoImportato[];
  provvisorio?: true;
  creato?: string;
  modificato?: string;
  obsoleto?: true | string;
}

export interface Deposito {
  formato: string;
  cassaforte: string;
  da: string;
  creato: string;
  login: VoceDeposito[];
}

/** The outcome of one deposit or import. */
export interface Esito {
  nome: string;
  da: string;
  creato: string;
  creati: string[];
  aggiornati: string[];
  rifiutati: { codice: string; motivo: string }[];
  errore?: string;
}

const formaNomeDeposito = /^[0-9a-z]{9}_[0-9a-f]{32}\.kzd$/;

export function eNomeDeposito(nome: string): boolean {
  return formaNomeDeposito.test(nome);
}

/** The content hash a deposit name carries. */
export function improntaDelNome(nome: string): string {
  return nome.slice(10, 42);
}

export function nomeDeposito(ms: number, impronta: string): string {
  return ms.toString(36).padStart(9, "0") + "_" + impronta + ".kzd";
}

/** Not empty, not a boolean, and a parsable date. */
export function tempoValido(v: unknown): v is string {
  if (typeof v !== "string" || v === "") return false;
  return !Number.isNaN(new Date(v).getTime());
}

function oggetto(v: unknown): Record<string, unknown> | null {
  return typeof v === "object" && v !== null && !Array.isArray(v)
    ? (v as Record<string, unknown>)
    : null;
}

function normalizzaElemento(grezzo: unknown): ElementoImportato | null {
  const e = oggetto(grezzo);
  if (e === null) return null;
  const el: ElementoImportato & { modo: string } = {
    etichetta: typeof e.etichetta === "string" ? e.etichetta : "",
    valore: typeof e.valore === "string" ? e.valore : "",
    modo: e.modo === "mnemonico" ? "mnemonico" : "chiaro",
  };
  if (typeof e.segreto === "boolean") el.segreto = e.segreto;
  if (typeof e.nota === "string" && e.nota !== "") el.nota = e.nota;
  if (tempoValido(e.obsoletoDal)) el.obsoletoDal = e.obsoletoDal;
  if (tempoValido(e.inserito)) el.inserito = e.inserito;
  return el;
}

/** One entry as the Data model has it; `i` counts from 1 in messages. */
export function normalizzaVoce(grezza: unknown, i: number): VoceDeposito {
  const v = oggetto(grezza) ?? {};
  const se: Se = v.se === "crea" || v.se === "aggiungi" ? v.se : "crea-o-aggiungi";
  const c = v.codice;
  if (c !== undefined && c !== null && typeof c !== "string" && typeof c !== "number")
    throw new ErroreCassaforte("Voce " + i + ": codice non valido.");
  const codice = c === undefined || c === null ? "" : String(c);
  if (codice.trim() === "" && se === "aggiungi")
    throw new ErroreCassaforte(
      "Voce " + i + ": per aggiungere elementi serve il codice del login.",
    );
  const attr: Partial<Record<ChiaveAttributo, string>> = {};
  const attrGrezzi = oggetto(v.attr);
  if (attrGrezzi !== null) {
    for (const k of chiaviAttributi) {
      if (Object.hasOwn(attrGrezzi, k) && typeof attrGrezzi[k] === "string")
        attr[k] = attrGrezzi[k];
    }
  }
  const elementi = (Array.isArray(v.elementi) ? v.elementi : [])
    .map(normalizzaElemento)
    .filter((e): e is ElementoImportato => e !== null);
  const voce: VoceDeposito = { codice, se, attr, elementi };
  if (codice.trim() === "" || v.provvisorio === true) voce.provvisorio = true;
  if (tempoValido(v.creato)) voce.creato = v.creato;
  if (tempoValido(v.modificato)) voce.modificato = v.modificato;
  if (v.obsoleto === true || tempoValido(v.obsoleto)) voce.obsoleto = v.obsoleto;
  return voce;
}

/**
 * Whether a received deposit lists more entries than one deposit may: the
 * cap is the deposit's own (a stranger can write into the place), never the
 * import's, which shares the normalisation below.
 */
export function troppeVoci(grezzo: unknown): boolean {
  const d = oggetto(grezzo);
  return d !== null && Array.isArray(d.login) && d.login.length > MASSIMO_VOCI_DEPOSITO;
}

/** The deposit as the Data model has it; `adesso` stands in for a missing or invalid time. */
export function normalizzaDeposito(grezzo: unknown, idBunch: string, adesso: string): Deposito {
  const d = oggetto(grezzo);
  if (d === null || d.formato !== formati.deposito)
    throw new ErroreCassaforte("Non è un deposito morvel.");
  if (d.cassaforte !== idBunch) throw new ErroreCassaforte("Il deposito è per un altro Bunch.");
  if (!Array.isArray(d.login)) throw new ErroreCassaforte("Deposito senza login.");
  const login = d.login.map((v, i) => normalizzaVoce(v, i + 1));
  const da = typeof d.da === "string" ? d.da.trim() : "";
  return {
    formato: formati.deposito,
    cassaforte: idBunch,
    da: da === "" ? "sconosciuto" : da,
    creato: tempoValido(d.creato) ? d.creato : adesso,
    login,
  };
}

const formaBuca = /^([A-Za-z0-9_-]{22}):([A-Za-z0-9_-]{43})$/;

/** The Bunch id and public key of a drop-box code, or null when it is not one. */
export function leggiCodiceBuca(testo: string): { idBunch: string; pubblica: Uint8Array } | null {
  const t = typeof testo === "string" ? testo.trim() : "";
  if (!t.startsWith(formati.buca)) return null;
  const m = formaBuca.exec(t.slice(formati.buca.length));
  if (!m) return null;
  try {
    const pubblica = daBase64url(m[2]!);
    return pubblica.length === 32 ? { idBunch: m[1]!, pubblica } : null;
  } catch {
    return null;
  }
}
