// Making the logins from before the users private to the founder.

import type { Interfaccia } from "../guscio";
import { chiediConferma, plurale, traduci } from "../kit";
import { messaggio } from "./esiti";
import { gestoreUtenti, type GestoreUtenti } from "./tipi-utenti";

/** Whether the manager can make the shared logins private. */
export function puoRendere(
  g: unknown,
): g is GestoreUtenti & Required<Pick<GestoreUtenti, "rendiPrivati">> {
  return gestoreUtenti(g) && typeof g.rendiPrivati === "function";
}

/** The confirmation, then the manager's change and the count it answers. */
export async function rendiPrivatiDialogo(
  ui: Interfaccia,
  _voce: { readonly id: string },
): Promise<void> {
  const g = ui.gestore;
  if (!puoRendere(g)) return;
  const ok = await chiediConferma(
    traduci("Rendere privati i login di tutto il Bunch?"),
    traduci(
      "I login creati prima degli utenti li vedono tutti quelli del Bunch. Diventano privati tuoi (poi puoi condividerli uno per uno). Le loro versioni passate restano leggibili da chi le ha già.",
    ),
    traduci("Rendi privati"),
    false,
    "lock",
  );
  if (!ok) return;
  try {
    const n = await ui.conGesto(() => g.rendiPrivati());
    ui.avviso(plurale(n, "Fatto: {0} login reso privato.", "Fatto: {0} login resi privati."));
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", messaggio(e)));
  }
  ui.ridisegna();
}
