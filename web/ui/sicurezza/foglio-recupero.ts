// The printable recovery sheet and its printing: the page prints a copy of
// the sheet alone, and comes back as it was once printing ends.

import { formattaCodiceRecupero, improntaBunch } from "../../engine/cripto";
import { creaNodo, dataOra, linguaAttuale, traduci } from "../kit";
import { qrRecupero } from "./qr-recupero";
import { numeroChiave } from "./regole-recupero";

/** The four lines of advice printed under the code. */
export function avvertenzeFoglio(): string[] {
  return [
    traduci(
      "Questo foglio APRE il Bunch al posto della password: conservalo come un documento importante (cassaforte, busta sigillata), MAI in foto, nel cloud o nella posta.",
    ),
    traduci(
      "Se dimentichi la password: «Apri» → «Ho dimenticato la password» → scrivi il codice (il QR serve a leggerlo senza errori con un lettore di QR). Poi morvel ti fa scegliere una password nuova.",
    ),
    traduci(
      "Vale solo l'ultima chiave creata: se ne crei una nuova, questa smette di funzionare. Cambiando la password serve una chiave nuova.",
    ),
    traduci("Le lettere I, L, O, U non ci sono: se le vedi, sono 1, 1, 0, V."),
  ];
}

/** The sheet of a Bunch's recovery code. */
export function foglioRecupero(
  voce: { readonly id: string; readonly etichetta: string },
  codice: string,
  quando: string = new Date().toISOString(),
): HTMLElement {
  return creaNodo(
    "section",
    { class: "foglio-recupero" },
    creaNodo("h3", null, traduci("morvel — chiave di recupero")),
    creaNodo(
      "p",
      null,
      creaNodo("b", null, traduci("Bunch: «{0}»", voce.etichetta)),
      " · ",
      traduci("impronta {0}", improntaBunch(voce.id)),
    ),
    creaNodo(
      "p",
      null,
      traduci(
        "Creata il {0} · chiave n. {1}",
        dataOra(quando, linguaAttuale()),
        numeroChiave(codice),
      ),
    ),
    creaNodo(
      "div",
      { class: "foglio-recupero__codice" },
      creaNodo("p", { class: "foglio-recupero__gruppi" }, formattaCodiceRecupero(codice)),
      qrRecupero(codice),
    ),
    creaNodo(
      "ol",
      null,
      avvertenzeFoglio().map((t) => creaNodo("li", null, t)),
    ),
  );
}

/** Prints the sheet alone; the page is restored after printing, or after 60 seconds anyway. */
export function stampaFoglioRecupero(foglio: HTMLElement): void {
  const copia = foglio.cloneNode(true) as HTMLElement;
  copia.classList.add("foglio-recupero--stampa");
  document.body.appendChild(copia);
  document.body.classList.add("stampa-recupero");
  const pulisci = () => {
    document.body.classList.remove("stampa-recupero");
    copia.remove();
    window.removeEventListener("afterprint", pulisci);
    clearTimeout(timer);
  };
  const timer = setTimeout(pulisci, 60_000);
  window.addEventListener("afterprint", pulisci);
  window.print();
}
