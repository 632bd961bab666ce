// The types, texts and timings of the manager (`Gestore`): what it needs of
// the open Bunch and of the place factory, and the records it shows the
// screens (progress of a synchronisation, phase, origin).

import type { RecordLapide } from "../base";
import type { ChiaveDepositoRicordata, ConfermaAltriRecuperi, MemoriaBunch } from "../cassaforte";
import type { ParametriKdf } from "../cripto";
import { validaTestata, type Blocco, type TestataBunch } from "../formato";
import type { Luogo } from "../luoghi";
import type { Copia } from "../registro";
import type { Causa } from "./esiti-replica";
import type { PassoSincronia, StatoReplica } from "./sincronia";

/** What the manager uses of an open Bunch. */
export interface CassaforteGestita {
  readonly id: string;
  readonly testata: TestataBunch;
  readonly luogo: Luogo;
  ricarica(): Promise<unknown>;
  cambiaLuogo(luogo: Luogo): void;
  chiudi(): void;
  salva(
    rec: string | null,
    testata: unknown,
    corpo: unknown,
    unisce?: string[],
  ): Promise<{ rec: string; segmento: Blocco }>;
  elimina(rec: string): Promise<Blocco>;
  scriviMappa(nome: string, voci: Record<string, unknown>): Promise<Blocco>;
  mappa(nome: string): ReadonlyMap<string, unknown> | Readonly<Record<string, unknown>>;
  /** The trust root, and whether the Bunch has several users. */
  readonly radiceFiducia?: string | null;
  multiutente?(): boolean;
  /** The signing keys of those who administer it now (the founder first). */
  amministratori?(): string[];
  /** Names of the accepted segments, and the bytes read of each. */
  readonly segmentiLetti?: ReadonlySet<string>;
  readonly grezzi?: ReadonlyMap<string, Uint8Array>;
  /** Segments set aside, with the reason of each. */
  readonly scartati?: ReadonlyMap<string, string>;
  /** What this device must remember against replicas put back in time, and reading with it. */
  memoriaDaTenere?(): MemoriaBunch;
  ripristina?(memoria: MemoriaBunch): Promise<Blocco[]>;
  /** The trusted Bunch keys, which alone may prove a tombstone. */
  chiaviFidate?(): Uint8Array[];
  /** Deposits: applying the pending ones, and those waiting for confirmation. */
  applicaDepositi?(): Promise<
    ({ esiti: unknown[]; segmenti: Blocco[] } & AttesaDepositiGestita) | null
  >;
  attesaDepositi?(): Promise<AttesaDepositiGestita>;
  /** Whether this opener may apply, confirm and refuse deposits. */
  puoAccogliereDepositi?(): boolean;
  confermaDeposito?(nome: string): Promise<{ esito: unknown; segmenti: Blocco[] }>;
  rifiutaDeposito?(nome: string): Promise<{ esito: unknown; segmenti: Blocco[] }>;
  /** Checks the place's deposit key against the remembered one (null: none remembered). */
  verificaChiaveDeposito?(ricordata: ChiaveDepositoRicordata | null): Promise<{
    ricorda: ChiaveDepositoRicordata | null;
    estranea: boolean;
    scritto: Blocco | null;
  }>;
}

/** The deposits waiting for the owner's word, and how many more a run did not look at. */
export interface AttesaDepositiGestita {
  daConfermare: unknown[];
  altriInAttesa: number;
}

/** A step of the work after an opening. */
export type PassoDopoApertura =
  "sincronizzazione" | "utenti" | "sorelle" | "chiave-deposito" | "depositi";

/**
 * What the work after an opening must tell: a step that failed ("errore"),
 * or something a step found that the user must know ("avviso").
 */
export interface ProblemaDopoApertura {
  passo: PassoDopoApertura;
  genere: "errore" | "avviso";
  messaggio: string;
}

/**
 * A Bunch found put back in time: fewer segments than this device had
 * seen, or without blocks it remembers (a revocation, an exit, a save not
 * yet spread). What the device still held is written back.
 */
export interface RitornoIndietro {
  idBunch: string;
  /** The replica found behind, when it is known; otherwise every replica reached was. */
  descrizione: string | null;
  /** At least how many segments this device had seen are in no replica reached. */
  persi: number;
  /** How many blocks this device wrote back. */
  riscritti: number;
}

/** The founder's confirmation: given, or asked with the fingerprint. */
export type ConfermaFondatoreGestore = boolean | ((impronta: string) => boolean | Promise<boolean>);

/** What an opening is told from the registry. */
export interface OpzioniApertura {
  radiceAttesa?: string;
  accessiNoti?: string[];
  pretendiRadice?: boolean;
  confermaFondatore?: ConfermaFondatoreGestore;
  conUtenti?: boolean;
  tuttiGliAccessi?: boolean;
  confermaAltriRecuperi?: ConfermaAltriRecuperi;
  /** The deposit key this device remembers: written back, if missing, rather than a new one. */
  chiaveDeposito?: ChiaveDepositoRicordata;
}

/** What a new Bunch is made with. */
export interface DatiNuovoBunch {
  etichetta: string;
  password: string;
  dispositivo: string;
  kdf?: ParametriKdf;
}

/** How Bunches are read and opened: the open-Bunch class's static side. */
export interface ApritoreCassaforti<C extends CassaforteGestita = CassaforteGestita> {
  leggiTestata(luogo: Luogo): Promise<TestataBunch | null>;
  /** Creates a Bunch in an empty place and answers it open; absent where no Bunch is made. */
  crea?(luogo: Luogo, dati: DatiNuovoBunch): Promise<C>;
  apri(luogo: Luogo, password: string, dispositivo: string, opzioni: OpzioniApertura): Promise<C>;
  apriConRecupero(
    luogo: Luogo,
    codice: string,
    dispositivo: string,
    opzioni: OpzioniApertura,
  ): Promise<C>;
}

/** What the manager uses of the place factory. */
export interface FabbricaLuoghi {
  apri(copia: Copia): Promise<Luogo>;
  /** The sibling ".morvel" files of a disk single-file replica (conflict copies, leftovers). */
  vicine?(copia: Copia): Promise<Luogo[]>;
  /** True for a place this device may only read. */
  soloLettura?(copia: Copia): Promise<boolean>;
}

/** Blocks brought back into a replica from a conflict copy or an overwritten revision. */
export interface ConflittoRipreso {
  /** The registry id of the replica that received them. */
  idCopia: string;
  /** Where they came from: the conflict copy, or the replica's own earlier versions. */
  file: string;
  /** How many were written, added up since the page started. */
  ripresi: number;
}

/** Progress of a long call: its step, how much is done, out of how much. */
export type Avanzamento = (passo: string, fatto: number, totale: number) => void;

export interface OpzioniGestore<C extends CassaforteGestita> {
  /** How Bunches are read and opened; the open-Bunch class by default. */
  apritore?: ApritoreCassaforti<C>;
  /** Mirrors the can-exit state to the host; never fails. */
  impostaPuoUscire?: (valore: boolean) => Promise<void>;
  casuali?: (n: number) => Uint8Array;
}

export interface OpzioniApri {
  recupero?: string;
  /** Asked, with an estimate of the time, before trying unlikely recovery blocks. */
  confermaAltriRecuperi?: ConfermaAltriRecuperi;
  /** Asked with the founder's fingerprint at an invited user's first opening here. */
  confermaFondatore?: ConfermaFondatoreGestore;
  /** Tries every group of access blocks, not only the likeliest ones. */
  tuttiGliAccessi?: boolean;
  sottofondo?: boolean;
  /**
   * With `sottofondo`, the background work starts once this settles: the
   * screen draws the Bunch first, with the page's thread to itself.
   */
  avvio?: Promise<unknown>;
  dopo?: () => void;
  /** The Bunch is handed to the opener already open: no key is derived early for it. */
  consegnata?: boolean;
  /**
   * The user gave up waiting: an opening that ends after this is closed at
   * once (its keys wiped) and refused, so nothing opens behind their back.
   */
  segnale?: AbortSignal;
}

/** The refusal of an opening the user abandoned. */
export const TESTO_APERTURA_ANNULLATA = "Apertura annullata.";

export type Fase = "in-corso" | "in-attesa" | "errore" | "ferma";
export type Origine = "automatica" | "utente";

export interface VoceProgresso {
  id: string;
  descrizione: string;
  tipo: string;
  occasionale: boolean;
  stato: "attesa" | StatoReplica;
  ricevuti: number;
  errore?: string;
  causa?: Causa | null;
}

export interface ProgressoSincronia {
  idBunch: string;
  etichetta: string;
  iniziata: number;
  finita?: number;
  passo: PassoSincronia;
  fatto: number;
  totale: number;
  origine: Origine;
  copie: VoceProgresso[];
  esito?: "ok" | "parziale" | "errore";
  errore?: string;
}

export const TESTO_NESSUN_APERTO = "Nessun Bunch aperto.";
export const TESTO_SCONOSCIUTO = "Bunch sconosciuto su questo dispositivo.";
export const TESTO_LAPIDI_APRI =
  "Questo Bunch risulta cancellato su un altro dispositivo (al posto delle repliche c'è una lapide): il pannello Bunch dice da chi e quando, e lì puoi verificare la lapide con la password o togliere il Bunch dall'elenco.";
export const TESTO_DISSOCIATE =
  "Tutte le repliche di questo Bunch sono dissociate: riassociane una.";
export const TESTO_LAPIDI_SYNC =
  "Il Bunch risulta cancellato su un altro dispositivo (al posto della replica c'è una lapide): verifica e conferma dal pannello Bunch.";
export const TESTO_LAPIDE_DA_VERIFICARE =
  "Al posto della replica c'è una lapide che si può verificare solo a Bunch aperto: apri il Bunch con la password.";
export const TESTO_LAPIDE_SEGNATA =
  "Al posto della replica c'è una lapide, e nessun'altra replica raggiungibile ha ancora il Bunch: verifica la lapide dal pannello Bunch.";
export const TESTO_LAPIDE_FALSA =
  "La replica contiene una lapide falsa (non fatta con la chiave di questo Bunch da chi lo amministra): ignorata.";
export const TESTO_SENZA_TESTATA = "Nessuna replica raggiungibile per leggere la testata.";
export const TESTO_SENZA_TRASFERIMENTO = "Nessuna replica raggiungibile da cui creare il file.";

export const ATTESA_DOPO_MODIFICA_MS = 30_000;
export const SCALA_RIPROVA_S: readonly number[] = [2, 5, 15, 30, 60];
/** How often every block of a replica is read back and checked, at most. */
export const INTERVALLO_VERIFICA_MS = 24 * 60 * 60 * 1000;

/**
 * The replicas whose every block is due to be read back and checked: never
 * checked, or last checked a day ago or more. A time ahead of the clock by a
 * day or more counts as due too, so a clock that was wrong once never
 * postpones the check for ever.
 */
export function copieDaVerificare(copie: readonly Copia[], ora: number): Set<string> {
  const dovute = new Set<string>();
  for (const c of copie) {
    const ultima = c.verificata === undefined ? NaN : Date.parse(c.verificata);
    if (Number.isNaN(ultima) || Math.abs(ora - ultima) >= INTERVALLO_VERIFICA_MS) dovute.add(c.id);
  }
  return dovute;
}

/** A tombstone proven with the Bunch's keys, one that failed, or one that cannot be checked yet. */
export type GiudizioLapide = "vera" | "falsa" | "ignota";

export function eErroreLapide(e: unknown): e is { lapide: RecordLapide } {
  return (
    e instanceof Error &&
    e.name === "ErroreLapide" &&
    typeof (e as { lapide?: unknown }).lapide === "object"
  );
}

export function testataValida(t: unknown): TestataBunch | null {
  try {
    return t === undefined ? null : validaTestata(t);
  } catch {
    return null;
  }
}
