// The password generator dialog: the password shown, its strength, the
// length and the classes; every change draws a new one.

import { robustezza } from "../../engine/cripto";
import { apriDialogo, creaNodo, pulsanteIcona, traduci } from "../kit";
import {
  generaPassword,
  LUNGHEZZA_MASSIMA,
  LUNGHEZZA_MINIMA,
  opzioniGeneratore,
  type OpzioniGeneratore,
} from "./generatore";

/** The chosen password, or undefined when cancelled. */
export function dialogoGeneratore(): Promise<string | undefined> {
  const titolo = traduci("Genera una password");
  const o: OpzioniGeneratore = opzioniGeneratore();
  const uscita = creaNodo("output", { class: "generatore__password mono", "aria-live": "polite" });
  const bit = creaNodo("p", { class: "sottotitolo" });
  const numero = creaNodo("span", { class: "generatore__numero" });
  const rigenera = (): void => {
    const p = generaPassword(o);
    uscita.textContent = p;
    bit.textContent = traduci("Robustezza stimata: {0} bit", robustezza(p).bit);
    numero.textContent = String(o.lunghezza);
  };
  const cursore = creaNodo("input", {
    type: "range",
    min: LUNGHEZZA_MINIMA,
    max: LUNGHEZZA_MASSIMA,
    value: o.lunghezza,
    "aria-label": traduci("Lunghezza"),
    oninput: () => {
      o.lunghezza = Number(cursore.value);
      rigenera();
    },
  });
  const casella = (
    k: "minuscole" | "maiuscole" | "cifre" | "simboli" | "senzaAmbigui",
    testo: string,
  ) => {
    const c = creaNodo("input", {
      type: "checkbox",
      checked: o[k],
      name: k,
      onchange: () => {
        o[k] = c.checked;
        rigenera();
      },
    });
    return creaNodo("label", { class: "spunta" }, c, creaNodo("span", null, testo));
  };
  rigenera();
  return apriDialogo<string>(
    (chiudi) =>
      creaNodo(
        "div",
        { class: "dialogo generatore", role: "dialog", "aria-label": titolo },
        creaNodo("h2", null, titolo),
        creaNodo(
          "div",
          { class: "generatore__riga" },
          uscita,
          pulsanteIcona("refresh", traduci("Rigenera"), rigenera),
        ),
        bit,
        creaNodo("label", { class: "generatore__lunghezza" }, traduci("Lunghezza"), " ", numero),
        cursore,
        creaNodo(
          "div",
          { class: "generatore__classi" },
          casella("minuscole", traduci("Minuscole")),
          casella("maiuscole", traduci("Maiuscole")),
          casella("cifre", traduci("Cifre")),
          casella("simboli", traduci("Simboli")),
          casella("senzaAmbigui", traduci("Senza caratteri ambigui (l, 1, O, 0)")),
        ),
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
            {
              type: "button",
              class: "btn btn--pieno",
              autofocus: true,
              onclick: () => chiudi(uscita.textContent ?? ""),
            },
            traduci("Usa questa"),
          ),
        ),
      ),
    { etichetta: titolo },
  );
}
