// The signed entries of the user map: building them, and reading a stored
// value back into a checked candidate. A value that fails any check is
// simply not a candidate: it stays in the pool and may count later (once
// the entry of its signer arrives), but it never makes the reading fail.

import { misure } from "../base";
import {
  aBase64url,
  codificaUtf8,
  firmaStaccata,
  verificaFirma,
  type CoppiaChiavi,
} from "../cripto";
import { leggiNomeSegmento, msDaHlc } from "../formato";
import { ID_FONDATORE, idUtenteDa, improntaVoce } from "./impronte";
import { byteEsatti, proprio, richiestaValida, type Richiesta } from "./richiesta";
import {
  chiavePrima,
  chiaveRevoca,
  chiaveUscita,
  chiaveVoceFondatore,
  chiaveVoceUtente,
  tempoValido,
  testoPrima,
  testoRevoca,
  testoUscita,
  testoVoceFondatore,
  testoVoceUtente,
  type DatiPrima,
  type DatiRevoca,
  type DatiUscita,
  type DatiVoceUtente,
} from "./testi";

/** One segment that brought an entry. */
export interface Origine {
  /** The segment's name inside `seg/`. */
  segmento: string;
  /** Base64url of the segment's signing key; absent for an unsigned segment. */
  chiave?: string;
  /** The epochs of the trusted keys equal to the key that decrypted the segment. */
  epoche: readonly number[];
}

/** One distinct entry of the pool: its map key, its value and where it came from. */
export interface VocePool {
  chiave: string;
  valore: unknown;
  origini: Origine[];
}

export interface ValoreFondatore {
  t: string;
  id: string;
  nome: string;
  fondatore: true;
  pubFirma: string;
  pubBox: string;
  firmaVoce: string;
}

export interface ValoreUtente extends DatiVoceUtente {
  tipo: "utente";
  controfirma: string;
}

export interface ValoreRevoca extends DatiRevoca {
  tipo: "revoca";
  firma: string;
}

export interface ValoreUscita extends DatiUscita {
  tipo: "uscita";
  firma: string;
}

export interface ValorePrima extends DatiPrima {
  tipo: "prima";
  firma: string;
}

/** A signing pair: the public key and the 64-byte secret key. */
export type ChiaviFirma = CoppiaChiavi;

function firma(privata: Uint8Array, testo: string): string {
  return aBase64url(firmaStaccata(privata, codificaUtf8(testo)));
}

function pubblica(coppia: ChiaviFirma): string {
  return aBase64url(coppia.pubblica);
}

// ---- Building ----------------------------------------------------------

export function creaVoceFondatore(
  idBunch: string,
  t: string,
  nome: string,
  firmaFondatore: ChiaviFirma,
  pubBox: string,
): { chiave: string; valore: ValoreFondatore } {
  const pubFirma = pubblica(firmaFondatore);
  const base = { id: ID_FONDATORE, nome, fondatore: true as const, pubFirma, pubBox };
  const valore: ValoreFondatore = {
    t,
    ...base,
    firmaVoce: firma(firmaFondatore.privata, testoVoceFondatore(idBunch, base)),
  };
  return { chiave: chiaveVoceFondatore(pubFirma), valore };
}

/** A user entry for a request, with its permissions, countersigned by `da`. */
export function creaVoceUtente(
  idBunch: string,
  t: string,
  richiesta: Richiesta,
  permessi: { invita: boolean; amministra: boolean },
  da: string,
  firmaDa: ChiaviFirma,
): { chiave: string; valore: ValoreUtente } {
  const dati: DatiVoceUtente = {
    t,
    id: idUtenteDa(richiesta.pubFirma),
    nome: richiesta.nome,
    pubFirma: richiesta.pubFirma,
    pubBox: richiesta.pubBox,
    sale: richiesta.sale,
    ops: richiesta.ops,
    mem: richiesta.mem,
    firmaRichiesta: richiesta.firma,
    invita: permessi.invita === true,
    amministra: permessi.amministra === true,
    da,
    chiaveDa: pubblica(firmaDa),
  };
  // Members in the order of the stored form: `tipo` after `t`.
  const valore: ValoreUtente = {
    t: dati.t,
    tipo: "utente",
    id: dati.id,
    nome: dati.nome,
    pubFirma: dati.pubFirma,
    pubBox: dati.pubBox,
    sale: dati.sale,
    ops: dati.ops,
    mem: dati.mem,
    firmaRichiesta: dati.firmaRichiesta,
    invita: dati.invita,
    amministra: dati.amministra,
    da: dati.da,
    chiaveDa: dati.chiaveDa,
    controfirma: firma(firmaDa.privata, testoVoceUtente(idBunch, dati)),
  };
  return { chiave: chiaveVoceUtente(dati.id, t), valore };
}

export function creaRevoca(
  idBunch: string,
  dati: Omit<DatiRevoca, "chiaveDa">,
  firmaDa: ChiaviFirma,
): { chiave: string; valore: ValoreRevoca } {
  const d: DatiRevoca = {
    ...dati,
    segmenti: [...dati.segmenti].sort(),
    voci: [...dati.voci].sort(),
    chiaveDa: pubblica(firmaDa),
  };
  const valore: ValoreRevoca = {
    t: d.t,
    tipo: "revoca",
    id: d.id,
    epoca: d.epoca,
    segmenti: d.segmenti,
    voci: d.voci,
    da: d.da,
    chiaveDa: d.chiaveDa,
    firma: firma(firmaDa.privata, testoRevoca(idBunch, d)),
  };
  return { chiave: chiaveRevoca(d.id, d.t), valore };
}

export function creaUscita(
  idBunch: string,
  dati: Omit<DatiUscita, "chiave">,
  chiavi: ChiaviFirma,
): { chiave: string; valore: ValoreUscita } {
  const d: DatiUscita = { ...dati, segmenti: [...dati.segmenti].sort(), chiave: pubblica(chiavi) };
  const valore: ValoreUscita = {
    t: d.t,
    tipo: "uscita",
    id: d.id,
    chiave: d.chiave,
    segmenti: d.segmenti,
    firma: firma(chiavi.privata, testoUscita(idBunch, d)),
  };
  return { chiave: chiaveUscita(d.id, d.t), valore };
}

export function creaPrima(
  idBunch: string,
  t: string,
  segmenti: readonly string[],
  firmaFondatore: ChiaviFirma,
): { chiave: string; valore: ValorePrima } {
  const d: DatiPrima = { t, chiave: pubblica(firmaFondatore), segmenti: [...segmenti].sort() };
  const valore: ValorePrima = {
    t,
    tipo: "prima",
    chiave: d.chiave,
    segmenti: d.segmenti,
    firma: firma(firmaFondatore.privata, testoPrima(idBunch, d)),
  };
  return { chiave: chiavePrima(t), valore };
}

// ---- Reading -----------------------------------------------------------

/** A checked founder entry. */
export interface CandidatoFondatore {
  tipo: "fondatore";
  voce: VocePool;
  valore: ValoreFondatore;
}

/** A checked user entry, with its fingerprint and the segments its signer wrote it in. */
export interface CandidatoUtente {
  tipo: "utente";
  voce: VocePool;
  valore: ValoreUtente;
  impronta: string;
  segmentiFirmatario: Set<string>;
}

export interface CandidatoRevoca {
  tipo: "revoca";
  voce: VocePool;
  valore: ValoreRevoca;
  segmentiFirmatario: Set<string>;
}

export interface CandidatoUscita {
  tipo: "uscita";
  voce: VocePool;
  valore: ValoreUscita;
}

export interface CandidatoPrima {
  tipo: "prima";
  voce: VocePool;
  valore: ValorePrima;
}

export type Candidato =
  CandidatoFondatore | CandidatoUtente | CandidatoRevoca | CandidatoUscita | CandidatoPrima;

/** How far a time of writing may run ahead of the segment its signer wrote it in. */
export const ANTICIPO_MASSIMO_MS = 24 * 60 * 60 * 1000;

/**
 * Whether an entry's time is believable: written as `toISOString` does, and
 * at most a day after the earliest segment its own signer carried it in.
 * Without such a segment the entry waits. Entries are ordered by their time,
 * so a time far in the future ("9999-…") would otherwise win every choice.
 */
export function tempoCredibile(
  t: string,
  origini: readonly Origine[],
  firmatario: string,
): boolean {
  if (!tempoValido(t)) return false;
  let primo = Infinity;
  for (const o of origini) {
    if (o.chiave !== firmatario) continue;
    const nome = leggiNomeSegmento(o.segmento);
    if (!nome) continue;
    primo = Math.min(primo, msDaHlc(nome.hlc));
  }
  return primo !== Infinity && Date.parse(t) <= primo + ANTICIPO_MASSIMO_MS;
}

function testo(v: unknown): v is string {
  return typeof v === "string";
}

function segmentiDi(origini: readonly Origine[], chiave: string): Set<string> {
  const s = new Set<string>();
  for (const o of origini) if (o.chiave === chiave) s.add(o.segmento);
  return s;
}

function firmaValida(pubblicaB64: string, testoFirmato: string, f: unknown): boolean {
  const chiave = byteEsatti(pubblicaB64, misure.chiavePubblica);
  const byteFirma = byteEsatti(f, misure.firma);
  if (!chiave || !byteFirma) return false;
  return verificaFirma(chiave, codificaUtf8(testoFirmato), byteFirma);
}

/**
 * The candidate that a pool entry stands for, or nothing. Every check of
 * its kind, its map key, its time and its signature is made here.
 */
export function leggiVoce(
  idBunch: string,
  voce: VocePool,
  radice: string | undefined,
): Candidato | undefined {
  const v = voce.valore;
  if (typeof v !== "object" || v === null || Array.isArray(v)) return undefined;
  const m = (n: string): unknown => proprio(v, n);
  const t = m("t");
  if (!testo(t)) return undefined;
  const tipo = m("tipo");
  if (tipo === undefined && m("fondatore") === true) {
    const id = m("id");
    const nome = m("nome");
    const pubFirma = m("pubFirma");
    const pubBox = m("pubBox");
    if (radice === undefined || id !== ID_FONDATORE || pubFirma !== radice) return undefined;
    if (!byteEsatti(pubBox, misure.chiavePubblica)) return undefined;
    if (voce.chiave !== chiaveVoceFondatore(radice)) return undefined;
    if (!tempoCredibile(t, voce.origini, radice)) return undefined;
    const nomeTesto = testo(nome) ? nome : "";
    const base = { id, nome: nomeTesto, fondatore: true, pubFirma, pubBox: pubBox as string };
    if (!firmaValida(radice, testoVoceFondatore(idBunch, base), m("firmaVoce"))) return undefined;
    return {
      tipo: "fondatore",
      voce,
      valore: { t, ...base, fondatore: true, firmaVoce: m("firmaVoce") as string },
    };
  }
  if (tipo === "utente") return leggiVoceUtente(idBunch, voce, t, m);
  if (tipo === "revoca") return leggiRevoca(idBunch, voce, t, m);
  if (tipo === "uscita") {
    const id = m("id");
    const chiave = m("chiave");
    const segmenti = m("segmenti");
    if (!testo(id) || !testo(chiave) || !Array.isArray(segmenti)) return undefined;
    if (voce.chiave !== chiaveUscita(id, t)) return undefined;
    if (!tempoCredibile(t, voce.origini, chiave)) return undefined;
    const d: DatiUscita = { t, id, chiave, segmenti };
    if (!firmaValida(chiave, testoUscita(idBunch, d), m("firma"))) return undefined;
    return { tipo: "uscita", voce, valore: { ...d, tipo: "uscita", firma: m("firma") as string } };
  }
  if (tipo === "prima") {
    const chiave = m("chiave");
    const segmenti = m("segmenti");
    if (radice === undefined || chiave !== radice || !Array.isArray(segmenti)) return undefined;
    if (voce.chiave !== chiavePrima(t)) return undefined;
    if (!tempoCredibile(t, voce.origini, radice)) return undefined;
    const d: DatiPrima = { t, chiave, segmenti };
    if (!firmaValida(radice, testoPrima(idBunch, d), m("firma"))) return undefined;
    return { tipo: "prima", voce, valore: { ...d, tipo: "prima", firma: m("firma") as string } };
  }
  return undefined;
}

function leggiVoceUtente(
  idBunch: string,
  voce: VocePool,
  t: string,
  m: (n: string) => unknown,
): CandidatoUtente | undefined {
  const id = m("id");
  const da = m("da");
  const chiaveDa = m("chiaveDa");
  const invita = m("invita");
  const amministra = m("amministra");
  if (!testo(id) || !testo(da) || !testo(chiaveDa)) return undefined;
  if (typeof invita !== "boolean" || typeof amministra !== "boolean") return undefined;
  if (!byteEsatti(chiaveDa, misure.chiavePubblica)) return undefined;
  // The person's own signature and the request's bounds hold for every
  // entry, changes of permissions included.
  const richiesta = richiestaValida({
    nome: m("nome"),
    sale: m("sale"),
    ops: m("ops"),
    mem: m("mem"),
    pubBox: m("pubBox"),
    pubFirma: m("pubFirma"),
    firma: m("firmaRichiesta"),
  });
  if (!richiesta || id !== idUtenteDa(richiesta.pubFirma)) return undefined;
  if (voce.chiave !== chiaveVoceUtente(id, t)) return undefined;
  if (!tempoCredibile(t, voce.origini, chiaveDa)) return undefined;
  const dati: DatiVoceUtente = {
    t,
    id,
    nome: richiesta.nome,
    pubFirma: richiesta.pubFirma,
    pubBox: richiesta.pubBox,
    sale: richiesta.sale,
    ops: richiesta.ops,
    mem: richiesta.mem,
    firmaRichiesta: richiesta.firma,
    invita,
    amministra,
    da,
    chiaveDa,
  };
  const controfirma = m("controfirma");
  if (!testo(controfirma) || !firmaValida(chiaveDa, testoVoceUtente(idBunch, dati), controfirma)) {
    return undefined;
  }
  return {
    tipo: "utente",
    voce,
    valore: { ...dati, tipo: "utente", controfirma },
    impronta: improntaVoce(controfirma),
    segmentiFirmatario: segmentiDi(voce.origini, chiaveDa),
  };
}

/** The highest epoch there can be: key names carry at most six digits. */
export const EPOCA_MASSIMA = 999999;

function leggiRevoca(
  idBunch: string,
  voce: VocePool,
  t: string,
  m: (n: string) => unknown,
): CandidatoRevoca | undefined {
  const id = m("id");
  const epoca = m("epoca");
  const segmenti = m("segmenti");
  const voci = m("voci");
  const da = m("da");
  const chiaveDa = m("chiaveDa");
  if (!testo(id) || !testo(da) || !testo(chiaveDa)) return undefined;
  if (typeof epoca !== "number" || !Number.isInteger(epoca) || epoca < 1 || epoca > EPOCA_MASSIMA) {
    return undefined;
  }
  if (!Array.isArray(segmenti) || !Array.isArray(voci)) return undefined;
  if (voce.chiave !== chiaveRevoca(id, t)) return undefined;
  if (!tempoCredibile(t, voce.origini, chiaveDa)) return undefined;
  const d: DatiRevoca = { t, id, epoca, segmenti, voci, da, chiaveDa };
  if (!firmaValida(chiaveDa, testoRevoca(idBunch, d), m("firma"))) return undefined;
  return {
    tipo: "revoca",
    voce,
    valore: { ...d, tipo: "revoca", firma: m("firma") as string },
    segmentiFirmatario: segmentiDi(voce.origini, chiaveDa),
  };
}
