// What the interface needs from the engine: the device registry, the place
// factory and the manager, seen only through the members the shell and its
// screens use. The real engine classes satisfy these shapes; until they are
// wired in, `sostituti.ts` supplies small stand-ins.

/** A replica as the registry records it (the fields the screens read). */
export interface CopiaVista {
  readonly id: string;
  readonly tipo: string;
  readonly descrizione: string;
  readonly dissociata?: boolean;
  readonly daAllineare?: boolean;
  readonly lapide?: unknown;
}

/** A Bunch known on this device. */
export interface VoceVista {
  readonly id: string;
  readonly etichetta: string;
  readonly copie: readonly CopiaVista[];
  readonly ultimaApertura?: string;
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
}

/** What the boot builds before the shell starts. */
export interface Motore {
  readonly registro: RegistroVista;
  readonly fabbrica: FabbricaVista;
  readonly gestore: GestoreVista;
  /** Calls `fn` whenever another page of this origin changes the registry. */
  suCambioAltrove(fn: () => void): void;
}
