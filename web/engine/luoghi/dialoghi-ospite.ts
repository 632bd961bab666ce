// The page side of the host's native open and save dialogs.
//
// This module is its own small chunk, which the disk places load the first
// time a dialog is shown, so that the application module stays free of it
// until then.
// Answers are passed through as the host gives them; the callers decide
// what a cancel (null) or a list of paths means for them.

import { invoca } from "./canale-ospite";

/** One entry of a dialog's file-type list: a label and extensions without the dot. */
export interface FiltroDialogo {
  name: string;
  extensions: string[];
}

export interface OpzioniApri {
  title?: string;
  /** Choose a folder instead of a file. */
  directory?: boolean;
  multiple?: boolean;
  filters?: FiltroDialogo[];
  defaultPath?: string;
}

export interface OpzioniSalva {
  title?: string;
  /** The proposed file name (or full path). */
  defaultPath?: string;
  filters?: FiltroDialogo[];
  /** The dialog asks before replacing an existing file. */
  confirmOverwrite?: boolean;
}

/**
 * Shows the native open dialog. Resolves with the chosen path, a list of
 * paths when `multiple` is set, or null when the user cancels; rejects with
 * the host's plain rejection text.
 */
export function apri(opzioni: OpzioniApri): Promise<string | string[] | null> {
  return invoca<string | string[] | null>("plugin:dialog|open", { options: opzioni });
}

/**
 * Shows the native save dialog (which asks before replacing a file).
 * Resolves with the chosen path or null when the user cancels.
 */
export function salva(opzioni: OpzioniSalva): Promise<string | null> {
  return invoca<string | null>("plugin:dialog|save", { options: opzioni });
}
