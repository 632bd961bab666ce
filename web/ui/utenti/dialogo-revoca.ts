// Revoking a user: a new key epoch for those who stay and new keys for the
// logins the user saw. What was seen may have been copied: the texts say so.

import type { Interfaccia } from "../guscio";
import { chiediConferma, conAvanzamento, traduci } from "../kit";
import { DURATA_FALLIMENTO, messaggio } from "./esiti";
import { gestoreUtenti, type UtenteVista } from "./tipi-utenti";

/** The revocation of one user, after a dangerous confirmation. */
export async function revocaDialogo(
  ui: Interfaccia,
  utente: Pick<UtenteVista, "id" | "nome" | "uscito">,
): Promise<void> {
  const g = ui.gestore;
  if (!gestoreUtenti(g)) return;
  const nome = utente.nome || traduci("(senza nome)");
  const ok = await chiediConferma(
    utente.uscito
      ? traduci("Chiudere la porta a «{0}»?", nome)
      : traduci("Togliere «{0}» dal Bunch?", nome),
    traduci(
      "Da ora non potrà più leggere né scrivere le modifiche nuove: il Bunch riceve una chiave nuova (solo chi resta ce l'ha) e i login che vedeva ricevono una chiave nuova. Quello che ha già visto, però, può averlo copiato: cambia le password dei login che conosceva.",
    ),
    traduci("Revoca"),
    true,
    "block",
  );
  if (!ok) return;
  try {
    await ui.conGesto(() =>
      conAvanzamento(traduci("Tolgo «{0}» dal Bunch…", nome), (passo) => {
        passo(traduci("Nuova chiave del Bunch per chi resta, rotazione delle chiavi dei login."));
        return g.revoca(utente.id);
      }),
    );
    ui.avviso(
      traduci(
        "«{0}» non fa più parte del Bunch. Consiglio: cambia le password dei login che vedeva.",
        nome,
      ),
      undefined,
      12_000,
    );
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", messaggio(e)), undefined, DURATA_FALLIMENTO);
  }
  ui.ridisegna();
}
