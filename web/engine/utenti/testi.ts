// The texts that the signatures of users cover, and the map keys of the
// entries. Every text is the compact JSON of an array that begins with its
// own label and the Bunch id, so a signature made for one kind of entry or
// for one Bunch is never taken for another.

import { etichette, formati } from "../base";
import { jsonCompatto } from "../cripto";

/** The members of a request that its signature covers. */
export interface DatiRichiesta {
  nome: string;
  sale: string;
  ops: number;
  mem: number;
  pubBox: string;
  pubFirma: string;
}

export function testoRichiesta(r: DatiRichiesta): string {
  return jsonCompatto([formati.richiesta, r.nome, r.sale, r.ops, r.mem, r.pubBox, r.pubFirma]);
}

/** The founder entry's text; its time is not signed. */
export function testoVoceFondatore(
  idBunch: string,
  v: { id?: string; nome?: string; fondatore: boolean; pubFirma?: string; pubBox?: string },
): string {
  return jsonCompatto([
    etichette.voceFondatore,
    idBunch,
    v.id ?? "",
    v.nome ?? "",
    v.fondatore,
    v.pubFirma ?? "",
    v.pubBox ?? "",
  ]);
}

export interface DatiVoceUtente extends DatiRichiesta {
  t: string;
  id: string;
  firmaRichiesta: string;
  invita: boolean;
  amministra: boolean;
  da: string;
  chiaveDa: string;
}

export function testoVoceUtente(idBunch: string, v: DatiVoceUtente): string {
  return jsonCompatto([
    etichette.voceUtente,
    idBunch,
    v.t,
    v.id,
    v.nome,
    v.pubFirma,
    v.pubBox,
    v.sale,
    v.ops,
    v.mem,
    v.firmaRichiesta,
    v.invita,
    v.amministra,
    v.da,
    v.chiaveDa,
  ]);
}

export interface DatiRevoca {
  t: string;
  id: string;
  epoca: number;
  segmenti: readonly unknown[];
  voci: readonly unknown[];
  da: string;
  chiaveDa: string;
}

export function testoRevoca(idBunch: string, v: DatiRevoca): string {
  return jsonCompatto([
    etichette.voceRevoca,
    idBunch,
    v.t,
    v.id,
    v.epoca,
    v.segmenti,
    v.voci,
    v.da,
    v.chiaveDa,
  ]);
}

export interface DatiUscita {
  t: string;
  id: string;
  chiave: string;
  segmenti: readonly unknown[];
}

export function testoUscita(idBunch: string, v: DatiUscita): string {
  return jsonCompatto([etichette.voceUscita, idBunch, v.t, v.id, v.chiave, v.segmenti]);
}

export interface DatiPrima {
  t: string;
  chiave: string;
  segmenti: readonly unknown[];
}

export function testoPrima(idBunch: string, v: DatiPrima): string {
  return jsonCompatto([etichette.vocePrima, idBunch, v.t, v.chiave, v.segmenti]);
}

// The map keys. An entry found under any other key is ignored: a key is
// what lets two writers add entries without overwriting each other, so an
// entry under a key its members do not give could shadow a genuine one.

export function chiaveVoceFondatore(pubFirma: string): string {
  return "u:fondatore:" + pubFirma.slice(0, 16);
}

export function chiaveVoceUtente(id: string, t: string): string {
  return "u:" + id + ":" + t;
}

export function chiaveRevoca(id: string, t: string): string {
  return "r:" + id + ":" + t;
}

export function chiaveUscita(id: string, t: string): string {
  return "x:" + id + ":" + t;
}

export function chiavePrima(t: string): string {
  return "p:prima:" + t;
}

const FORMA_TEMPO = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/;

/** Whether a text is a time exactly as `toISOString` writes it (24 characters). */
export function tempoValido(t: unknown): t is string {
  if (typeof t !== "string" || !FORMA_TEMPO.test(t)) return false;
  const d = new Date(t);
  return !Number.isNaN(d.getTime()) && d.toISOString() === t;
}

/** The time of writing of a new entry. */
export function adesso(ora: Date = new Date()): string {
  return ora.toISOString();
}
