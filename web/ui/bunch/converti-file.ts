// Converting a folder replica of the earlier format into a single file: the
// whole Bunch is copied into the new file, and the folder is left in use
// until the file is in line.

import { gestoreCompleto, type CopiaVista, type Interfaccia, type VoceVista } from "../guscio";
import { chiediConferma, traduci } from "../kit";
import { scegliLuogoSicuro } from "./scelta-luogo";

/** Asks, lets the user choose the new file's place, and converts. */
export async function convertiInFileDialogo(
  ui: Interfaccia,
  v: VoceVista,
  c: CopiaVista,
): Promise<void> {
  const g = ui.gestore;
  if (!gestoreCompleto(g) || !g.convertiInFile) return;
  const converti = g.convertiInFile.bind(g);
  const si = await chiediConferma(
    traduci("Convertire in un file?"),
    traduci(
      "Scegli dove mettere il file nuovo: l'app ci copia tutto il Bunch, cifrato, e controlla che sia allineato. Solo allora smette di usare la cartella su questo dispositivo. La cartella NON viene cancellata: gli altri dispositivi possono continuare a usarla finché non la convertono, poi la cancelli tu.",
    ),
    traduci("Scegli il luogo"),
    false,
    "description",
  );
  if (!si) return;
  const scelto = await scegliLuogoSicuro(ui, "sorella", v.etichetta, v.id);
  if (scelto === null) return;
  try {
    const esito = await ui.conGesto(() => converti(v.id, c.id, scelto.luogo, scelto.info));
    ui.avviso(
      esito.dissociata
        ? traduci(
            "Convertita: il Bunch ora è anche in un file; la cartella è dissociata (non cancellata).",
          )
        : traduci(
            "Il file è stato creato ma non è ancora allineato: la cartella resta in uso. Riprova più tardi.",
          ),
    );
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", e instanceof Error ? e.message : String(e)));
  }
  ui.ridisegna();
}
