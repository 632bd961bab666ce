// The login screen kept across a route change that only changes the detail
// beside the list: leaving the editor for the detail of the login just
// saved (or left unsaved) would otherwise build the list, its search box,
// its chips and its filter over every login again. The list stays, keeps its
// scroll and its listeners, and moves only the saved row to its sorted
// place; the detail pane is drawn anew.

import { gestoreCompleto, type CassaforteVista, type Interfaccia, type Rotta } from "../guscio";
import { dettaglioLogin } from "./dettaglio-login";

/** A list-and-detail screen on the page, as `vistaLogin` drew it. */
export interface VistaTenuta {
  /** The Bunch whose logins it shows. */
  c: CassaforteVista;
  /** The pane beside the list. */
  dettaglio: HTMLElement;
  /** Brings the list up to date with the Bunch, with `rec` as the open login. */
  aggiornaElenco(rec: string | undefined): void;
}

let tenuta: { nodo: HTMLElement; vista: VistaTenuta } | null = null;

/**
 * Called by the screen it draws: the latest one replaces the one before,
 * and it is let go with the screen's life, so that nothing kept here holds
 * the decrypted rows of a screen gone (a lock ends the screen's life).
 */
export function tieniVista(nodo: HTMLElement, vista: VistaTenuta, vita: AbortSignal): void {
  const voce = { nodo, vista };
  tenuta = voce;
  vita.addEventListener(
    "abort",
    () => {
      if (tenuta === voce) tenuta = null;
    },
    { once: true },
  );
}

/**
 * Brings the screen drawn for `prima` to `rotta` in place when only the
 * detail changes on leaving the editor; false when the screen must be drawn
 * anew (another Bunch, the screen gone, a route the list does not stay for).
 */
export function aggiornaVistaLogin(ui: Interfaccia, rotta: Rotta, prima: Rotta): boolean {
  const t = tenuta;
  if (t === null) return false;
  if (!t.nodo.isConnected) {
    // Nothing to update: let the screen go, with the decrypted rows it holds.
    tenuta = null;
    return false;
  }
  if (prima.vista !== "login" || rotta.vista !== "login") return false;
  if (prima.modo === undefined || rotta.modo !== undefined || rotta.rec === undefined) return false;
  const g = ui.gestore;
  if (!gestoreCompleto(g) || g.aperta === null || g.aperta !== t.vista.c) return false;
  t.vista.dettaglio.replaceChildren(dettaglioLogin(ui, t.vista.c, rotta.rec, rotta.op));
  t.nodo.dataset["dettaglio"] = "1";
  t.vista.aggiornaElenco(rotta.rec);
  return true;
}
