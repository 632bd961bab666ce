// One deposit run: what an opening takes in of the deposits waiting in the
// place, and the owner's word on those that wait for it.
//
// Deposits come from whoever can write into the place, and a writer picks
// the order (the name's time prefix) and the size. So a run reads a bounded
// amount (count and bytes; the rest waits, untouched, for the next run),
// writes segments of bounded size, records a deposit whose application
// fails with its reason instead of failing the run, and never lets a
// deposit change a login, whether the Bunch's or another deposit's of the
// same run, without the owner's word.

import { ErroreCassaforte } from "../base";
import { opMappa, scriviOperazioni, type Segmento } from "./cassaforte-scrittura";
import { puoAccogliereDepositi } from "./chiave-deposito";
import {
  controllaPermesso,
  depositiInAttesa,
  esitoVuoto,
  idDaDeposito,
  leggiDeposito,
  messaggioDi,
  pianificaDeposito,
  TESTO_RIFIUTATO,
  type Letto,
} from "./depositi";
import { MASSIMO_DEPOSITI_PER_APERTURA, type Deposito, type Esito } from "./deposito-formato";
import { cambiFra, opsDelPiano, type CambiEsistenti, type Cambio, type Piano } from "./piano";
import type { OpSegmento, StatoCassaforte } from "./stato-cassaforte";

const MiB = 1024 * 1024;

/** What one run may take on. */
export interface LimitiGiro {
  /** Bytes of deposit files read; a deposit that would pass them waits for the next run. */
  byte: number;
  /** Deposits looked at: applied, failed, or left waiting for confirmation. */
  depositi: number;
  /** Bytes of operations in one segment (one operation alone may pass them). */
  byteSegmento: number;
}

export const LIMITI_GIRO: Readonly<LimitiGiro> = Object.freeze({
  byte: 64 * MiB,
  depositi: MASSIMO_DEPOSITI_PER_APERTURA,
  byteSegmento: 8 * MiB,
});

/** A deposit that would change logins that exist, and what it would change. */
export interface DepositoDaConfermare {
  nome: string;
  da: string;
  creato: string;
  cambi: Cambio[];
  creati: string[];
}

/** The deposits waiting for the owner's word, and how many more this run did not look at. */
export interface AttesaDepositi {
  daConfermare: DepositoDaConfermare[];
  altriInAttesa: number;
}

export interface RisultatoDepositi extends AttesaDepositi {
  esiti: Esito[];
  segmenti: Segmento[];
}

/** A deposit the run takes in: its outcome and its operations (none when it failed). */
interface Accolto {
  esito: Esito;
  ops: OpSegmento[];
}

interface Giro extends AttesaDepositi {
  accolti: Accolto[];
}

/** Plans one deposit alone against the Bunch, to tell what it would change. */
function provaDa(c: StatoCassaforte, nome: string, deposito: Deposito, t: string) {
  const esito = esitoVuoto(nome, t);
  const cambi: CambiEsistenti = new Map();
  const piano: Piano = new Map();
  const usati = new Set<string>();
  pianificaDeposito(c, deposito, t, piano, esito, usati, cambi);
  return { esito, piano, usati, cambi: [...cambi.values()] };
}

function daConfermare(
  nome: string,
  deposito: Deposito,
  cambi: Cambio[],
  creati: string[],
): DepositoDaConfermare {
  return { nome, da: deposito.da, creato: deposito.creato, cambi, creati };
}

/**
 * Takes one opened deposit into the run's plan, or among those waiting for
 * confirmation when it would change a login of the Bunch or a login that
 * another deposit of this run creates. Answers what it takes in, or null.
 */
function accogliNelGiro(
  c: StatoCassaforte,
  nome: string,
  deposito: Deposito,
  t: string,
  piano: Piano,
  usati: Set<string>,
  attesa: DepositoDaConfermare[],
): { esito: Esito; propri: Piano } | null {
  const prova = provaDa(c, nome, deposito, t);
  if (prova.cambi.length > 0) {
    attesa.push(daConfermare(nome, deposito, prova.cambi, prova.esito.creati));
    return null;
  }
  // A deposit that touches no code of this run plans the same in the run as
  // alone: its plan is taken as it is, not made twice.
  if (![...prova.usati].some((k) => usati.has(k))) {
    for (const k of prova.usati) usati.add(k);
    return { esito: prova.esito, propri: prova.piano };
  }
  const insieme: Piano = new Map(piano);
  const usatiInsieme = new Set(usati);
  const esito = esitoVuoto(nome, t);
  pianificaDeposito(c, deposito, t, insieme, esito, usatiInsieme);
  // The plan replaces an entry it changes, so an entry of another deposit
  // that is no longer the same object is one this deposit would change.
  const cambi = [...piano].flatMap(([codice, prima]) => {
    const dopo = insieme.get(codice)!;
    if (dopo === prima) return [];
    const cambio = cambiFra(codice, prima, dopo);
    return cambio.attributi.length + cambio.elementi.length > 0 ? [cambio] : [];
  });
  if (cambi.length > 0) {
    attesa.push(daConfermare(nome, deposito, cambi, esito.creati));
    return null;
  }
  for (const k of usatiInsieme) usati.add(k);
  // What it brings to another deposit's login changes nothing: it is not its to write.
  esito.aggiornati = esito.aggiornati.filter((k) => !piano.has(k));
  return { esito, propri: new Map([...insieme].filter(([k]) => !piano.has(k))) };
}

function fallito(nome: string, t: string, errore: string, deposito?: Deposito): Accolto {
  const esito: Esito = { ...esitoVuoto(nome, t), errore };
  if (deposito !== undefined) {
    esito.da = deposito.da;
    esito.creato = deposito.creato;
  }
  return { esito, ops: [] };
}

/**
 * Reads and plans the pending deposits in name order, within the limits.
 * `conOps` prepares each taken deposit's operations (which encrypts and
 * advances the clock); without it the run only tells what waits. Null when
 * nothing is pending.
 */
async function pianificaGiro(
  c: StatoCassaforte,
  limiti: LimitiGiro,
  t: string,
  conOps: boolean,
): Promise<Giro | null> {
  const nomi = await depositiInAttesa(c);
  if (nomi.length === 0) return null;
  const giro: Giro = { accolti: [], daConfermare: [], altriInAttesa: 0 };
  const piano: Piano = new Map();
  const usati = new Set<string>();
  let letti = 0;
  let guardati = 0;
  for (let i = 0; i < nomi.length; i++) {
    const nome = nomi[i]!;
    let letto: Letto | null = null;
    if (guardati < limiti.depositi && letti < limiti.byte) {
      letto = await leggiDeposito(c, nome, t);
      // The first deposit is always taken, so that one at the cap still moves.
      if (letti > 0 && letti + letto.byte > limiti.byte) letto = null;
    }
    if (letto === null) {
      giro.altriInAttesa = nomi.length - i;
      break;
    }
    letti += letto.byte;
    if (letto.tipo === "in-attesa") continue;
    guardati++;
    if (letto.tipo === "fallito") {
      giro.accolti.push(fallito(nome, t, letto.errore));
      continue;
    }
    try {
      const preso = accogliNelGiro(c, nome, letto.deposito, t, piano, usati, giro.daConfermare);
      if (preso === null) continue;
      const ops = conOps
        ? opsDelPiano(c, preso.propri, t, (codice) => idDaDeposito(c, codice))
        : [];
      for (const [k, v] of preso.propri) piano.set(k, v);
      giro.accolti.push({ esito: preso.esito, ops });
    } catch (e) {
      // Recorded with its reason, so that no opening tries it again and the
      // deposits after it are not held up.
      giro.accolti.push(fallito(nome, t, messaggioDi(e), letto.deposito));
    }
  }
  return giro;
}

function pesoOp(op: OpSegmento): number {
  return JSON.stringify(op).length;
}

/** Segments written, and the outcomes they record. */
interface Scritti {
  segmenti: Segmento[];
  registrati: Esito[];
}

/**
 * Writes the deposits' operations as segments of about `byteSegmento`
 * each. A segment records (in the map record `depositi`) the deposits whose
 * operations all stand in it or in the segments before it. A write that
 * fails after a first segment stands ends the run there: what was written
 * stays, and the deposits not recorded yet stay pending (planned again,
 * they find their logins written and change nothing). Taking the run to
 * another replica instead would write those logins a second time.
 */
async function scriviInSegmenti(
  c: StatoCassaforte,
  accolti: readonly Accolto[],
  t: string,
  byteSegmento: number,
): Promise<Scritti> {
  const scritti: Scritti = { segmenti: [], registrati: [] };
  let ops: OpSegmento[] = [];
  let peso = 0;
  let esiti: Esito[] = [];
  const chiudi = async (): Promise<boolean> => {
    if (ops.length === 0 && esiti.length === 0) return true;
    const registrati: Record<string, Record<string, unknown>> = {};
    for (const { nome, ...esito } of esiti) registrati[nome] = { t, esito };
    const tutte = esiti.length === 0 ? ops : [...ops, opMappa(c, "depositi", registrati)];
    try {
      scritti.segmenti.push(await scriviOperazioni(c, tutte));
    } catch (e) {
      if (scritti.segmenti.length === 0) throw e;
      return false;
    }
    scritti.registrati.push(...esiti);
    ops = [];
    peso = 0;
    esiti = [];
    return true;
  };
  for (const accolto of accolti) {
    for (const op of accolto.ops) {
      const p = pesoOp(op);
      if (ops.length > 0 && peso + p > byteSegmento && !(await chiudi())) return scritti;
      ops.push(op);
      peso += p;
    }
    esiti.push(accolto.esito);
  }
  await chiudi();
  return scritti;
}

/**
 * Applies the pending deposits that change no login, within the run's
 * limits; those that would change one wait for confirmation, neither
 * applied in part nor recorded. Null when nothing is pending.
 */
export async function applicaDepositi(
  c: StatoCassaforte,
  limiti: LimitiGiro = LIMITI_GIRO,
): Promise<RisultatoDepositi | null> {
  controllaPermesso(c);
  const t = new Date(c.orologio.adesso()).toISOString();
  const giro = await pianificaGiro(c, limiti, t, true);
  if (giro === null) return null;
  const scritti = await scriviInSegmenti(c, giro.accolti, t, limiti.byteSegmento);
  return {
    esiti: scritti.registrati,
    segmenti: scritti.segmenti,
    daConfermare: giro.daConfermare,
    altriInAttesa: giro.altriInAttesa + giro.accolti.length - scritti.registrati.length,
  };
}

/** The deposits a run would leave waiting for confirmation, and how many it would not look at. */
export async function attesaDepositi(
  c: StatoCassaforte,
  limiti: LimitiGiro = LIMITI_GIRO,
): Promise<AttesaDepositi> {
  c.controllaAperta();
  // Nothing waits for the word of someone who may not give it.
  if (!puoAccogliereDepositi(c)) return { daConfermare: [], altriInAttesa: 0 };
  const t = new Date(c.orologio.adesso()).toISOString();
  const giro = await pianificaGiro(c, limiti, t, false);
  return giro === null
    ? { daConfermare: [], altriInAttesa: 0 }
    : { daConfermare: giro.daConfermare, altriInAttesa: giro.altriInAttesa };
}

async function depositoPendente(c: StatoCassaforte, nome: string, t: string): Promise<Letto> {
  if (!(await depositiInAttesa(c)).includes(nome))
    throw new ErroreCassaforte("Deposito non in attesa: " + nome + ".");
  return leggiDeposito(c, nome, t);
}

/** Plans and applies one waiting deposit, changes to existing logins included. */
export async function confermaDeposito(
  c: StatoCassaforte,
  nome: string,
  limiti: LimitiGiro = LIMITI_GIRO,
): Promise<{ esito: Esito; segmenti: Segmento[] }> {
  controllaPermesso(c);
  const t = new Date(c.orologio.adesso()).toISOString();
  const letto = await depositoPendente(c, nome, t);
  if (letto.tipo === "in-attesa")
    throw new ErroreCassaforte("Deposito non ancora leggibile per intero: riprova più tardi.");
  let accolto: Accolto;
  if (letto.tipo === "fallito") accolto = fallito(nome, t, letto.errore);
  else {
    const esito = esitoVuoto(nome, t);
    const piano: Piano = new Map();
    pianificaDeposito(c, letto.deposito, t, piano, esito, new Set());
    accolto = { esito, ops: opsDelPiano(c, piano, t, (codice) => idDaDeposito(c, codice)) };
  }
  const scritti = await scriviInSegmenti(c, [accolto], t, limiti.byteSegmento);
  if (scritti.registrati.length === 0)
    throw new ErroreCassaforte("Deposito applicato solo in parte: riprova.");
  return { esito: accolto.esito, segmenti: scritti.segmenti };
}

/** Records a waiting deposit as refused: it is never offered again. */
export async function rifiutaDeposito(
  c: StatoCassaforte,
  nome: string,
): Promise<{ esito: Esito; segmenti: Segmento[] }> {
  controllaPermesso(c);
  const t = new Date(c.orologio.adesso()).toISOString();
  const letto = await depositoPendente(c, nome, t);
  const accolto = fallito(
    nome,
    t,
    TESTO_RIFIUTATO,
    letto.tipo === "aperto" ? letto.deposito : undefined,
  );
  return {
    esito: accolto.esito,
    segmenti: (await scriviInSegmenti(c, [accolto], t, Infinity)).segmenti,
  };
}
