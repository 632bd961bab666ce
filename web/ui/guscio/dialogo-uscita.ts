// The question asked before the app exits with unsaved typing or with a
// replica still waiting for changes.

import type { ModuloInSospeso } from "./interfaccia";
import { apriDialogo, creaIcona, creaNodo, plurale, traduci } from "../kit";

/**
 * Asks how to exit: anyway, after saving the form (`modulo`), or after one
 * more synchronisation; undefined when the user stays.
 */
export function chiediUscita(
  modifiche: boolean,
  attesa: number,
  modulo: ModuloInSospeso | null,
): Promise<"esci" | "riprova" | "salva" | undefined> {
  const repliche =
    attesa === 0 && modifiche
      ? ""
      : (attesa === 0
          ? traduci("Un allineamento è ancora in corso.")
          : plurale(
              attesa,
              "Una replica non ha ancora ricevuto le ultime modifiche.",
              "{0} repliche non hanno ancora ricevuto le ultime modifiche.",
            )) +
        " " +
        traduci(
          "Se esci adesso, verranno allineate la prossima volta che apri il Bunch, qui o su un altro dispositivo.",
        );
  // Unsaved typing is the question: it names the work and offers to save
  // it; a waiting replica only adds its sentence.
  const testo = modifiche
    ? [modulo?.testo() ?? traduci("Ci sono modifiche non salvate in un login."), repliche]
        .filter(Boolean)
        .join(" ")
    : repliche;
  const titolo = modifiche
    ? traduci("Modifiche non salvate")
    : traduci("Sincronizzazione non completata");
  const pulsante = (testo: string, classe: string, fai: () => void, primo = false) =>
    creaNodo("button", { type: "button", class: classe, autofocus: primo, onclick: fai }, testo);
  return apriDialogo<"esci" | "riprova" | "salva">(
    (chiudi, d) => {
      d.dataset["uscita"] = "1";
      return creaNodo(
        "div",
        { class: "dialogo" },
        creaNodo(
          "div",
          { class: "dialogo__icona" },
          creaIcona(modifiche ? "edit" : "sync_problem", "grande"),
        ),
        creaNodo("h2", null, titolo),
        creaNodo("p", { class: "dialogo__testo" }, testo),
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          pulsante(traduci("Esci comunque"), "btn btn--testo", () => chiudi("esci")),
          // Retrying cannot save an editor: with unsaved changes the ways
          // out are to save them and exit, or to stay.
          // Without a way to save, staying is the first choice.
          modifiche &&
            pulsante(
              traduci("Annulla"),
              modulo ? "btn btn--testo" : "btn btn--pieno",
              () => chiudi(undefined),
              !modulo,
            ),
          modifiche
            ? modulo &&
                pulsante(traduci("Salva ed esci"), "btn btn--pieno", () => chiudi("salva"), true)
            : pulsante(
                traduci("Riprova e poi esci"),
                "btn btn--pieno",
                () => chiudi("riprova"),
                true,
              ),
        ),
      );
    },
    { etichetta: titolo },
  );
}
