// The second way of searching: one condition per attribute, two dates, and
// label/value pairs over a login's elements, each group combined with "all"
// or "at least one". The record, its conditions and the test of an entry
// are pure; the form that fills the record lives in its dialog.

import { chiaviAttributi, type ChiaveAttributo } from "../../engine/formato";
import {
  analizzaRicerca,
  corrisponde,
  espressioneRicerca,
  piegaRicerca,
  type ElementoRicerca,
  type VoceCercabile,
} from "./lingua-ricerca";

export type Modo = "e" | "o";
export type ChiavePerCampo = "codice" | ChiaveAttributo;

export interface CoppiaRicerca {
  etichetta: string;
  valore: string;
}

export interface PerCampo {
  attr: Partial<Record<ChiavePerCampo, string>>;
  creato: string;
  modificato: string;
  coppie: CoppiaRicerca[];
  modoAttr: Modo;
  modo: Modo;
  /** Search obsolete elements too. */
  obsoleti: boolean;
}

export const chiaviPerCampo: readonly ChiavePerCampo[] = ["codice", ...chiaviAttributi];

export function perCampoVuoto(): PerCampo {
  return {
    attr: {},
    creato: "",
    modificato: "",
    coppie: [{ etichetta: "", valore: "" }],
    modoAttr: "e",
    modo: "e",
    obsoleti: false,
  };
}

export type Condizione =
  | { tipo: "nessuna" }
  | { tipo: "vuoto" }
  | { tipo: "pieno" }
  | { tipo: "regex"; re: RegExp }
  | { tipo: "errore"; messaggio: string }
  | { tipo: "uguale"; testo: string }
  | { tipo: "contiene"; testo: string };

/** The condition one field of the form holds. Never throws. */
export function condizione(testo: string): Condizione {
  const t = testo.trim();
  if (t === "") return { tipo: "nessuna" };
  if (t === "=") return { tipo: "vuoto" };
  if (t === "*") return { tipo: "pieno" };
  const m = /^\/([\s\S]+)\/([a-z]*)$/.exec(t);
  if (m) {
    const corpo = m[1] as string;
    const flag = m[2] as string;
    try {
      return { tipo: "regex", re: espressioneRicerca(corpo, flag) };
    } catch (e) {
      const motivo = e instanceof Error ? e.message : String(e);
      return { tipo: "errore", messaggio: `/${corpo}/${flag}: ${motivo}` };
    }
  }
  if (t.startsWith("==")) return { tipo: "uguale", testo: piegaRicerca(t.slice(2).trim()) };
  return { tipo: "contiene", testo: piegaRicerca(t) };
}

export function soddisfa(c: Condizione, valore: string): boolean {
  switch (c.tipo) {
    case "nessuna":
    case "errore":
      return true;
    case "vuoto":
      return valore.trim() === "";
    case "pieno":
      return valore.trim() !== "";
    case "regex":
      return c.re.test(valore);
    case "uguale":
      return piegaRicerca(valore.trim()) === c.testo;
    case "contiene":
      return piegaRicerca(valore).includes(c.testo);
  }
}

const piena = (c: CoppiaRicerca) => c.etichetta.trim() !== "" || c.valore.trim() !== "";

/** How many conditions the record holds: filled fields, each filled date, each filled pair. */
export function condizioniPerCampo(p: PerCampo): number {
  const attr = chiaviPerCampo.filter((k) => (p.attr[k] ?? "").trim() !== "").length;
  const date = [p.creato, p.modificato].filter((d) => d.trim() !== "").length;
  return attr + date + p.coppie.filter(piena).length;
}

/** The filled attribute and date conditions, and the filled pairs. */
export function contaGruppi(p: PerCampo): { attributi: number; coppie: number } {
  return {
    attributi:
      chiaviPerCampo.filter((k) => (p.attr[k] ?? "").trim() !== "").length +
      [p.creato, p.modificato].filter((d) => d.trim() !== "").length,
    coppie: p.coppie.filter(piena).length,
  };
}

/** The messages of the expressions that do not compile, in fields and pair values (dates aside). */
export function erroriPerCampo(p: PerCampo): string[] {
  const testi = [...chiaviPerCampo.map((k) => p.attr[k] ?? ""), ...p.coppie.map((c) => c.valore)];
  return testi.flatMap((t) => {
    const c = condizione(t);
    return c.tipo === "errore" ? [c.messaggio] : [];
  });
}

function condizioneData(v: VoceCercabile, campo: "creato" | "modificato", testo: string): boolean {
  const t = testo.trim();
  const query = /^(>=|<=|>|<|:)/.test(t) ? campo + t : campo + ":" + t;
  return analizzaRicerca(query).every((termine) => corrisponde(v, termine));
}

/** Whether the entry satisfies the per-field search; its element summaries come with it. */
export function corrispondePerCampo(v: VoceCercabile, p: PerCampo): boolean {
  const esiti: boolean[] = [];
  for (const k of chiaviPerCampo) {
    const c = condizione(p.attr[k] ?? "");
    if (c.tipo === "nessuna") continue;
    esiti.push(soddisfa(c, k === "codice" ? v.testata.codice : v.testata.attr[k].v));
  }
  if (p.creato.trim() !== "") esiti.push(condizioneData(v, "creato", p.creato));
  if (p.modificato.trim() !== "") esiti.push(condizioneData(v, "modificato", p.modificato));
  if (esiti.length > 0 && !(p.modoAttr === "e" ? esiti.every(Boolean) : esiti.some(Boolean))) {
    return false;
  }

  const coppie = p.coppie.filter(piena);
  if (coppie.length === 0) return true;
  const tutti: readonly ElementoRicerca[] = v.elementi?.() ?? [];
  const candidati = p.obsoleti ? tutti : tutti.filter((e) => e.vivo);
  const vale = (c: CoppiaRicerca): boolean => {
    const etichetta = piegaRicerca(c.etichetta.trim());
    const cond = condizione(c.valore);
    return candidati.some(
      (e) =>
        (etichetta === "" || etichetta === piegaRicerca(e.etichetta)) && soddisfa(cond, e.valore),
    );
  };
  return p.modo === "e" ? coppie.every(vale) : coppie.some(vale);
}
