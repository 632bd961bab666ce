// The state of an open Bunch and the seams where users, access blocks and
// sharing will add their rules. Reading, writing and deposits work on this
// state; the open Bunch (`Cassaforte`) extends it with its life (create,
// open, close) and the methods its callers use. Keeping the state here lets
// those modules import it without importing the class that composes them.

import { ErroreCassaforte, ErroreCifratura } from "../base";
import type { CoppiaChiavi, Identita } from "../cripto";
import {
  Orologio,
  nuovoIdRecord,
  type Firmatario,
  type Operazione,
  type TestataBunch,
  type TestataLogin,
} from "../formato";
import type { Luogo } from "../luoghi";
import { AutoriOperazioni } from "./autori-operazioni";

const testoSenzaUtenti = "I login privati richiedono gli utenti del Bunch, non ancora attivi qui.";

/** An operation as accepted from a segment. */
export type OpSegmento = Operazione;

/** One entry of the login list. */
export interface VoceElenco {
  rec: string;
  testata: TestataLogin;
  versione: string;
  hlc: string;
  eliminato: boolean;
  conflitti: number;
  codiceDoppio: boolean;
}

/** The login list as last built, with the count of hidden private logins it found. */
export interface ElencoCalcolato {
  voci: readonly VoceElenco[];
  nascosti: number;
  /** Of `nascosti`, those whose login is not deleted. */
  nascostiVivi: number;
  /** Each record's place in the reading, which orders equal descriptions. */
  posto: Map<string, number>;
  /** Plain logins changed since: their entries are updated before the next answer. */
  cambiati: Set<string>;
}

/**
 * The codes in use by the logins the list shows (not deleted, readable),
 * and the records a later segment touched, to read again before the next
 * answer.
 */
export interface IndiceCodici {
  perCodice: Map<string, Set<string>>;
  codiceDi: Map<string, string>;
  daRileggere: Set<string>;
}

/** Which segments count once the Bunch has users. */
export interface PoliticaSegmenti {
  prima: Set<string> | null;
  esclusi: Map<string, Set<string>>;
  /** Departed user → the segments her exits list; her other signed segments count only as her exit. */
  usciti: Map<string, Set<string>>;
}

export interface MetaSegmento {
  autore: string;
  firmato: boolean;
  chiaveFirma: string | null;
  chiaveBunch: Uint8Array;
}

export interface ChiaveEpoca {
  epoca: number;
  k: Uint8Array;
  fidata: boolean;
}

/**
 * The deposit key a device remembers of a Bunch: the public half (base64url)
 * and the key file's bytes (base64url), encrypted with the Bunch key as in
 * the place, so that they can be written back as they were.
 */
export interface ChiaveDepositoRicordata {
  pubblica: string;
  file?: string;
}

export interface OpzioniCassaforte {
  /** Time source in milliseconds for the clock and the future-date window (tests inject one). */
  adesso?: () => number;
  /** The deposit key this device remembers of the Bunch: written back rather than a new one. */
  chiaveDeposito?: ChiaveDepositoRicordata;
}

export class StatoCassaforte {
  testata: TestataBunch;
  luogo: Luogo;
  chiave: Uint8Array;
  dispositivo: string;
  opsPerRec = new Map<string, OpSegmento[]>();
  segmentiLetti = new Set<string>();
  segmentiScartati = new Map<string, string>();
  chiaviLogin = new Map<string, Uint8Array>();
  // Kept per operation in plain maps, dropped with the accepted operations
  // (`azzeraStato`, closing): an opening sets them for every login, and a
  // weak map's entries cost far more to set and to walk in every collection.
  cacheTestate = new Map<OpSegmento, TestataLogin>();
  coppie: CoppiaChiavi[] = [];
  /** The deposit key this device remembers of the Bunch, as the opening was told. */
  chiaveDepositoRicordata: ChiaveDepositoRicordata | null;
  orologio: Orologio;
  chiusa = false;
  illeggibili = new Set<string>();
  identita: Identita | null = null;
  idUtente = "fondatore";
  radice: string | null = null;
  kekRecupero: Uint8Array | null = null;
  segmentiInSospeso = new Map<string, { dati: Uint8Array; motivo: string }>();
  grezzi = new Map<string, Uint8Array>();
  definitivi = new Set<string>();
  metaSeg = new Map<string, MetaSegmento>();
  segDi = new Map<OpSegmento, string>();
  /** Read through `segDi` and `metaSeg`, which the accepted operations fill and empty. */
  autoreDi = new AutoriOperazioni(this.segDi, this.metaSeg);
  chiavi: ChiaveEpoca[];
  scelta: Uint8Array | null = null;
  /** Whether the opening key was trusted from the start (the founder's) or waits for a block. */
  chiaveInizialeFidata: boolean;
  conUtenti = false;
  trapelate = new Set<string>();
  accessi: unknown[] = [];
  accessiVisti = new Set<string>();
  accessiGrezzi = new Map<string, Uint8Array>();
  blocchiAltrui = new Map<string, Uint8Array>();
  politica: PoliticaSegmenti = { prima: null, esclusi: new Map(), usciti: new Map() };
  cacheUtenti: unknown = null;
  chiaviPerRec = new Map<string, Uint8Array[]>();
  nascosti = 0;
  apreCache = new WeakMap<OpSegmento, boolean>();
  originiRevoche = new Map<string, string[]>();
  /** The last reading did not settle: saves are refused until a reload settles it. */
  instabile = false;
  /**
   * The login list by "with deleted logins", kept because every keystroke
   * and every redraw asks for it and building it decrypts and sorts every
   * login. Whatever changes what the list reads (an accepted segment, a
   * reset of the reading, a new key, closing) drops it.
   */
  cacheElenco = new Map<boolean, ElencoCalcolato>();
  /**
   * Kept beside the list for saves, which check every code against those in
   * use: after a segment that touched only plain logins it re-reads just
   * those, where the list is built again whole. Dropped with the list by
   * anything else.
   */
  indiceCodici: IndiceCodici | null = null;

  constructor(
    testata: TestataBunch,
    luogo: Luogo,
    chiave: Uint8Array,
    dispositivo: string,
    fidata = true,
    opzioni: OpzioniCassaforte = {},
  ) {
    this.testata = testata;
    this.luogo = luogo;
    this.chiave = chiave;
    this.dispositivo = dispositivo;
    this.orologio = new Orologio(dispositivo, opzioni.adesso);
    this.chiaveDepositoRicordata = opzioni.chiaveDeposito ?? null;
    this.chiavi = [{ epoca: 0, k: chiave, fidata }];
    this.chiaveInizialeFidata = fidata;
  }

  get id(): string {
    return this.testata.id;
  }
  get radiceFiducia(): string | null {
    return this.radice;
  }
  get apertaConRecupero(): boolean {
    return this.kekRecupero !== null;
  }
  get titolareRecupero(): string {
    return this.idUtente || "fondatore";
  }
  get aperta(): boolean {
    return !this.chiusa;
  }

  // ---- Seams for users, access blocks and sharing. For a Bunch of the
  // founder alone: users are not active, segments are unsigned, every
  // version is visible and every login may be changed.

  utentiAttivi(): boolean {
    return false;
  }
  multiutente(): boolean {
    return false;
  }
  /** Refuses writing when the opener is no longer part of the Bunch; the founder alone always is. */
  controllaDentro(): void {}
  /** What the keys' trust rests on; a change makes a reload start over. */
  firmaFiducia(): string {
    return "";
  }
  /** Starts trust and the accepted state over; a Bunch of the founder alone has nothing to redo. */
  ricominciaFiducia(): void {}
  calcolaPolitica(): PoliticaSegmenti {
    return { prima: null, esclusi: new Map(), usciti: new Map() };
  }
  /** The user id of a signing key: only the founder's key is known here. */
  risolviFirmatario(chiave: string): string | undefined {
    return this.radice !== null && chiave === this.radice ? "fondatore" : undefined;
  }
  autoreAmministra(autore: string): boolean {
    return autore === "fondatore";
  }
  /** Whether the author administers now: the founder, or an administrator still in the Bunch. */
  amministraOra(autore: string): boolean {
    return autore === "fondatore";
  }
  versioneAutorizzata(_rec: string, _op: OpSegmento): boolean {
    return true;
  }
  puoModificare(_rec: string): boolean {
    return true;
  }
  /** A private record's login key comes from this user's envelope, which needs the users' keys. */
  chiavePrivata(_op: OpSegmento): Uint8Array {
    throw new ErroreCifratura();
  }
  /** The id of a new login; a private one needs the users' keys. */
  idNuovo(privato: boolean | undefined): string {
    if (privato === true) throw new ErroreCassaforte(testoSenzaUtenti);
    return nuovoIdRecord();
  }
  /** The envelopes and access list of a private version. */
  materialePrivato(
    _rec: string,
    _chiaveLogin: Uint8Array,
    _acl: unknown,
  ): {
    buste: Record<string, string>;
    acl: { proprietario: string; accesso: Record<string, string> };
  } {
    throw new ErroreCassaforte(testoSenzaUtenti);
  }
  /** Whether the next version of a record must draw a new login key (its key was handed on). */
  daRichiavare(_rec: string): boolean {
    return false;
  }
  /** Versions the others read but this caller cannot, which her next version takes in. */
  daUnire(_rec: string): string[] {
    return [];
  }
  /** Reads the access blocks; answers the remembered ones (name → bytes) taken in that the place lacked. */
  async caricaAccessi(_ricordati?: ReadonlyMap<string, Uint8Array>): Promise<string[]> {
    return [];
  }
  aggiornaChiavi(): boolean {
    return false;
  }
  /** Segments are signed once the users are active. */
  firmatario(): Firmatario | null {
    return this.identita !== null && this.utentiAttivi()
      ? { id: this.idUtente, identita: this.identita }
      : null;
  }
  /** The key new segments are written with: the current epoch's, or the Bunch key. */
  chiaveScrittura(): Uint8Array {
    return this.scelta ?? this.chiave;
  }

  /** Drops the kept login list; the next reading builds it again. */
  invalidaElenco(): void {
    // Called for every segment taken in while a Bunch opens, when there is
    // nothing kept yet: clearing a map allocates it a new table even when empty.
    if (this.cacheElenco.size > 0) this.cacheElenco.clear();
    this.indiceCodici = null;
  }

  controllaAperta(): void {
    if (this.chiusa) throw new ErroreCassaforte("Il Bunch è chiuso.");
  }
}
