// What the interface needs from the engine: the device registry, the place
// factory and the manager, seen only through the members the shell and its
// screens use. The real engine classes satisfy these shapes; the shell's
// test bench supplies doubles of the smaller ones.

import type { ChiaveAttributo, CorpoLogin, TestataLogin } from "../../engine/formato";
import type { Luogo } from "../../engine/luoghi";

/** A replica as the registry records it (the fields the screens read). */
export interface CopiaVista {
  readonly id: string;
  readonly tipo: string;
  readonly descrizione: string;
  readonly dissociata?: boolean;
  readonly daAllineare?: boolean;
  readonly lapide?: unknown;
  readonly rif?: unknown;
  readonly formato?: string;
  readonly morta?: boolean;
  readonly occasionale?: boolean;
  readonly idGlobale?: string;
  readonly ultimoAllineamento?: string;
  readonly ultimoEsito?: string;
}

/** A Bunch known on this device. */
export interface VoceVista {
  readonly id: string;
  readonly etichetta: string;
  readonly copie: readonly CopiaVista[];
  readonly ultimaApertura?: string;
  readonly copiaPreferita?: string;
  readonly nonQui?: readonly string[];
  /** The Bunch's deposit key as this device remembers it (public half, base64url). */
  readonly chiaveDeposito?: { readonly pubblica: string };
}

/** The device registry. Reads are synchronous; changes are awaited. */
export interface RegistroVista {
  readonly dispositivo: string;
  readonly nomeDispositivo: string;
  cassaforti(): readonly VoceVista[];
  voce(id: string): VoceVista | undefined;
  /** Replicas waiting for changes, of one Bunch or of all. */
  inAttesa(id?: string): number;
  impostaNomeDispositivo(nome: string): Promise<unknown>;
  ricarica(): Promise<unknown>;
}

/**
 * The registry's own changes to a Bunch entry: the replica actions that need
 * no manager (rename here, prefer, dissociate and associate again, mark
 * removable). A double without them shows none of these actions.
 */
export interface RegistroRepliche extends RegistroVista {
  rinomina(id: string, etichetta: string): Promise<unknown>;
  impostaPreferita(id: string, idCopia: string): Promise<unknown>;
  dissocia(id: string, idCopia: string): Promise<unknown>;
  riassocia(id: string, idCopia: string): Promise<unknown>;
  impostaOccasionale(id: string, idCopia: string, si: boolean): Promise<unknown>;
}

/** Whether the registry serves the replica actions. */
export function registroRepliche(r: RegistroVista): r is RegistroRepliche {
  const x = r as Partial<RegistroRepliche>;
  return (
    typeof x.rinomina === "function" &&
    typeof x.impostaPreferita === "function" &&
    typeof x.dissocia === "function" &&
    typeof x.riassocia === "function"
  );
}

/** The place factory. */
export interface FabbricaVista {
  /** True only while a user gesture runs: places may then ask for permissions. */
  puoChiedere: boolean;
}

export type Fase = "in-corso" | "in-attesa" | "errore" | "ferma";

/**
 * The manager, one per page. It fires the plain event "cambio" after every
 * change that a screen may need to redraw.
 */
export interface GestoreVista extends EventTarget {
  readonly registro: RegistroVista;
  /** The open Bunch, or null. */
  readonly aperta: { readonly id: string } | null;
  readonly fase: Fase;
  readonly puoUscire: boolean;
  /** Running jobs (synchronisations, spreads, background openings). */
  readonly lavoriInCorso: number;
  /** Due time of the pending post-change synchronisation, or null. */
  readonly sincronizzazioneProgrammata: number | null;
  /** The running or last synchronisation's progress record, or null. */
  readonly sincronizzazione: unknown;
  prossimaOrigine: "automatica" | "utente";
  chiudi(): unknown;
  attendiDiffusioni(): Promise<unknown>;
  impostaSincroniaPeriodica(minuti: number): void;
  programmaRiprova(): void;
  fermaRiprova(): void;
  tentaPrimaDiUscire(): Promise<boolean>;
  /** Whether a form on screen holds typed changes: the host then holds a close too. */
  trattieniUscita(trattenuta: boolean): void;
}

/** What the boot builds before the shell starts. */
export interface Motore {
  readonly registro: RegistroVista;
  readonly fabbrica: FabbricaVista;
  readonly gestore: GestoreVista;
  /** Calls `fn` whenever another page of this origin changes the registry. */
  suCambioAltrove(fn: () => void): void;
}

/** An entry of the open Bunch's login list. */
export interface VoceLogin {
  readonly rec: string;
  readonly testata: TestataLogin;
  readonly versione: string;
  readonly hlc: string;
  readonly eliminato: boolean;
  readonly conflitti: number;
  readonly codiceDoppio: boolean;
}

/** The open Bunch, as the login screens read it. */
export interface CassaforteVista {
  readonly id: string;
  readonly testata: { readonly etichetta: string };
  elenco(includiEliminati?: boolean): VoceLogin[];
  corpo(rec: string, opId?: string): CorpoLogin | null;
  /** A login's history; a Bunch that keeps none (a test double) leaves them out. */
  testataLogin?(rec: string, opId?: string): TestataLogin | null;
  versioni?(rec: string): VersioneVista[];
  attributiCambiati?(rec: string): ReadonlyMap<string, readonly ChiaveAttributo[]>;
  /** One of the Bunch's own maps (the sister map among them). */
  mappa?(nome: string): ReadonlyMap<string, unknown> | Readonly<Record<string, unknown>>;
  /** The values an attribute has had, newest first. */
  storiaAttributo?(rec: string, chiave: ChiaveAttributo): VoceStoriaVista[];
  /** Whether the Bunch is shared among users. */
  multiutente?(): boolean;
  /** What this user may do in it. */
  mieiPermessi?(): { readonly amministra: boolean };
  /** The recorded deposits (applied, failed, refused), newest first. */
  depositiApplicati?(): readonly unknown[];
  /** Whether this user may write a new version of the login. */
  puoModificare?(rec: string): boolean;
}

/** One value of an attribute's history. */
export interface VoceStoriaVista {
  readonly v: string;
  /** When it was inserted; "" when not known. */
  readonly t: string;
  readonly op: string;
  readonly corrente: boolean;
}

/** One version of a login, newest first in `versioni`. */
export interface VersioneVista {
  readonly op: string;
  readonly hlc: string;
  readonly tipo: "scrivi" | "elimina";
  readonly corrente: boolean;
  readonly inConflitto: boolean;
}

/** Where a new or found replica is: the place choice hands this to the manager. */
export interface InfoLuogo {
  tipo: "disco" | "cartella" | "browser" | "drive";
  descrizione: string;
  rif: unknown;
  formato?: "file";
  account?: string;
}

export interface OpzioniApriVista {
  sottofondo?: boolean;
  /** With `sottofondo`, the work after the opening starts once this settles. */
  avvio?: Promise<unknown>;
  /** Aborted when the user cancels while the password is being checked. */
  segnale?: AbortSignal;
  dopo?: () => void;
  /** Asked with the founder's fingerprint at an invited user's first opening here. */
  confermaFondatore?: boolean | ((impronta: string) => boolean | Promise<boolean>);
  /** Tries every group of access blocks, not only the likeliest ones. */
  tuttiGliAccessi?: boolean;
  /** The recovery code typed from the sheet, in place of the password. */
  recupero?: string;
}

/** A Bunch found put back in time, as the manager tells it. */
export interface RitornoIndietroVista {
  readonly idBunch: string;
  /** The replica found behind, or null when every replica reached was. */
  readonly descrizione: string | null;
  /** At least how many saves this device had seen are in no replica reached. */
  readonly persi: number;
  /** How many blocks this device wrote back. */
  readonly riscritti: number;
}

/**
 * The manager as the Bunch and login screens use it: opening, creating and
 * adding Bunches, saving logins and the favourite labels. A shell built
 * over a manager without these members shows no login screens.
 */
export interface GestoreCompleto extends GestoreVista {
  readonly aperta: CassaforteVista | null;
  readonly ultimiDepositi: readonly unknown[];
  /** Deposits that would change logins already there, waiting for the owner's word. */
  readonly depositiDaConfermare?: readonly unknown[];
  /** Pending deposits the last run did not look at (past its limits). */
  readonly altriDepositiInAttesa?: number;
  /** What the work after the last opening must tell: {passo, genere, messaggio} records. */
  readonly problemiDopoApertura?: readonly unknown[];
  /** Applies one waiting deposit, changes to existing logins included; answers its outcome. */
  confermaDeposito?(nome: string): Promise<unknown>;
  /** Records one waiting deposit as refused, so it is never offered again. */
  rifiutaDeposito?(nome: string): Promise<unknown>;
  /** The place of one replica record, opened once and kept. */
  luogoDi?(copia: CopiaVista): Promise<Luogo>;
  /** Forgets a replica's kept place, so the next use opens it again. */
  dimenticaLuogo?(idCopia: string): void;
  readonly ultimoAllineamento: { readonly completo?: boolean } | null;
  /** The open Bunch found put back in time, until the user has read it or the Bunch closes. */
  indietro?: RitornoIndietroVista | null;
  /**
   * How many segments have come into the open Bunches from their replicas,
   * never counting this session's own writes; it only grows.
   */
  readonly segmentiArrivati?: number;
  /**
   * Readies the key derivation while the password of `id` is asked for;
   * the answer is called when the asking ends, telling whether it opened.
   */
  preparaApertura?(id: string): (aperto: boolean) => void;
  apri(
    id: string,
    password: string,
    idPreferita: string | null,
    opzioni: OpzioniApriVista,
  ): Promise<unknown>;
  crea(luogo: Luogo, info: InfoLuogo, etichetta: string, password: string): Promise<VoceVista>;
  aggiungiEsistente(
    luogo: Luogo,
    info: InfoLuogo,
  ): Promise<{ voce: VoceVista; sorella: boolean; esito?: string }>;
  /**
   * Saves one login version. `unisce` names the conflicting versions this one
   * settles; `sottofondo` returns once written here, spreading to the other
   * replicas afterwards.
   */
  salva(
    rec: string | null,
    testata: TestataLogin,
    corpo: CorpoLogin,
    unisce?: string[],
    opzioni?: { sottofondo?: boolean },
  ): Promise<string>;
  elimina(rec: string): Promise<void>;
  preferenza(etichetta: string, preferita: boolean): Promise<void>;
  preferite(): string[];
  /** The replica record in use of the open Bunch. */
  readonly copiaAttuale?: CopiaVista | null;
  /** A full synchronisation of one Bunch; null when there was nothing to do. */
  riallinea?(
    id: string,
  ): Promise<{ completo?: boolean; copie?: readonly { ricevuti?: number }[] } | null>;
  /** A new replica of a known Bunch in a chosen place, synchronised at once. */
  creaSorella?(
    id: string,
    luogo: Luogo,
    info: InfoLuogo,
  ): Promise<{
    completo?: boolean;
    copie?: readonly { id?: string; stato?: string; ricevuti?: number }[];
  } | null>;
  /** The manager's own dissociation: it refuses, with its sentence, what would strand the open Bunch. */
  dissocia?(id: string, idCopia: string): Promise<void>;
  /** Associates again and synchronises; null when the synchronisation failed. */
  riassocia?(id: string, idCopia: string): Promise<{ completo?: boolean } | null>;
  /** Forgets a replica record here; its files stay. */
  rimuovi?(id: string, idCopia: string): Promise<void>;
  /** A new identity for a replica file copied by hand, which carried its original's. */
  nuovaIdentita?(id: string, idCopia: string): Promise<string>;
  /** The groups of records here that hold one replica identity. */
  duplicati?(id: string): readonly GruppoDuplicatiVista[];
  /** The blocks brought back from conflict copies and overwritten versions since the page started. */
  conflittiRipresi?(id: string): readonly ConflittoVista[];
  /** Declares a replica dead, or alive again, for every device (the open Bunch only). */
  dichiaraMorta?(idGlobale: string, si: boolean): Promise<void>;
  /** Deletes one single-file replica of the open Bunch. */
  cancellaReplica?(id: string, idCopia: string): Promise<unknown>;
  /**
   * Why deleting this replica would be refused before any synchronisation,
   * or null: asked before the slow confirmation.
   */
  rifiutoCancellaReplica?(id: string, idCopia: string): string | null;
  /** The devices that reach the Bunch only through this replica identity. */
  dispositiviSoloSu?(idGlobale: string | undefined): string[];
  /** Copies a folder replica into a single file; the folder is dissociated only once the file is in line. */
  convertiInFile?(
    id: string,
    idCopia: string,
    luogo: Luogo,
    info: InfoLuogo,
  ): Promise<{ dissociata: boolean }>;
  /** What deleting the Bunch here would do to one replica record. */
  sorteReplica?(copia: CopiaVista): "lapide" | "distruggi";
  /** Deletes a Bunch from this device, each replica by its fate. */
  cancellaBunch?(id: string, password: string): Promise<readonly EsitoCancellazioneVista[]>;
  /** Tries again the replicas a deletion could not reach. */
  proseguiCancellazione?(id: string): Promise<readonly EsitoCancellazioneVista[]>;
  /** The tombstone found in place of a replica, when this password signed it; else null. */
  verificaLapideCon?(id: string, password: string): Promise<LapideVista | null>;
  /** Deletes here a Bunch whose tombstone was verified. */
  cancellaDaLapide?(id: string, lapide: LapideVista): Promise<readonly EsitoCancellazioneVista[]>;
  /** Forgets a Bunch of which only tombstones are left here. */
  togliSoloLapidi?(id: string): Promise<void>;
  /** Removes the tombstones a deletion from this device left. */
  togliLapidi?(id: string): Promise<readonly EsitoCancellazioneVista[]>;
}

/**
 * Records of one Bunch here that hold one replica identity: one file reached
 * two ways (Drive online and the Drive for desktop folder), or a file copied
 * by hand, which carried its original's identity.
 */
export interface GruppoDuplicatiVista {
  readonly idGlobale: string;
  readonly repliche: readonly CopiaVista[];
  readonly genere: "stessa-via" | "copiata";
}

/** Blocks brought back into a replica from a conflict copy or an overwritten version. */
export interface ConflittoVista {
  readonly idCopia: string;
  /** The conflict copy's description, or the replica's followed by " · versione sovrascritta". */
  readonly file: string;
  readonly ripresi: number;
}

/** What a deletion step did to one replica. */
export interface EsitoCancellazioneVista {
  readonly descrizione: string;
  readonly esito: "lapide" | "cancellata" | "a-mano" | "in-attesa";
  readonly errore?: string;
}

/** A verified tombstone: who deleted the Bunch, and when. */
export interface LapideVista {
  readonly nomeDispositivo: string;
  readonly quando: string;
}

/** A Bunch deleted from this device, with what is left to do. */
export interface CancellatoVista {
  readonly id: string;
  readonly etichetta: string;
  readonly quando: string;
  readonly restano?: readonly unknown[];
  readonly lapidi?: readonly unknown[];
  /** The new Bunch, when a change of password left this one as its old version. */
  readonly sostituitoDa?: string;
}

/** The registry's records of Bunches deleted from this device. */
export interface RegistroCancellati extends RegistroVista {
  cancellatiConLavoro(): readonly CancellatoVista[];
  cancellatiTutti(): readonly CancellatoVista[];
  dimenticaCancellato(id: string): Promise<unknown>;
}

/** Whether the registry keeps the deleted-Bunch records. */
export function registroCancellati(r: RegistroVista): r is RegistroCancellati {
  const x = r as Partial<RegistroCancellati>;
  return (
    typeof x.cancellatiConLavoro === "function" &&
    typeof x.cancellatiTutti === "function" &&
    typeof x.dimenticaCancellato === "function"
  );
}

/** Whether the manager serves the Bunch and login screens. */
export function gestoreCompleto(g: GestoreVista): g is GestoreCompleto {
  const x = g as Partial<GestoreCompleto>;
  return typeof x.salva === "function" && typeof x.crea === "function";
}
