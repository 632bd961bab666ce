// Deposits: logins that anyone who can write into a place drops for its
// Bunch without the password, sealed to the Bunch's deposit key (see
// chiave-deposito.ts); what the open Bunch reads of them; and the import of
// entries into the open Bunch, which plans the same way.

import { ErroreCassaforte, ErroreCifratura, etichette, formati } from "../base";
import {
  aBase64url,
  apriSigillata,
  azzera,
  codificaUtf8,
  decodificaUtf8,
  improntaHex,
  jsonCompatto,
  sigilla,
  type CoppiaChiavi,
} from "../cripto";
import type { Luogo } from "../luoghi";
import { scriviOperazioni, type Segmento } from "./cassaforte-scrittura";
import { mappa } from "./mappa-record";
import { chiavePerDepositare, puoAccogliereDepositi } from "./chiave-deposito";
import {
  MASSIMO_BYTE_DEPOSITO,
  MASSIMO_VOCI_DEPOSITO,
  TESTO_TROPPO_GRANDE,
  TESTO_TROPPO_GRANDE_DA_SCRIVERE,
  eNomeDeposito,
  improntaDelNome,
  nomeDeposito,
  normalizzaDeposito,
  troppeVoci,
  type Deposito,
  type Esito,
} from "./deposito-formato";
import { opsDelPiano, pianifica, type CambiEsistenti, type Piano } from "./piano";
import type { StatoCassaforte } from "./stato-cassaforte";

/** Seals the entries to the Bunch's deposit key and drops them under `in/`, without a password. */
export async function scriviDeposito(
  luogo: Luogo,
  voci: readonly unknown[],
  da: string,
  opzioni: { buca?: string; adesso?: () => number } = {},
): Promise<string> {
  const { idBunch, pubblica } = await chiavePerDepositare(luogo, opzioni.buca);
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

// ---- The open Bunch's side: pending and applied deposits, and the pieces
// the deposit run (giro-depositi.ts) is made of.

/** Applying, confirming and refusing deposits is for whoever administers the Bunch. */
export const TESTO_SOLO_AMMINISTRA = "Solo chi amministra il Bunch accoglie i depositi.";
export const TESTO_RIFIUTATO = "Rifiutato da chi lo ha ricevuto.";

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

export function controllaPermesso(c: StatoCassaforte): void {
  c.controllaAperta();
  if (!puoAccogliereDepositi(c)) throw new ErroreCassaforte(TESTO_SOLO_AMMINISTRA);
}

/**
 * A deposit read from the place: opened, failed (recorded), or absent or
 * damaged (left pending); `byte` is how much was read.
 */
export type Letto =
  | { tipo: "aperto"; deposito: Deposito; byte: number }
  | { tipo: "fallito"; errore: string; byte: number }
  | { tipo: "in-attesa"; byte: number };

export async function leggiDeposito(c: StatoCassaforte, nome: string, t: string): Promise<Letto> {
  let dati: Uint8Array | null;
  try {
    dati = await c.luogo.leggi("in/" + nome);
  } catch {
    return { tipo: "in-attesa", byte: 0 };
  }
  if (dati === null) return { tipo: "in-attesa", byte: 0 };
  const byte = dati.length;
  // Too big already is too big once whole: recorded at once, so that no
  // opening hashes it again.
  if (dati.length > MASSIMO_BYTE_DEPOSITO)
    return { tipo: "fallito", errore: TESTO_TROPPO_GRANDE, byte };
  // A file still being copied, or changed, is looked at again next time:
  // recording it would lose the deposit once it arrives whole.
  if (improntaHex(dati) !== improntaDelNome(nome)) return { tipo: "in-attesa", byte };
  try {
    return { tipo: "aperto", deposito: apriDeposito(c.coppie, dati, c.id, t), byte };
  } catch (e) {
    return { tipo: "fallito", errore: messaggioDi(e), byte };
  }
}

export function messaggioDi(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

export function esitoVuoto(nome: string, t: string): Esito {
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

export function pianificaDeposito(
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
