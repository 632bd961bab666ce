// The shell as the screens see it, and what the screens give the shell.
//
// Screens take the shell through `Interfaccia`, a small contract, never
// through the shell's class, so they can be built and tested without the
// shell, and the shell never needs to know them: each folder of screens
// hands the shell a `Schermi` record (the screen of each of its routes, its
// floating action, its menu items), and the boot passes the shell the list
// of them in one wiring place.

import type { Figlio, VoceMenu } from "../kit";
import type { GestoreVista } from "./contratti";
import type { Impostazioni } from "./impostazioni";
import type { Rotta, Vista } from "./rotte";

export interface AzioneAvviso {
  testo: string;
  fai: () => void;
}

/** What a form holding typed changes offers a close of the application. */
export interface ModuloInSospeso {
  /** The sentence that names the unsaved work, in the interface language. */
  testo(): string;
  /** Saves as the form's own button does; answers whether it was saved. */
  salva(): Promise<boolean>;
}

/** What a screen may use of the shell. */
export interface Interfaccia {
  readonly gestore: GestoreVista;
  /** The settings in force; a screen that changes them saves them itself. */
  imp: Impostazioni;
  /** Goes to a route by its fragment, drawing it again when it is the current one. */
  vai(hash: string): void;
  /** Draws the whole frame again. */
  ridisegna(): void;
  /** Shows a short message, with an optional action, for `durata` milliseconds. */
  avviso(testo: string, azione?: AzioneAvviso, durata?: number): void;
  /** Runs a user's action: places may ask for permissions while it runs. */
  conGesto<T>(lavoro: () => Promise<T> | T): Promise<T>;
  /** Copies a value, clearing it later from the clipboard when it is a secret. */
  copia(testo: string, segreto: boolean): Promise<void>;
  /**
   * Sets (or clears) the check that holds a route change and a close back
   * over unsaved work; `modulo` names that work and saves it for a close.
   */
  impostaGuardia(fn: (() => boolean) | null, modulo?: ModuloInSospeso): void;
  /** Applies the theme of the settings to the page. */
  applicaTema(): void;
  /** Whether the window is wide enough to show a list beside its detail. */
  larga(): boolean;
  /**
   * The life of the screen now drawn in the main area: it aborts when that
   * screen goes (drawn again, another route, a lock). A screen reads it
   * while it draws and ties to it every listener and timer it sets outside
   * its own elements, so none outlives it holding decrypted logins.
   */
  readonly vitaSchermo: AbortSignal;
}

/** The screen of one route. */
export interface SchermoRotta {
  /** The main area. */
  disegna(ui: Interfaccia, rotta: Rotta): Figlio;
  /** The floating action button of the route; nothing when it has none. */
  azione?(ui: Interfaccia, rotta: Rotta): Figlio;
  /**
   * On a route change within the same view: brings the screen drawn for
   * `prima` to `rotta` in place, keeping its life, and answers true; false
   * (or no such member) when the screen is to be drawn anew.
   */
  aggiorna?(ui: Interfaccia, rotta: Rotta, prima: Rotta): boolean;
}

/**
 * The place of the items the shell's menu always holds, in their order;
 * items without one follow them, in the order of the folders that give them.
 */
export const POSTO_MENU = Object.freeze({
  importaFile: 1,
  importaFoglio: 2,
  scaricaFoglio: 3,
  nuovoBunch: 4,
  aggiungiReplica: 5,
});

/** An item a folder of screens adds to the shell's menu. */
export interface VoceMenuSchermi extends VoceMenu {
  /** One of `POSTO_MENU`; none for the items that follow those. */
  posto?: number;
}

/** What one folder of screens gives the shell. */
export interface Schermi {
  readonly rotte: Partial<Readonly<Record<Vista, SchermoRotta>>>;
  /** Items the screens add to the shell's menu, before the shell's own. */
  vociMenu?(ui: Interfaccia): VoceMenuSchermi[];
}
