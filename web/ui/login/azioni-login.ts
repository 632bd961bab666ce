// The actions on a whole login from its detail: duplicate, declare obsolete
// or in use again, and delete with undo. Each is a new version; nothing is overwritten.

import {
  gestoreCompleto,
  hashDi,
  type CassaforteVista,
  type Interfaccia,
  type VoceLogin,
} from "../guscio";
import { apriDialogo, creaIcona, creaNodo, nuovoId, traduci } from "../kit";
import { campoObsoletoDal } from "./campo-obsoleto-dal";
import { ripristinaVersione } from "./cronologia-login";
import { testataObsoleta } from "./modifiche-login";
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

/** Asks since when the login is obsolete; undefined when the user cancels. */
function chiediObsoleto(titolo: string): Promise<string | undefined> {
  const etichetta = traduci("Login obsoleto");
  const data = campoObsoletoDal(nuovoId("obsoleto-dal"), new Date().toISOString(), true);
  return apriDialogo<string>(
    (chiudi) =>
      creaNodo(
        "form",
        {
          class: "dialogo",
          onsubmit: (ev: Event) => {
            ev.preventDefault();
            chiudi(data.valore());
          },
        },
        creaIcona("history"),
        creaNodo("h2", null, traduci("«{0}» obsoleto", titolo)),
        creaNodo(
          "p",
          { class: "sottotitolo" },
          traduci(
            "Il login non è più in uso ma resta nel Bunch, per memoria: si nasconde dall'elenco (lo rivedi con «Anche obsoleti») e si può rimettere in uso quando vuoi.",
          ),
        ),
        data.nodo,
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            { type: "button", class: "btn btn--testo", onclick: () => chiudi() },
            traduci("Annulla"),
          ),
          creaNodo(
            "button",
            { type: "submit", class: "btn btn--pieno" },
            traduci("Dichiara obsoleto"),
          ),
        ),
      ),
    { etichetta },
  );
}

/**
 * Declares the login obsolete from a date the user chooses (or not known),
 * or, with `obsoleto` false, in use again: it shows in the list again.
 */
export async function obsoletoLogin(
  ui: Interfaccia,
  c: CassaforteVista,
  rec: string,
  titolo: string,
  obsoleto: boolean,
): Promise<void> {
  const g = ui.gestore;
  if (!gestoreCompleto(g)) return;
  let dal = "";
  if (obsoleto) {
    const scelto = await chiediObsoleto(titolo);
    if (scelto === undefined) return;
    dal = scelto;
  }
  try {
    const { voce, corpo } = loginSalvato(c, rec);
    const testata = testataObsoleta(voce.testata, obsoleto, dal, new Date().toISOString());
    await g.salva(rec, testata, structuredClone(corpo));
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", messaggio(e)));
    return;
  }
  ui.avviso(
    obsoleto
      ? traduci(
          "«{0}» è ora obsoleto (nascosto dall'elenco; «Anche obsoleti» per vederlo).",
          titolo,
        )
      : traduci("«{0}» è di nuovo in uso.", titolo),
    undefined,
    DURATA_LUNGA,
  );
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
