// The actions on a whole login from its detail: duplicate, put back in use
// and delete with undo. Each is a new version; nothing is overwritten.

import {
  gestoreCompleto,
  hashDi,
  type CassaforteVista,
  type Interfaccia,
  type VoceLogin,
} from "../guscio";
import { traduci } from "../kit";
import { ripristinaVersione } from "./cronologia-login";
import { duplicato } from "./versioni-login";

const messaggio = (e: unknown) => (e instanceof Error ? e.message : String(e));
const DURATA_LUNGA = 8000;

/** The login's entry and body as stored; a login gone meanwhile is an error. */
function loginSalvato(
  c: CassaforteVista,
  rec: string,
): { voce: VoceLogin; corpo: NonNullable<ReturnType<CassaforteVista["corpo"]>> } {
  const voce = c.elenco(true).find((v) => v.rec === rec);
  const corpo = c.corpo(rec);
  if (voce === undefined || corpo === null) throw new Error(traduci("Login non trovato."));
  return { voce, corpo };
}

/** Saves a copy of the login as a new one, then opens the copy's editor. */
export async function duplicaLogin(
  ui: Interfaccia,
  c: CassaforteVista,
  rec: string,
  titolo: string,
): Promise<void> {
  const g = ui.gestore;
  if (!gestoreCompleto(g)) return;
  try {
    const { voce, corpo } = loginSalvato(c, rec);
    const codici = c.elenco().map((v) => v.testata.codice);
    const d = duplicato(voce.testata, corpo, titolo, codici, new Date().toISOString());
    const nuovo = await g.salva(null, d.testata, d.corpo);
    ui.vai(hashDi({ vista: "login", rec: nuovo, modo: "modifica" }));
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", messaggio(e)));
  }
}

/** Takes the login's obsolescence away: it shows in the list again. */
export async function diNuovoInUso(
  ui: Interfaccia,
  c: CassaforteVista,
  rec: string,
  titolo: string,
): Promise<void> {
  const g = ui.gestore;
  if (!gestoreCompleto(g)) return;
  try {
    const { voce, corpo } = loginSalvato(c, rec);
    const testata = structuredClone(voce.testata);
    delete testata.obsoleto;
    await g.salva(rec, testata, structuredClone(corpo));
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", messaggio(e)));
    return;
  }
  ui.avviso(traduci("«{0}» è di nuovo in uso.", titolo), undefined, DURATA_LUNGA);
  ui.ridisegna();
}

/** Deletes without asking: the snackbar's "Annulla" restores the last written version. */
export async function eliminaLogin(ui: Interfaccia, rec: string, titolo: string): Promise<void> {
  const g = ui.gestore;
  if (!gestoreCompleto(g)) return;
  try {
    await g.elimina(rec);
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", messaggio(e)));
    return;
  }
  ui.vai("#/login");
  ui.avviso(
    traduci("«{0}» eliminato.", titolo),
    {
      testo: traduci("Annulla"),
      fai: () => {
        // The Bunch open when the user undoes, which may no longer be this one.
        const aperta = g.aperta;
        if (aperta !== null) void ripristinaVersione(ui, aperta, rec);
      },
    },
    DURATA_LUNGA,
  );
}
