// "L'ho spostato…": after downloading an open-and-save file the user moves
// it to its place and hands it back. morvel takes it only when it is the
// same Bunch as the stored copy, merges its blocks in, and remembers the
// folder the user names, since the browser never tells where a file sits.

import { decodificaUtf8 } from "../../engine/cripto";
import { leggiContenitore, nomeTestata, validaTestata } from "../../engine/formato";
import { leggiApriSalva, spostaApriSalva } from "../../engine/luoghi";
import {
  apriDialogo,
  campo,
  creaIcona,
  creaNodo,
  leggiFileScelto,
  scegliFileLocale,
  traduci,
} from "../kit";
import type { Interfaccia } from "./interfaccia";

const durataRiuscito = 8000;
const durataRifiutato = 10_000;

/** The Bunch id in a single-file container's header; empty when it cannot be read. */
export function idBunchDelFile(dati: Uint8Array | null): string {
  if (dati === null) return "";
  try {
    const blocco = leggiContenitore(dati).blocchi.find((b) => b.nome === nomeTestata);
    if (blocco === undefined) return "";
    return validaTestata(JSON.parse(decodificaUtf8(blocco.dati))).id;
  } catch {
    return "";
  }
}

/**
 * Whether the picked bytes may be merged into the stored ones: always while
 * nothing is stored yet; otherwise only when both name the same Bunch.
 */
export function stessoBunchSalvato(salvati: Uint8Array | null, scelti: Uint8Array | null): boolean {
  if (salvati === null || salvati.length === 0) return true;
  const id = idBunchDelFile(scelti);
  return id !== "" && id === idBunchDelFile(salvati);
}

/** The folder the user names for the moved file: "" to skip, undefined when dismissed. */
function chiediCartella(nomeScelto: string, ricordata: string): Promise<string | undefined> {
  const titolo = traduci("Dove l'hai messo?");
  const input = creaNodo("input", {
    type: "text",
    name: "cartella",
    autocomplete: "off",
    spellcheck: false,
    autofocus: true,
    placeholder: traduci("es. Documenti/morvel"),
  });
  input.value = ricordata;
  const { nodo } = campo(traduci("Cartella"), input);
  return apriDialogo<string>(
    (chiudi) =>
      creaNodo(
        "form",
        {
          class: "dialogo modulo",
          novalidate: true,
          onsubmit: (e: Event) => {
            e.preventDefault();
            chiudi(input.value.trim());
          },
        },
        creaNodo("div", { class: "dialogo__icona" }, creaIcona("drive_file_move")),
        creaNodo("h2", null, titolo),
        creaNodo(
          "p",
          { class: "dialogo__testo" },
          traduci(
            "Il browser non dice a morvel in che cartella sta «{0}»: scrivila tu (facoltativo), così te la ricordo quando scarichi la versione aggiornata.",
            nomeScelto,
          ),
        ),
        nodo,
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            { type: "button", class: "btn btn--testo", onclick: () => chiudi("") },
            traduci("Salta"),
          ),
          creaNodo("button", { type: "submit", class: "btn btn--pieno" }, traduci("Ricorda")),
        ),
      ),
    { etichetta: titolo },
  );
}

/**
 * Takes back the moved copy of the open-and-save file `chiave` (stored as
 * `nome`): the user picks it, names its folder if they like, and its blocks
 * join the stored copy when it is the same Bunch. Another Bunch's file
 * leaves the stored copy untouched.
 */
export async function spostatoDialogo(
  ui: Interfaccia,
  chiave: string,
  nome: string,
): Promise<void> {
  const file = await scegliFileLocale(".morvel,application/octet-stream");
  if (file === null) return;
  try {
    const dati = await leggiFileScelto(file);
    const ricordata = (await leggiApriSalva(chiave))?.dove ?? "";
    const cartella = (await chiediCartella(file.name, ricordata)) ?? "";
    const preso = await spostaApriSalva(
      chiave,
      { nome: file.name, dati: dati.length === 0 ? null : dati },
      cartella,
      async (scelti) => stessoBunchSalvato((await leggiApriSalva(chiave))?.dati ?? null, scelti),
    );
    if (!preso) {
      ui.avviso(
        traduci("«{0}» non è lo stesso Bunch di «{1}»: non l'ho collegato.", file.name, nome),
        undefined,
        durataRifiutato,
      );
      return;
    }
    ui.avviso(
      cartella === ""
        ? traduci("Fatto: «{0}» ritrovato e dati uniti.", file.name)
        : traduci(
            "Fatto: «{0}» sta in «{1}». I dati sono stati uniti; te lo ricorderò ai prossimi salvataggi.",
            file.name,
            cartella,
          ),
      undefined,
      durataRiuscito,
    );
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", e instanceof Error ? e.message : String(e)));
  }
}
