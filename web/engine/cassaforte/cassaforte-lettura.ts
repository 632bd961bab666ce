// Reading an open Bunch: segment intake, the passes that settle it, and the
// readers the screens use (list, headers, bodies); a login's history and the
// map records are read in storia-record.ts and mappa-record.ts.
//
// Reading never fails on a bad segment: each problem becomes a reason kept
// beside the segment's name, and the rest of the Bunch reads normally.

import { ErroreCassaforte, ErroreCifratura } from "../base";
import {
  decifraAnnidatoCon,
  decifraCon,
  decodificaUtf8,
  improntaUguale,
  stessiByte,
} from "../cripto";
import {
  datiAssociati,
  leggiCorpoLogin,
  leggiNomeSegmento,
  type Blocco,
  leggiTestataLoginAnalizzata,
  futuroMassimoMs,
  msDaHlc,
  normalizzaCodice,
  operazioneValida,
  type CorpoLogin,
  type TestataLogin,
} from "../formato";
import type { Luogo } from "../luoghi";
import { ammessoDopoUscita } from "../utenti";
import { chiaviDecifratura } from "./chiavi-decifratura";
import { verificaFirmeInAnticipo, verificaSegmentoLetto } from "./firme-apertura";
import { PassataUnica, stesseRegoleFirmati } from "./ripasso-politica";
import {
  conLetture,
  conLettureAsincrone,
  illeggibile,
  leggiSegmentoCon,
  type SegmentoLetto,
} from "./letture-segmenti";
import { lasciaTestoTestata, testoTestata } from "./testi-testata";
import { aggiornaVoci, confrontaDescrizioni, segnaCodiciDoppi } from "./ordine-elenco";
import type {
  ElencoCalcolato,
  MetaSegmento,
  OpSegmento,
  PoliticaSegmenti,
  StatoCassaforte,
  VoceElenco,
} from "./stato-cassaforte";

export type { VoceElenco } from "./stato-cassaforte";
export { chiaviDecifratura } from "./chiavi-decifratura";

export const motivi = Object.freeze({
  nome: "nome non riconosciuto",
  impronta: "file incompleto o alterato (impronta diversa)",
  chiave: "non decifrabile con la chiave di questo Bunch",
  contenuto: "contenuto non valido",
  firma: "firma non valida (segmento alterato o falso)",
  firmatario: "firmato da una chiave non (ancora) riconosciuta in questo Bunch",
  operazione: "operazione non valida",
  orologio: "orologio delle operazioni non coerente con quello del segmento firmato",
  futuro: "datato nel futuro: si accoglie quando arriva quel momento",
  uscito: "scritto da un utente tolto dal Bunch (o uscito), dopo la sua uscita",
  senzaPrima:
    "senza firma, e in questa replica manca l'elenco firmato dei segmenti «di prima» (il Bunch ha utenti)",
  dopoUtenti:
    "senza firma e non fra i segmenti «di prima»: scritto dopo l'ingresso degli utenti (o da un'app di prima)",
});

export const inSospeso = "in sospeso";

const ora = 3_600_000;
const giorno = 86_400_000;
const passiMassimi = 8;

export interface StatoRecord {
  corrente: OpSegmento;
  linea: Set<string>;
  ops: OpSegmento[];
}

export const eMappa = (rec: string) => rec.startsWith("~") && !rec.startsWith("~p.");
export const ePrivato = (rec: string) => rec.startsWith("~p.");

export interface EsitoRicarica {
  nuovi: number;
  scartati: number;
  /** The remembered blocks this reading took in because the place lacked them. */
  mancanti: Blocco[];
}

/**
 * Lists the place's segments, keeps the new ones whose bytes match their
 * names, and settles the Bunch. `ricordati` are blocks this device kept
 * ("seg/…" and "acc/…"): those the place lacks are read as if it held them.
 */
export async function ricarica(
  c: StatoCassaforte,
  ricordati: readonly Blocco[] = [],
): Promise<EsitoRicarica> {
  c.controllaAperta();
  // The batch check and every pass read the same segments: each is
  // decrypted and parsed once for the whole reading.
  return conLettureAsincrone(c, () => ricaricaDentro(c, ricordati));
}

async function ricaricaDentro(
  c: StatoCassaforte,
  ricordati: readonly Blocco[],
): Promise<EsitoRicarica> {
  const letti = c.segmentiLetti.size;
  const grezziPrima = c.grezzi.size;
  await raccogliSegmenti(c, c.luogo);
  const mancanti = prendiRicordati(c, ricordati);
  // A first reading starts from scratch anyway; a later one that brings new
  // blocks, or changes the accepted revocations or exits, starts over.
  const giaLetto = letti > 0;
  const fiducia = c.firmaFiducia();
  const blocchi = c.accessiVisti.size;
  const accessi = new Map<string, Uint8Array>();
  for (const b of ricordati) if (b.nome.startsWith("acc/")) accessi.set(b.nome.slice(4), b.dati);
  for (const nome of await c.caricaAccessi(accessi)) {
    mancanti.push({ nome: "acc/" + nome, dati: accessi.get(nome)! });
  }
  if (giaLetto && c.accessiVisti.size !== blocchi) c.ricominciaFiducia();
  // With revocations or exits in force, what is accepted depends on the
  // policy, and the policy on what is accepted: a segment arriving late
  // (a change of permissions written before a revocation that cut its
  // author off) can settle an open Bunch elsewhere than a fresh reading of
  // the same files. New segments then start the reading over.
  const cutoff = c.politica.esclusi.size > 0 || c.politica.usciti.size > 0;
  if (giaLetto && cutoff && c.grezzi.size !== grezziPrima) c.ricominciaFiducia();
  await verificaFirmeInAnticipo(c);
  elabora(c);
  if (giaLetto && c.firmaFiducia() !== fiducia) {
    c.ricominciaFiducia();
    elabora(c);
  }
  return {
    nuovi: Math.max(0, c.segmentiLetti.size - letti),
    scartati: c.segmentiScartati.size,
    mancanti,
  };
}

/** Keeps the remembered segments the place lacks, whose bytes match their names; answers them. */
function prendiRicordati(c: StatoCassaforte, ricordati: readonly Blocco[]): Blocco[] {
  const presi: Blocco[] = [];
  for (const b of ricordati) {
    if (!b.nome.startsWith("seg/")) continue;
    const nome = b.nome.slice(4);
    if (c.grezzi.has(nome) || c.definitivi.has(nome)) continue;
    const forma = leggiNomeSegmento(nome);
    if (!forma || !improntaUguale(b.dati, forma.impronta)) continue;
    c.grezzi.set(nome, b.dati);
    c.segmentiScartati.delete(nome);
    presi.push(b);
  }
  return presi;
}

/** Where the intake keeps what it read: raw segments, and discards with their reasons. */
export interface RaccoltaSegmenti {
  grezzi: Map<string, Uint8Array>;
  definitivi: Set<string>;
  segmentiScartati: Map<string, string>;
}

/**
 * Lists the place's segments and keeps the new ones whose bytes match their
 * names. Needs no key: an opening runs it while the password's key is
 * derived, and the reading then finds them held.
 */
export async function raccogliSegmenti(r: RaccoltaSegmenti, luogo: Luogo): Promise<void> {
  const nomi = (await luogo.elenca("seg")).slice().sort();
  for (const nome of nomi) {
    if (r.grezzi.has(nome) || r.definitivi.has(nome)) continue;
    const forma = leggiNomeSegmento(nome);
    if (!forma) {
      scartaPerSempre(r, nome, motivi.nome);
      continue;
    }
    // The bytes kept here are only ever read: a place that can hand them
    // out without a copy does.
    const percorso = "seg/" + nome;
    const dati = await (luogo.leggiVista?.(percorso) ?? luogo.leggi(percorso));
    if (dati === null) continue; // listed but gone: looked at again next time
    // Compared where the digest lies: no text is made for each of thousands of blocks.
    if (improntaUguale(dati, forma.impronta)) r.grezzi.set(nome, dati);
    // Damaged bytes are not the block: read again next time, since the
    // synchronisation puts a sound copy in their place.
    else r.segmentiScartati.set(nome, motivi.impronta);
  }
}

function scartaPerSempre(c: RaccoltaSegmenti, nome: string, motivo: string): void {
  c.definitivi.add(nome);
  c.segmentiScartati.set(nome, motivo);
}

function politicheUguali(a: PoliticaSegmenti, b: PoliticaSegmenti): boolean {
  if ((a.prima === null) !== (b.prima === null)) return false;
  if (a.prima && b.prima) {
    const [x, y] = [a.prima, b.prima];
    if (x.size !== y.size || ![...x].every((n) => y.has(n))) return false;
  }
  return stesseRegoleFirmati(a, b);
}

/**
 * Runs the passes: sweeps the raw segments until nothing more is accepted,
 * then, with users, derives the segment policy from what was read; a new
 * policy resets the accepted state and runs another pass, at most eight.
 */
export function elabora(c: StatoCassaforte): void {
  conLetture(c, () => elaboraDentro(c));
}

function elaboraDentro(c: StatoCassaforte): void {
  const nomi = [...c.grezzi.keys()].sort();
  for (let passo = 1; passo <= passiMassimi; passo++) {
    const unica = new PassataUnica(c.segmentiLetti.size === 0);
    let cambiato: boolean;
    do {
      cambiato = false;
      for (const nome of nomi) {
        if (c.segmentiLetti.has(nome)) continue;
        c.segmentiInSospeso.delete(nome);
        const esito = accogliSegmento(c, nome, c.grezzi.get(nome)!, true);
        unica.incontrato(esito === null && c.metaSeg.get(nome)?.firmato === true);
        if (esito === null) {
          cambiato = true;
          c.segmentiScartati.delete(nome);
        } else if (esito === inSospeso) {
          c.segmentiScartati.delete(nome);
        } else {
          c.segmentiScartati.set(nome, esito);
        }
      }
      if (c.aggiornaChiavi()) {
        // a new key may open logins the kept list counted as unreadable
        c.invalidaElenco();
        unica.chiaviCambiate();
        cambiato = true;
      }
    } while (cambiato);

    const vuota =
      c.politica.prima === null && c.politica.esclusi.size === 0 && c.politica.usciti.size === 0;
    if (!c.utentiAttivi() && vuota) {
      c.instabile = false;
      return;
    }
    const nuova = c.calcolaPolitica();
    if (politicheUguali(nuova, c.politica)) {
      c.instabile = false;
      return;
    }
    const ripeterebbe = unica.vale(c.politica, nuova);
    c.politica = nuova;
    // A pass that would only repeat this one is not run (see `PassataUnica`);
    // the next confirms the policy over the same state.
    if (ripeterebbe && passo < passiMassimi) continue;
    azzeraStato(c);
    // A user map that contradicts itself never settles. The Bunch then
    // holds nothing accepted, and saving is refused until a reload settles:
    // a save would check codes and permissions against an empty list.
    if (passo === passiMassimi) c.instabile = true;
  }
}

/** Forgets every accepted operation; raw bytes and permanent discards stay. */
export function azzeraStato(c: StatoCassaforte): void {
  c.opsPerRec.clear();
  c.segmentiLetti.clear();
  c.segmentiInSospeso.clear();
  c.metaSeg.clear();
  c.autoreDi.clear();
  c.segDi.clear();
  c.cacheTestate.clear();
  c.cacheUtenti = null;
  c.invalidaElenco();
  for (const nome of [...c.segmentiScartati.keys()]) {
    if (!c.definitivi.has(nome)) c.segmentiScartati.delete(nome);
  }
}

export function epocheDi(c: StatoCassaforte, chiave: Uint8Array): number[] {
  return c.chiavi.filter((k) => k.fidata && stessiByte(k.k, chiave)).map((k) => k.epoca);
}

function trattieni(
  c: StatoCassaforte,
  nome: string,
  dati: Uint8Array,
  motivo: string,
): typeof inSospeso {
  c.segmentiInSospeso.set(nome, { dati, motivo });
  return inSospeso;
}

/**
 * Takes in one segment: null when accepted, "in sospeso" when held, else the
 * reason it was discarded. The raw segments kept in `grezzi` were checked
 * against their names when kept (or named after their own hash when
 * written here), so the passes over them do not hash every block again.
 */
export function accogliSegmento(
  c: StatoCassaforte,
  nome: string,
  dati: Uint8Array,
  improntaControllata = false,
): string | null {
  const forma = leggiNomeSegmento(nome);
  if (!forma) return motivi.nome;
  if (!improntaControllata && !improntaUguale(dati, forma.impronta)) return motivi.impronta;

  let letto: SegmentoLetto | null = null;
  let chiaveUsata: Uint8Array | null = null;
  for (const k of chiaviDecifratura(c)) {
    letto = leggiSegmentoCon(c, dati, k, forma.hlc);
    // the next key may open it
    if (letto === null || letto.contenuto === illeggibile) continue;
    chiaveUsata = k;
    break;
  }
  if (chiaveUsata === null || letto === null) return motivi.chiave;
  const { testo, contenuto } = letto;
  if (typeof contenuto !== "object" || contenuto === null || Array.isArray(contenuto))
    return motivi.contenuto;
  const s = contenuto as Record<string, unknown>;
  if (s.v !== 1 || !Array.isArray(s.ops)) return motivi.contenuto;

  let autore = "fondatore";
  let firmato = false;
  let chiaveFirma: string | null = null;
  if (s.fv === 1 && typeof s.firma === "string") {
    // Signed content always comes with its text; without it nothing could be checked.
    if (testo === null) return motivi.firma;
    const esito = verificaSegmentoLetto(c, dati, testo, s, forma.hlc);
    if (esito === "non valida") return motivi.firma;
    if (esito === "non autorizzata") return trattieni(c, nome, dati, motivi.firmatario);
    autore = esito.id;
    firmato = true;
    chiaveFirma = s.chiave as string;
  }
  const ops = s.ops as unknown[];
  // The parsed content is shared by the passes of one reading and never
  // changed, so its operations are checked once per reading.
  if (!letto.opsValide) {
    if (!ops.every(operazioneValida)) return motivi.operazione;
    letto.opsValide = true;
  }
  const operazioni = ops as OpSegmento[];

  const ms = msDaHlc(forma.hlc);
  const adesso = c.orologio.adesso();
  if (firmato) {
    if (operazioni.some((op) => op.hlc > forma.hlc || msDaHlc(op.hlc) < ms - ora))
      return motivi.orologio;
    if (ms > adesso + giorno) return trattieni(c, nome, dati, motivi.futuro);
    const permessi = c.politica.esclusi.get(autore);
    if (permessi && !permessi.has(nome)) return motivi.uscito;
    if (!permessi && !ammessoDopoUscita(c.politica.usciti, autore, nome, operazioni))
      return motivi.uscito;
  } else {
    // An unsigned segment carries no author to blame, so its date is all
    // there is. Within the window the clock follows, taking it in makes this
    // device's next hlc order after it, so a later edit here still wins: a
    // device whose clock is slow by days must see the others' logins. Only
    // beyond that window (a broken clock, a planted file) would it stay the
    // current version of every record it touches; it then waits for its time.
    const limite = adesso + futuroMassimoMs;
    if (ms > limite || operazioni.some((op) => msDaHlc(op.hlc) > limite)) {
      return trattieni(c, nome, dati, motivi.futuro);
    }
    if (c.politica.prima === null && c.conUtenti && c.idUtente === "fondatore") {
      return trattieni(c, nome, dati, motivi.senzaPrima);
    }
    const ammesso = c.politica.prima ? c.politica.prima.has(nome) : c.idUtente === "fondatore";
    if (!ammesso) return motivi.dopoUtenti;
  }

  // Set before the operations: an operation's author is read through its
  // segment's facts, also for a repeat within this same segment.
  c.metaSeg.set(
    nome,
    firmato
      ? { autore, firmato, chiaveFirma, chiaveBunch: chiaveUsata }
      : metaSenzaFirma(autore, chiaveUsata),
  );
  for (const op of operazioni) {
    const lista = c.opsPerRec.get(op.rec);
    if (lista === undefined) {
      // Made with its one element, a record's list has room for one: an
      // empty array given a first element takes room for seventeen, kept
      // for every login of an open Bunch though most have one version.
      c.opsPerRec.set(op.rec, [op]);
      c.segDi.set(op, nome);
    } else if (!lista.some((o) => o.id === op.id && c.autoreDi.get(o) === autore)) {
      lista.push(op);
      c.segDi.set(op, nome);
    }
    c.orologio.osserva(op.hlc);
    if (op.rec === "~utenti") c.cacheUtenti = null;
  }
  c.orologio.osserva(forma.hlc);
  c.segmentiLetti.add(nome);
  segnaCambiati(c, operazioni);
  return null;
}

// Every unsigned segment opened by one key carries the same facts: they
// share one frozen object, not one each for the collector to walk while the
// Bunch is open. Held weakly by the key, which the Bunch's key list holds.
const sempliciPerChiave = new WeakMap<Uint8Array, MetaSegmento>();

function metaSenzaFirma(autore: string, chiaveBunch: Uint8Array): MetaSegmento {
  const nota = sempliciPerChiave.get(chiaveBunch);
  if (nota !== undefined && nota.autore === autore) return nota;
  const meta = Object.freeze({ autore, firmato: false, chiaveFirma: null, chiaveBunch });
  sempliciPerChiave.set(chiaveBunch, meta);
  return meta;
}

/**
 * After an accepted segment the list is brought up to date. A plain login's
 * entry depends only on its own operations (the users, keys and policy that
 * also count change through records and paths that drop everything), so the
 * kept list and the code index re-read just the logins the segment touched.
 */
function segnaCambiati(c: StatoCassaforte, operazioni: readonly OpSegmento[]): void {
  if (operazioni.some((op) => eMappa(op.rec) || ePrivato(op.rec))) {
    c.invalidaElenco();
    return;
  }
  for (const calcolato of c.cacheElenco.values())
    for (const op of operazioni) calcolato.cambiati.add(op.rec);
  for (const op of operazioni) c.indiceCodici?.daRileggere.add(op.rec);
}

function confronta(a: OpSegmento, b: OpSegmento): number {
  if (a.hlc !== b.hlc) return a.hlc < b.hlc ? -1 : 1;
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

/** The record's visible versions, by hlc then id. */
export function ordinate(c: StatoCassaforte, rec: string): OpSegmento[] {
  const ops = [...(c.opsPerRec.get(rec) ?? [])].sort(confronta);
  if (eMappa(rec)) {
    if (c.multiutente() && (rec === "~depositi" || rec === "~gettoni" || rec === "~servizi")) {
      // Unlike a shared login's versions, these records speak for the Bunch
      // as it stands: once an administrator is revoked or leaves, what she
      // marked in them (a deposit handled, say) no longer counts.
      return ops.filter((op) => c.amministraOra(c.autoreDi.get(op) ?? ""));
    }
    return ops;
  }
  if (!ePrivato(rec) && !c.utentiAttivi()) return ops;
  return ops.filter((op) => c.versioneAutorizzata(rec, op));
}

export function stato(c: StatoCassaforte, rec: string): StatoRecord | null {
  const ops = ordinate(c, rec);
  const corrente = ops.at(-1);
  if (!corrente) return null;
  return lineaDi(ops, corrente);
}

/** The record's state from its visible versions, `corrente` the last of them. */
function lineaDi(ops: OpSegmento[], corrente: OpSegmento): StatoRecord {
  // Most logins of a large Bunch have one version: its line is itself and
  // what it names, added in the order the walk below would add them.
  if (ops.length === 1) {
    const linea = new Set([corrente.id]);
    const unisce = corrente.unisce ?? [];
    for (let i = unisce.length - 1; i >= 0; i--) linea.add(unisce[i]!);
    if (corrente.base) linea.add(corrente.base);
    return { corrente, linea, ops };
  }
  const perId = new Map(ops.map((o) => [o.id, o]));
  const linea = new Set<string>();
  const pila = [corrente.id];
  while (pila.length > 0) {
    const id = pila.pop()!;
    if (linea.has(id)) continue;
    linea.add(id);
    const op = perId.get(id);
    if (!op) continue;
    if (op.base) pila.push(op.base);
    for (const u of op.unisce ?? []) pila.push(u);
  }
  return { corrente, linea, ops };
}

/** The login key of an operation. */
export function chiaveDi(c: StatoCassaforte, op: OpSegmento): Uint8Array {
  if (ePrivato(op.rec)) return c.chiavePrivata(op);
  const nota = c.chiaviLogin.get(op.chiave);
  if (nota) return nota;
  // The error is built only when every key has failed: this runs once per
  // login while a Bunch opens, and an error object costs a stack capture.
  let ultimo: unknown = null;
  for (const k of chiaviDecifratura(c)) {
    try {
      const chiave = decifraCon(k, op.chiave, datiAssociati.chiaveLogin(c.id, op.rec), copia);
      c.chiaviLogin.set(op.chiave, chiave);
      return chiave;
    } catch (e) {
      ultimo = e;
    }
  }
  throw ultimo ?? new ErroreCifratura();
}

const copia = (chiaro: Uint8Array): Uint8Array => chiaro.slice();

// Header and body are parsed where they were decrypted, as their stored
// text: the list opens every header while a Bunch opens, and an array for
// the ciphertext and another for the plaintext of each cost more than the
// cipher. The plaintext is wiped once parsed.

/**
 * The decrypted, parsed header of a "scrivi" operation as stored (login or
 * map). A shared login's key not yet opened is opened with the header, in
 * one pass, and not kept: the list opens every header once while a Bunch
 * opens, and the body, read when asked, opens the key again.
 */
export function testataGrezza(c: StatoCassaforte, op: OpSegmento): unknown {
  if (!ePrivato(op.rec) && !c.chiaviLogin.has(op.chiave)) {
    return decifraAnnidatoCon(
      chiaviDecifratura(c),
      op.chiave,
      datiAssociati.chiaveLogin(c.id, op.rec),
      testoTestata(c, op),
      datiAssociati.testataLogin(op.rec, op.id),
      analizza,
    );
  }
  return decifraCon(
    chiaveDi(c, op),
    testoTestata(c, op),
    datiAssociati.testataLogin(op.rec, op.id),
    analizza,
  );
}

function corpoGrezzo(c: StatoCassaforte, op: OpSegmento): unknown {
  return decifraCon(
    chiaveDi(c, op),
    op.corpo ?? "",
    datiAssociati.corpoLogin(op.rec, op.id),
    analizza,
  );
}

/**
 * Parses decrypted JSON. Bytes that decrypt but do not parse were written by
 * a faulty program holding the key; they count as unreadable, like a
 * failed decryption, so that one such record never breaks a whole listing.
 */
function analizza(chiaro: Uint8Array): unknown {
  try {
    return JSON.parse(decodificaUtf8(chiaro));
  } catch {
    throw new ErroreCifratura("Contenuto del login illeggibile.");
  }
}

/** The version-2 header of an operation, cached per operation. */
export function testataDi(c: StatoCassaforte, op: OpSegmento): TestataLogin {
  const nota = c.cacheTestate.get(op);
  if (nota) return nota;
  const grezza = testataGrezza(c, op) as Record<string, unknown> | null;
  const v1 = !(grezza && grezza.v === 2);
  const testata = leggiTestataLoginAnalizzata(grezza, v1 ? corpoGrezzo(c, op) : undefined);
  c.cacheTestate.set(op, testata);
  lasciaTestoTestata(c, op);
  return testata;
}

function ultimaScrivi(ops: readonly OpSegmento[]): OpSegmento | null {
  for (let i = ops.length - 1; i >= 0; i--) if (ops[i]!.tipo === "scrivi") return ops[i]!;
  return null;
}

/**
 * The login list, by description in Italian order (case and accents ignored).
 * Built once and kept; a change to a few plain logins reads again only their
 * entries. Each caller gets its own array.
 */
export function elenco(c: StatoCassaforte, includiEliminati = false): VoceElenco[] {
  c.controllaAperta();
  let calcolato = c.cacheElenco.get(includiEliminati);
  if (calcolato && calcolato.cambiati.size > 0)
    calcolato = aggiornaElenco(c, calcolato, includiEliminati);
  calcolato ??=
    (includiEliminati ? undefined : senzaEliminati(c)) ?? costruisciElenco(c, includiEliminati);
  c.cacheElenco.set(includiEliminati, calcolato);
  if (!includiEliminati) c.nascosti = calcolato.nascosti;
  return calcolato.voci.slice();
}

/**
 * The kept list with the changed logins' entries read again; null (build it
 * whole) when so many changed, as after a synchronisation, that moving them
 * one by one would cost more than sorting all.
 */
function aggiornaElenco(
  c: StatoCassaforte,
  calcolato: ElencoCalcolato,
  includiEliminati: boolean,
): ElencoCalcolato | undefined {
  const { cambiati, posto } = calcolato;
  if (cambiati.size > Math.max(64, calcolato.voci.length / 16)) return undefined;
  const nuove = new Map<string, VoceElenco | null>();
  for (const rec of cambiati) {
    // a record first met since the build comes after all the others in the reading
    if (!posto.has(rec)) posto.set(rec, posto.size);
    const voce = voceDi(c, rec, includiEliminati);
    nuove.set(rec, voce === "nascosto" ? null : voce);
  }
  return {
    voci: aggiornaVoci(calcolato.voci, nuove, posto),
    nascosti: calcolato.nascosti,
    nascostiVivi: calcolato.nascostiVivi,
    posto,
    cambiati: new Set(),
  };
}

/**
 * One login's entry as the list shows it, or null when the list leaves it
 * out ("hidden" for a private login this user cannot open).
 */
export function voceDi(
  c: StatoCassaforte,
  rec: string,
  includiEliminati: boolean,
): VoceElenco | "nascosto" | null {
  if (eMappa(rec)) return null;
  const ops = ordinate(c, rec);
  const corrente = ops.at(-1);
  if (!corrente) return null;
  const eliminato = corrente.tipo === "elimina";
  if (eliminato && !includiEliminati) return null;
  const op = eliminato ? ultimaScrivi(ops) : corrente;
  if (!op) return null;
  let testata: TestataLogin;
  try {
    testata = testataDi(c, op);
    c.illeggibili.delete(rec);
  } catch (e) {
    if (ePrivato(rec)) return "nascosto";
    if (e instanceof ErroreCifratura) {
      c.illeggibili.add(rec);
      return null;
    }
    throw e;
  }
  return {
    rec,
    testata,
    versione: corrente.id,
    hlc: corrente.hlc,
    eliminato,
    conflitti: conflittiDi(ops, corrente),
    codiceDoppio: false,
  };
}

/**
 * The versions outside the current one's line. A login with one version (most
 * of a large Bunch) has none, and its line is not built: the list asks this
 * of every login while a Bunch opens.
 */
function conflittiDi(ops: OpSegmento[], corrente: OpSegmento): number {
  if (ops.length === 1) return 0;
  const { linea } = lineaDi(ops, corrente);
  let conflitti = 0;
  for (const o of ops) if (!linea.has(o.id)) conflitti++;
  return conflitti;
}

function costruisciElenco(c: StatoCassaforte, includiEliminati: boolean): ElencoCalcolato {
  const voci: VoceElenco[] = [];
  const posto = new Map<string, number>();
  let nascosti = 0;
  let nascostiVivi = 0;
  for (const rec of c.opsPerRec.keys()) {
    posto.set(rec, posto.size);
    const voce = voceDi(c, rec, includiEliminati);
    if (voce === "nascosto") {
      nascosti++;
      if (!includiEliminati || ordinate(c, rec).at(-1)?.tipo !== "elimina") nascostiVivi++;
    } else if (voce !== null) voci.push(voce);
  }
  segnaCodiciDoppi(voci);
  voci.sort(confrontaDescrizioni);
  return { voci, nascosti, nascostiVivi, posto, cambiati: new Set() };
}

/**
 * The list without deleted logins taken from the kept list with them, when
 * that is up to date: the app builds that one first, and a second build
 * would walk every login again and sort them again. The same entries in the
 * same order as a build of its own: the sort is stable over the same reading
 * order, the duplicate-code marks count only logins not deleted, and the
 * full build already read every login this one would read (so the set of
 * unreadable ones is the same).
 */
function senzaEliminati(c: StatoCassaforte): ElencoCalcolato | undefined {
  const tutti = c.cacheElenco.get(true);
  if (!tutti || tutti.cambiati.size > 0) return undefined;
  return {
    voci: tutti.voci.filter((v) => !v.eliminato),
    nascosti: tutti.nascostiVivi,
    nascostiVivi: tutti.nascostiVivi,
    posto: new Map(tutti.posto),
    cambiati: new Set(),
  };
}

export function trovaOp(c: StatoCassaforte, rec: string, opId?: string): OpSegmento | null {
  c.controllaAperta();
  const ops = ordinate(c, rec);
  if (opId !== undefined) return ops.find((o) => o.id === opId) ?? null;
  const corrente = ops.at(-1);
  if (corrente?.tipo === "scrivi") return corrente;
  return ultimaScrivi(ops);
}

export function testataLogin(c: StatoCassaforte, rec: string, opId?: string): TestataLogin | null {
  const op = trovaOp(c, rec, opId);
  if (!op || op.tipo !== "scrivi") return null;
  try {
    return testataDi(c, op);
  } catch (e) {
    if (ePrivato(rec)) return null;
    throw e;
  }
}

export function corpo(c: StatoCassaforte, rec: string, opId?: string): CorpoLogin | null {
  const op = trovaOp(c, rec, opId);
  if (!op || op.tipo !== "scrivi" || op.corpo === undefined) return null;
  const testata = testataLogin(c, rec, op.id);
  if (!testata) return null;
  return leggiCorpoLogin(corpoGrezzo(c, op), testata.modificato);
}

export function codici(c: StatoCassaforte): Set<string> {
  return new Set(elenco(c).map((v) => v.testata.codice));
}

export function trovaCodice(c: StatoCassaforte, codice: string): string | null {
  const n = normalizzaCodice(codice);
  return elenco(c).find((v) => v.testata.codice === n)?.rec ?? null;
}

export function controllaStabile(c: StatoCassaforte): void {
  c.controllaDentro();
  if (c.instabile) {
    throw new ErroreCassaforte(
      "L'elenco degli utenti di questo Bunch si contraddice e la lettura non si è assestata: ricarica il Bunch (o riparalo) prima di salvare.",
    );
  }
}
