// The short guide to the search box: one example per kind of term. The
// examples are what the user types, so they stay as written in every
// language; their descriptions are translated.

import { creaNodo, mostraTabella, traduci } from "../kit";

const esempi: ReadonlyArray<readonly [string, string]> = [
  [
    "banca mario",
    "ricerca ovunque: tutte le parole, in qualunque valore del login (attributi, codice, valori e note degli elementi); non nelle etichette",
  ],
  [
    "/^\\d{5}$/",
    "espressione regolare su ogni valore (senza flag non distingue le maiuscole; /Abc/u sì)",
  ],
  ['"home banking"', "la frase esatta"],
  ["-test", "esclude chi contiene «test»"],
  [
    "org:banca",
    "organizzazione che contiene «banca» (anche: utente, entita, tipo, url, doc, livello, note, codice, etichetta)",
  ],
  ['tipo:="carta di credito"', "esattamente quel valore"],
  ['utente:*  utente:""', "attributo pieno / vuoto"],
  ["etichetta:pin", "ha un elemento in uso con quell'etichetta"],
  ["parole:=banca", "fra le parole chiave c'è proprio quella parola"],
  ["creato>2024  modificato<2025-06", "date (anno, anno-mese o giorno; anche >= e <=)"],
  ["stato:obsoleto", "attivo, obsoleto, conflitto, eliminato, depositato"],
];

/** Shows the guide; resolves when it is closed. */
export function guidaRicerca(): Promise<void> {
  return mostraTabella(
    traduci("Come si cerca"),
    esempi.map(([esempio, descrizione]) => [
      creaNodo("code", { class: "mono" }, esempio),
      traduci(descrizione),
    ]),
    traduci(
      "Nella tabella, il tasto destro su una cella aggiunge «filtra per questo valore» o «escludi».",
    ),
  );
}
