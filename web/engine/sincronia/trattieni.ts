// The work after an opening reads replicas and hashes blocks on the page's
// only thread: started at once, it slows the first drawing of the list the
// user is waiting for. The caller may hold it until that frame is drawn; the
// wait is bounded so that the work never stalls when no screen draws.

/** The longest hold, in milliseconds. */
export const ATTESA_MASSIMA_MS = 2000;

/** How often a hold looks whether it is no longer wanted (the Bunch closed). */
const CONTROLLO_MS = 50;

/**
 * Resolves once `attesa` settles, once `finita()` turns true, or after
 * `massimo` milliseconds, whichever comes first; at once without `attesa`.
 * Never rejects.
 */
export function trattieni(
  attesa: Promise<unknown> | undefined,
  finita: () => boolean,
  massimo = ATTESA_MASSIMA_MS,
): Promise<void> {
  if (attesa === undefined) return Promise.resolve();
  return new Promise<void>((risolvi) => {
    const fine = () => {
      clearTimeout(limite);
      clearInterval(controllo);
      risolvi();
    };
    const limite = setTimeout(fine, massimo);
    const controllo = setInterval(() => {
      if (finita()) fine();
    }, CONTROLLO_MS);
    attesa.then(fine, fine);
  });
}
