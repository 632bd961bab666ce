// "È un Bunch?": one file picked by the user, told for what it is. In the
// app the native dialog picks it and the host reads it (refusing a file
// above 1 GiB); in a browser a file input picks it and its size is checked
// before a byte is read.

import { massimoLetturaFile, testoFileTroppoGrande } from "../../engine/base";
import { FileDisco, inApp, scegliFileDisco } from "../../engine/luoghi";
import type { Interfaccia } from "../guscio";
import { apriDialogo, creaIcona, creaNodo, plurale, scegliFileLocale, traduci } from "../kit";
import { esaminaFile, iconeVerdetto, type EsameFile } from "./esame-file";

/** No file is read whole above this. */
export const massimoLettura = massimoLetturaFile;

export const testoTroppoGrande = testoFileTroppoGrande;

/** The line that tells whether this device knows the Bunch of the file. */
export function rigaNoto(ui: Interfaccia, esame: EsameFile): string | null {
  if (esame.testata === undefined) return null;
  const voce = ui.gestore.registro.voce(esame.testata.id);
  return voce !== undefined
    ? plurale(
        voce.copie.length,
        "Questo Bunch è già fra i tuoi («{1}», {0} replica).",
        "Questo Bunch è già fra i tuoi («{1}», {0} repliche).",
        voce.etichetta,
      )
    : traduci(
        "Questo Bunch NON è fra i tuoi: forse dimenticato. Puoi aggiungerlo con «Aggiungi una replica esistente».",
      );
}

export async function dialogoEsame(ui: Interfaccia, nome: string, esame: EsameFile): Promise<void> {
  const etichetta = traduci("È un Bunch?");
  const noto = rigaNoto(ui, esame);
  await apriDialogo<void>(
    (chiudi) =>
      creaNodo(
        "div",
        { class: "dialogo verifica" },
        creaNodo(
          "div",
          {
            class:
              esame.verdetto === "bunch"
                ? "dialogo__icona"
                : "dialogo__icona dialogo__icona--errore",
          },
          creaIcona(iconeVerdetto[esame.verdetto]),
        ),
        creaNodo("h2", null, esame.sintesi),
        creaNodo("p", { class: "dialogo__testo verifica__percorso" }, nome),
        noto === null ? null : creaNodo("p", { class: "dialogo__testo" }, noto),
        creaNodo(
          "ul",
          { class: "verifica__dettagli" },
          esame.dettagli.map((d) => creaNodo("li", null, d)),
        ),
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            { type: "button", class: "btn btn--pieno", autofocus: true, onclick: () => chiudi() },
            traduci("Chiudi"),
          ),
        ),
      ),
    { etichetta },
  );
}

function messaggio(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

/** The "È un Bunch?" flow. */
export async function apriEUnBunch(ui: Interfaccia): Promise<void> {
  let nome: string;
  let dati: Uint8Array;
  try {
    if (inApp()) {
      const percorso = await scegliFileDisco(traduci("È un Bunch?"));
      if (percorso === null) return;
      const letti = await new FileDisco(percorso).leggi();
      if (letti === null) {
        ui.avviso(traduci("Il file «{0}» non c'è più.", percorso));
        return;
      }
      nome = percorso.split(/[\\/]/).pop() ?? percorso;
      dati = letti;
    } else {
      const file = await scegliFileLocale("");
      if (file === null) return;
      nome = file.name;
      if (file.size > massimoLettura) {
        ui.avviso(traduci("Non leggo «{0}»: file troppo grande (oltre 1 GiB).", file.name));
        return;
      }
      dati = new Uint8Array(await file.arrayBuffer());
    }
  } catch (e) {
    ui.avviso(traduci("Lettura non riuscita: {0}", messaggio(e)));
    return;
  }
  await dialogoEsame(ui, nome, esaminaFile(dati, nome));
}
