// Copying to the clipboard and clearing a copied secret later.
//
// The clearing must really happen: a secret left in the clipboard is read by
// every program on the machine. When the clipboard cannot be read back (the
// browser asks for a permission the page does not hold), it is emptied
// anyway; when even that is refused (the page lost the focus), the user is
// told, and the clearing is tried again as soon as the page has the focus.

export interface Appunti {
  scrivi(testo: string): Promise<void>;
  leggi(): Promise<string>;
}

/** The page's own clipboard. In the desktop app a host command may take over clearing later. */
export const appuntiDelBrowser: Appunti = {
  scrivi: (testo) => navigator.clipboard.writeText(testo),
  leggi: () => navigator.clipboard.readText(),
};

export type EsitoSvuota = "svuotati" | "cambiati" | "non-riuscito";

/** Empties the clipboard if it still holds `testo` (or if that cannot be known). */
export async function svuotaSeAncora(appunti: Appunti, testo: string): Promise<EsitoSvuota> {
  let attuale: string | null = null;
  try {
    attuale = await appunti.leggi();
  } catch {
    attuale = null;
  }
  if (attuale !== null && attuale !== testo) return "cambiati";
  try {
    await appunti.scrivi("");
    return "svuotati";
  } catch {
    return "non-riuscito";
  }
}
