// Copying to the clipboard and clearing a copied secret later.
//
// The clearing must really happen: a secret left in the clipboard is read by
// every program on the machine. It empties the clipboard only while it still
// holds what was copied, so that whatever the user copied since stays.
//
// In the desktop app the host does both steps on the system clipboard: the
// web view reads back only what the page itself wrote (another program's
// text, a clipboard manager's copy of the secret included, reads as empty),
// so the page alone could not tell the secret was still there.
//
// In a browser the page does them. When the clipboard cannot be read back
// (the browser asks for a permission the page does not hold), it is emptied
// anyway; when even that is refused (the page lost the focus), the shell
// tells the user and tries again as soon as the page has the focus.

import { inApp, invoca } from "../../engine/luoghi";

export type EsitoSvuota = "svuotati" | "cambiati" | "non-riuscito";

export interface Appunti {
  /** Copies `testo`; a secret is marked so that clipboard histories do not keep it, where the platform can. */
  scrivi(testo: string, segreto?: boolean): Promise<void>;
  /** Empties the clipboard if it still holds `testo`; rejects when that cannot be done. */
  svuotaSe(testo: string): Promise<Exclude<EsitoSvuota, "non-riuscito">>;
}

/** The part of the page's clipboard that copying and clearing use. */
export interface LettoreScrittore {
  writeText(testo: string): Promise<void>;
  readText(): Promise<string>;
}

/** Copying and clearing through the page's own clipboard. */
export function appuntiDellaPagina(c: () => LettoreScrittore): Appunti {
  return {
    scrivi: (testo) => c().writeText(testo),
    async svuotaSe(testo) {
      let attuale: string | null = null;
      try {
        attuale = await c().readText();
      } catch {
        attuale = null;
      }
      if (attuale !== null && attuale !== testo) return "cambiati";
      await c().writeText("");
      return "svuotati";
    },
  };
}

/** Copying and clearing through the desktop host, on the system clipboard. */
export const appuntiDellOspite: Appunti = {
  async scrivi(testo, segreto = false) {
    await invoca("plugin:clipboard|scrivi", { testo, segreto });
  },
  async svuotaSe(testo) {
    const svuotati = await invoca<boolean>("plugin:clipboard|svuota_se", { testo });
    return svuotati ? "svuotati" : "cambiati";
  },
};

const pagina = appuntiDellaPagina(() => navigator.clipboard);

/**
 * The clipboard the shell uses: the system clipboard through the host inside
 * the desktop app, the browser's own elsewhere.
 */
export const appuntiDelBrowser: Appunti = {
  scrivi: (testo, segreto) => (inApp() ? appuntiDellOspite : pagina).scrivi(testo, segreto),
  svuotaSe: (testo) => (inApp() ? appuntiDellOspite : pagina).svuotaSe(testo),
};

/** Empties the clipboard if it still holds `testo` (or, in a browser, if that cannot be known). */
export async function svuotaSeAncora(appunti: Appunti, testo: string): Promise<EsitoSvuota> {
  try {
    return await appunti.svuotaSe(testo);
  } catch {
    return "non-riuscito";
  }
}
