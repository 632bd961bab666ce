// The Bunch's deposit key pair: what lets anyone who can write into a place
// drop logins for the Bunch without its password. The pair lives in the
// place under `dep/`, its private half encrypted with the epoch-0 Bunch key.

import { ErroreCassaforte, ErroreCifratura, etichette, formati, misure } from "../base";
import {
  aBase64url,
  apriSigillata,
  azzera,
  cifra,
  codificaUtf8,
  daBase64url,
  decifra,
  decodificaUtf8,
  improntaHex,
  jsonBlocco,
  jsonCompatto,
  nuovaCoppiaBox,
  pubblicaBoxDa,
  sigilla,
  stessiByte,
  type CoppiaChiavi,
} from "../cripto";
import { nomeTestata } from "../formato";
import type { Luogo } from "../luoghi";
import { scriviOperazioni, opMappa, type Segmento } from "./cassaforte-scrittura";
import { mappa } from "./cassaforte-lettura";
import {
  MASSIMO_BYTE_DEPOSITO,
  MASSIMO_DEPOSITI_PER_APERTURA,
  MASSIMO_VOCI_DEPOSITO,
  TESTO_TROPPO_GRANDE,
  TESTO_TROPPO_GRANDE_DA_SCRIVERE,
  eNomeDeposito,
  improntaDelNome,
  leggiCodiceBuca,
  nomeDeposito,
  normalizzaDeposito,
  troppeVoci,
  type Deposito,
  type Esito,
} from "./deposito-formato";
import { opsDelPiano, pianifica, type CambiEsistenti, type Cambio, type Piano } from "./piano";
import type { OpSegmento, StatoCassaforte } from "./stato-cassaforte";
import { StatoCassaforteUtenti } from "./stato-utenti";

export const formatoChiaviDeposito = formati.chiaviDeposito;

export interface FileChiaviDeposito {
  formato: string;
  cassaforte: string;
  pubblica: string;
  privata: string;
}

export function datiAssociatiDeposito(idBunch: string): string {
  return etichette.deposito + "|" + idBunch;
}

const formaNome = /^[0-9a-f]{32}\.json$/;

/** The deposit key files under `dep/`, in name order; anything unreadable is skipped. */
export async function chiaviDeposito(
  luogo: Luogo,
): Promise<{ nome: string; file: FileChiaviDeposito }[]> {
  let nomi: string[];
  try {
    nomi = await luogo.elenca("dep");
  } catch {
    return [];
  }
  const trovati: { nome: string; file: FileChiaviDeposito }[] = [];
  for (const nome of nomi.filter((n) => formaNome.test(n)).sort()) {
    try {
      const dati = await luogo.leggi("dep/" + nome);
      if (dati === null || improntaHex(dati) + ".json" !== nome) continue;
      const o = JSON.parse(decodificaUtf8(dati)) as Partial<FileChiaviDeposito> | null;
      if (o?.formato !== formatoChiaviDeposito) continue;
      if (typeof o.pubblica !== "string" || typeof o.privata !== "string") continue;
      trovati.push({ nome: "dep/" + nome, file: o as FileChiaviDeposito });
    } catch {
      // a damaged or foreign file is not a key file
    }
  }
  return trovati;
}

/**
 * Loads the deposit key pairs that the Bunch key opens. A key file is
 * written only when `dep/` holds none of this Bunch at all: a file someone
 * planted, or one this key does not open, must not be joined by a second,
 * or writers could no longer tell which key is the Bunch's. In a shared
 * Bunch only the founder and administrators write it. `letti`: the key
 * files as `chiaviDeposito` found them, when an opening read them already.
 */
export async function preparaDepositi(
  c: StatoCassaforte,
  letti?: readonly { file: FileChiaviDeposito }[],
): Promise<void> {
  c.controllaAperta();
  const coppie: CoppiaChiavi[] = [];
  let diQuesto = 0;
  for (const { file } of letti ?? (await chiaviDeposito(c.luogo))) {
    if (file.cassaforte !== c.id) continue;
    diQuesto++;
    let privata: Uint8Array | null = null;
    try {
      const pubblica = daBase64url(file.pubblica);
      privata = decifra(c.chiave, daBase64url(file.privata), datiAssociatiDeposito(c.id));
      // A public half that is not the private half's would send deposits
      // to a key this Bunch cannot open.
      if (
        pubblica.length !== misure.chiavePubblica ||
        privata.length !== misure.chiave ||
        !stessiByte(pubblicaBoxDa(privata), pubblica)
      ) {
        azzera(privata);
        continue;
      }
      coppie.push({ pubblica, privata });
    } catch {
      azzera(privata);
      // a key file this Bunch key does not open is someone else's
    }
  }
  // Only whoever may take deposits in makes the pair: another user's
  // opening writes nothing, and fewer writers means fewer rival key files.
  if (coppie.length === 0 && diQuesto === 0 && puoAccogliereDepositi(c)) {
    const nuova = nuovaCoppiaBox();
    const file: FileChiaviDeposito = {
      formato: formatoChiaviDeposito,
      cassaforte: c.id,
      pubblica: aBase64url(nuova.pubblica),
      privata: aBase64url(cifra(c.chiave, nuova.privata, datiAssociatiDeposito(c.id))),
    };
    const dati = jsonBlocco(file);
    try {
      await c.luogo.scriviSeNonEsiste("dep/" + improntaHex(dati) + ".json", dati);
    } catch (e) {
      azzera(nuova.privata);
      throw e;
    }
    coppie.push(nuova);
  }
  for (const vecchia of c.coppie) azzera(vecchia.privata);
  c.coppie = coppie;
}

/** Seals the entries to the Bunch's deposit key and drops them under `in/`, without a password. */
export async function scriviDeposito(
  luogo: Luogo,
  voci: readonly unknown[],
  da: string,
  opzioni: { buca?: string; adesso?: () => number } = {},
): Promise<string> {
  const datiTestata = await luogo.leggi(nomeTestata);
  if (datiTestata === null)
    throw new ErroreCassaforte("In questa cartella non c'è un Bunch morvel.");
  let idBunch = "";
  try {
    const t = JSON.parse(decodificaUtf8(datiTestata)) as { id?: unknown } | null;
    if (typeof t?.id === "string") idBunch = t.id;
  } catch {
    // a header that does not parse has no id; no key file will match
  }
  let pubblica: Uint8Array;
  if (opzioni.buca !== undefined) {
    const buca = leggiCodiceBuca(opzioni.buca);
    if (buca === null)
      throw new ErroreCassaforte("Codice di deposito non valido (atteso «morvel-buca/1:…»).");
    if (buca.idBunch !== idBunch)
      throw new ErroreCassaforte("Il codice di deposito è di un altro Bunch.");
    pubblica = buca.pubblica;
  } else {
    const distinte = [
      ...new Set(
        (await chiaviDeposito(luogo))
          .filter((k) => k.file.cassaforte === idBunch)
          .map((k) => k.file.pubblica),
      ),
    ];
    if (distinte.length === 0)
      throw new ErroreCassaforte(
        "Questo Bunch non accetta ancora depositi: aprilo una volta con la password (con un'app aggiornata).",
      );
    if (distinte.length > 1)
      throw new ErroreCassaforte(
        "Il Bunch ha " +
          distinte.length +
          " chiavi di deposito: una potrebbe essere stata aggiunta da un estraneo. Chiedi al proprietario il codice di deposito («morvel buca») e usa --buca.",
      );
    try {
      pubblica = daBase64url(distinte[0]!);
    } catch {
      throw new ErroreCassaforte("Deposito non apribile con le chiavi di questo Bunch.");
    }
    if (pubblica.length !== misure.chiavePubblica)
      throw new ErroreCassaforte("Deposito non apribile con le chiavi di questo Bunch.");
  }
  // What the receiving side would record as too big is refused here, where
  // the writer still holds the entries.
  if (voci.length > MASSIMO_VOCI_DEPOSITO)
    throw new ErroreCassaforte(TESTO_TROPPO_GRANDE_DA_SCRIVERE);
  const ms = (opzioni.adesso ?? Date.now)();
  const adesso = new Date(ms).toISOString();
  const deposito = normalizzaDeposito(
    { formato: formati.deposito, cassaforte: idBunch, da, creato: adesso, login: [...voci] },
    idBunch,
    adesso,
  );
  if (deposito.login.length === 0) throw new ErroreCassaforte("Niente da depositare.");
  const sigillato = sigilla(pubblica, codificaUtf8(jsonCompatto(deposito)));
  if (sigillato.length > MASSIMO_BYTE_DEPOSITO)
    throw new ErroreCassaforte(TESTO_TROPPO_GRANDE_DA_SCRIVERE);
  const nome = nomeDeposito(ms, improntaHex(sigillato));
  await luogo.scriviSeNonEsiste("in/" + nome, sigillato);
  return nome;
}

/** Opens a deposit with the first held key pair that opens it, and normalises it. */
export function apriDeposito(
  coppie: readonly CoppiaChiavi[],
  dati: Uint8Array,
  idBunch: string,
  adesso: string = new Date().toISOString(),
): Deposito {
  for (const coppia of coppie) {
    let chiaro: Uint8Array;
    try {
      chiaro = apriSigillata(coppia, dati);
    } catch (e) {
      if (e instanceof ErroreCifratura) continue;
      throw e;
    }
    let grezzo: unknown;
    try {
      grezzo = JSON.parse(decodificaUtf8(chiaro));
    } catch {
      throw new ErroreCassaforte("Non è un deposito morvel.");
    } finally {
      azzera(chiaro);
    }
    if (troppeVoci(grezzo)) throw new ErroreCassaforte(TESTO_TROPPO_GRANDE);
    return normalizzaDeposito(grezzo, idBunch, adesso);
  }
  throw new ErroreCassaforte("Deposito non apribile con le chiavi di questo Bunch.");
}

// ---- The open Bunch's side: pending, applied, waiting for confirmation.

/** Applying, confirming and refusing deposits is for whoever administers the Bunch. */
export const TESTO_SOLO_AMMINISTRA = "Solo chi amministra il Bunch accoglie i depositi.";
export const TESTO_RIFIUTATO = "Rifiutato da chi lo ha ricevuto.";

/** A deposit that would change logins that exist, and what it would change. */
export interface DepositoDaConfermare {
  nome: string;
  da: string;
  creato: string;
  cambi: Cambio[];
  creati: string[];
}

export interface RisultatoDepositi {
  esiti: Esito[];
  segmento?: Segmento;
  daConfermare: DepositoDaConfermare[];
}

/** Sorted names under `in/` that no record of `~depositi` covers, by name or by content. */
export async function depositiInAttesa(c: StatoCassaforte): Promise<string[]> {
  c.controllaAperta();
  let nomi: string[];
  try {
    nomi = await c.luogo.elenca("in");
  } catch {
    return [];
  }
  const applicati = mappa(c, "depositi");
  const impronte = new Set([...applicati.keys()].filter(eNomeDeposito).map(improntaDelNome));
  return nomi
    .filter((n) => eNomeDeposito(n) && !applicati.has(n) && !impronte.has(improntaDelNome(n)))
    .sort();
}

/** The recorded deposits, newest `creato` first. */
export function depositiApplicati(c: StatoCassaforte): Esito[] {
  const uscita: Esito[] = [];
  for (const [nome, valore] of mappa(c, "depositi")) {
    const e = (valore as { esito?: unknown }).esito;
    if (typeof e !== "object" || e === null) continue;
    const x = e as Partial<Esito>;
    uscita.push({
      nome,
      da: typeof x.da === "string" ? x.da : "",
      creato: typeof x.creato === "string" ? x.creato : "",
      creati: Array.isArray(x.creati) ? x.creati.filter((v) => typeof v === "string") : [],
      aggiornati: Array.isArray(x.aggiornati)
        ? x.aggiornati.filter((v) => typeof v === "string")
        : [],
      rifiutati: Array.isArray(x.rifiutati)
        ? x.rifiutati.filter(
            (r): r is { codice: string; motivo: string } =>
              typeof r?.codice === "string" && typeof r.motivo === "string",
          )
        : [],
      ...(typeof x.errore === "string" ? { errore: x.errore } : {}),
    });
  }
  return uscita.sort((a, b) => (a.creato < b.creato ? 1 : a.creato > b.creato ? -1 : 0));
}

export function puoAccogliereDepositi(c: StatoCassaforte): boolean {
  if (!c.multiutente()) return true;
  // Permissions on record outlive a revocation or a departure; taking
  // deposits in does not.
  if (c instanceof StatoCassaforteUtenti && c.fuori) return false;
  return c.autoreAmministra(c.idUtente);
}

function controllaPermesso(c: StatoCassaforte): void {
  c.controllaAperta();
  if (!puoAccogliereDepositi(c)) throw new ErroreCassaforte(TESTO_SOLO_AMMINISTRA);
}

/** A deposit read from the place: opened, failed (recorded), or absent or damaged (left pending). */
type Letto =
  | { tipo: "aperto"; deposito: Deposito }
  | { tipo: "fallito"; errore: string }
  | { tipo: "in-attesa" };

async function leggiDeposito(c: StatoCassaforte, nome: string, t: string): Promise<Letto> {
  let dati: Uint8Array | null;
  try {
    dati = await c.luogo.leggi("in/" + nome);
  } catch {
    return { tipo: "in-attesa" };
  }
  if (dati === null) return { tipo: "in-attesa" };
  // Too big already is too big once whole: recorded at once, so that no
  // opening hashes it again.
  if (dati.length > MASSIMO_BYTE_DEPOSITO) return { tipo: "fallito", errore: TESTO_TROPPO_GRANDE };
  // A file still being copied, or changed, is looked at again next time:
  // recording it would lose the deposit once it arrives whole.
  if (improntaHex(dati) !== improntaDelNome(nome)) return { tipo: "in-attesa" };
  try {
    return { tipo: "aperto", deposito: apriDeposito(c.coppie, dati, c.id, t) };
  } catch (e) {
    return { tipo: "fallito", errore: e instanceof Error ? e.message : String(e) };
  }
}

function esitoVuoto(nome: string, t: string): Esito {
  return { nome, da: "", creato: t, creati: [], aggiornati: [], rifiutati: [] };
}

/**
 * The record id of a deposited new login: derived from its code in a Bunch
 * that is not multi-user, so two devices applying one deposit write one
 * record; fresh when the derived id already has operations (a collision
 * must never join two logins), and always fresh in a multi-user Bunch.
 */
export function idDaDeposito(c: StatoCassaforte, codice: string): string | null {
  if (c.multiutente()) return null;
  const testo = improntaHex(codificaUtf8(etichette.recordDeposito + "|" + c.id + "|" + codice));
  const id = aBase64url(codificaUtf8(testo)).slice(0, 16);
  return c.opsPerRec.has(id) ? null : id;
}

function pianificaDeposito(
  c: StatoCassaforte,
  deposito: Deposito,
  t: string,
  piano: Piano,
  esito: Esito,
  usati: Set<string>,
  cambi?: CambiEsistenti,
): void {
  esito.da = deposito.da;
  esito.creato = deposito.creato;
  pianifica(c, deposito.login, "deposito: " + deposito.da, t, piano, esito, usati, cambi);
}

function senzaNome(e: Esito): Omit<Esito, "nome"> {
  const resto: Partial<Esito> = { ...e };
  delete resto.nome;
  return resto as Omit<Esito, "nome">;
}

async function scriviEsiti(
  c: StatoCassaforte,
  ops: OpSegmento[],
  esiti: readonly Esito[],
  t: string,
): Promise<Segmento> {
  const cambi: Record<string, Record<string, unknown>> = {};
  for (const e of esiti) cambi[e.nome] = { t, esito: senzaNome(e) };
  return scriviOperazioni(c, [...ops, opMappa(c, "depositi", cambi)]);
}

/**
 * Applies the pending deposits that change no login of the Bunch, each
 * planned alone first; those that would change one wait for confirmation,
 * neither applied in part nor recorded. Null when nothing is pending.
 */
export async function applicaDepositi(c: StatoCassaforte): Promise<RisultatoDepositi | null> {
  controllaPermesso(c);
  const nomi = await depositiInAttesa(c);
  if (nomi.length === 0) return null;
  const t = new Date(c.orologio.adesso()).toISOString();
  const piano: Piano = new Map();
  const usati = new Set<string>();
  const esiti: Esito[] = [];
  const daConfermare: DepositoDaConfermare[] = [];
  for (const nome of nomi) {
    if (esiti.length >= MASSIMO_DEPOSITI_PER_APERTURA) break;
    const letto = await leggiDeposito(c, nome, t);
    if (letto.tipo === "in-attesa") continue;
    const esito = esitoVuoto(nome, t);
    if (letto.tipo === "fallito") {
      esito.errore = letto.errore;
      esiti.push(esito);
      continue;
    }
    const prova = proveDa(c, nome, letto.deposito, t);
    if (prova.cambi.length > 0) {
      daConfermare.push(soloVisibile(prova));
      continue;
    }
    // A deposit that touches no code of this run so far plans the same in
    // the run as alone: its plan is taken as it is, not made twice.
    if (![...prova.usati].some((k) => usati.has(k))) {
      for (const [k, v] of prova.piano) piano.set(k, v);
      for (const k of prova.usati) usati.add(k);
      esiti.push(prova.esito);
      continue;
    }
    pianificaDeposito(c, letto.deposito, t, piano, esito, usati);
    esiti.push(esito);
  }
  if (esiti.length === 0) return { esiti, daConfermare };
  const ops = opsDelPiano(c, piano, t, (codice) => idDaDeposito(c, codice));
  const segmento = await scriviEsiti(c, ops, esiti, t);
  return { esiti, segmento, daConfermare };
}

/** Plans one deposit alone against the Bunch, to tell what it would change. */
function proveDa(
  c: StatoCassaforte,
  nome: string,
  deposito: Deposito,
  t: string,
): DepositoDaConfermare & { piano: Piano; esito: Esito; usati: Set<string> } {
  const esito = esitoVuoto(nome, t);
  const cambi: CambiEsistenti = new Map();
  const piano: Piano = new Map();
  const usati = new Set<string>();
  pianificaDeposito(c, deposito, t, piano, esito, usati, cambi);
  return {
    nome,
    da: deposito.da,
    creato: deposito.creato,
    cambi: [...cambi.values()],
    creati: esito.creati,
    piano,
    esito,
    usati,
  };
}

function soloVisibile(p: ReturnType<typeof proveDa>): DepositoDaConfermare {
  return { nome: p.nome, da: p.da, creato: p.creato, cambi: p.cambi, creati: p.creati };
}

/** The pending deposits that would change logins that exist, with what they would change. */
export async function depositiDaConfermare(c: StatoCassaforte): Promise<DepositoDaConfermare[]> {
  c.controllaAperta();
  // Nothing waits for the word of someone who may not give it.
  if (!puoAccogliereDepositi(c)) return [];
  const t = new Date(c.orologio.adesso()).toISOString();
  const uscita: DepositoDaConfermare[] = [];
  for (const nome of await depositiInAttesa(c)) {
    const letto = await leggiDeposito(c, nome, t);
    if (letto.tipo !== "aperto") continue;
    const prova = proveDa(c, nome, letto.deposito, t);
    if (prova.cambi.length > 0) uscita.push(soloVisibile(prova));
  }
  return uscita;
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
): Promise<{ esito: Esito; segmento: Segmento }> {
  controllaPermesso(c);
  const t = new Date(c.orologio.adesso()).toISOString();
  const letto = await depositoPendente(c, nome, t);
  if (letto.tipo === "in-attesa")
    throw new ErroreCassaforte("Deposito non ancora leggibile per intero: riprova più tardi.");
  const esito = esitoVuoto(nome, t);
  const piano: Piano = new Map();
  if (letto.tipo === "fallito") esito.errore = letto.errore;
  else pianificaDeposito(c, letto.deposito, t, piano, esito, new Set());
  const ops = opsDelPiano(c, piano, t, (codice) => idDaDeposito(c, codice));
  return { esito, segmento: await scriviEsiti(c, ops, [esito], t) };
}

/** Records a waiting deposit as refused: it is never offered again. */
export async function rifiutaDeposito(
  c: StatoCassaforte,
  nome: string,
): Promise<{ esito: Esito; segmento: Segmento }> {
  controllaPermesso(c);
  const t = new Date(c.orologio.adesso()).toISOString();
  const letto = await depositoPendente(c, nome, t);
  const esito = esitoVuoto(nome, t);
  if (letto.tipo === "aperto") {
    esito.da = letto.deposito.da;
    esito.creato = letto.deposito.creato;
  }
  esito.errore = TESTO_RIFIUTATO;
  return { esito, segmento: await scriviEsiti(c, [], [esito], t) };
}

/** Plans and writes an import into the open Bunch; user imports merge at once. */
export async function importaVoci(
  c: StatoCassaforte,
  voci: readonly unknown[],
  etichetta: string,
): Promise<{ esito: Esito; segmento?: Segmento }> {
  c.controllaAperta();
  const t = new Date(c.orologio.adesso()).toISOString();
  const normalizzate = normalizzaDeposito(
    { formato: formati.deposito, cassaforte: c.id, da: etichetta, creato: t, login: [...voci] },
    c.id,
    t,
  ).login;
  const esito: Esito = { ...esitoVuoto(etichetta, t), da: etichetta };
  const piano: Piano = new Map();
  pianifica(c, normalizzate, etichetta, t, piano, esito, new Set());
  if (piano.size === 0) return { esito };
  return { esito, segmento: await scriviOperazioni(c, opsDelPiano(c, piano, t)) };
}
