// Reading an import file's bytes into its text, asking for the ZIP's
// password when the archive is encrypted. The import screens and the
// deposits screen share it.

import { apriDialogo, campo, creaNodo, pulsanteMostraPassword, traduci } from "../kit";
import { ErrorePasswordZipMancante, ErroreScambio } from "./errori";
import { MESSAGGIO_PASSWORD_ZIP, spacchetta, type Spacchettato } from "./pacchetti";

/** Asks for the password of an encrypted ZIP; null when the user cancels. */
export type ChiediPasswordZip = (nomeFile: string) => Promise<string | null>;

/**
 * The text of an import file, or null when the user cancels the ZIP
 * password. A wrong password ends the reading with the one sentence for it.
 */
export async function leggiFileImportazione(
  byte: Uint8Array,
  nomeFile: string,
  chiediPassword: ChiediPasswordZip = chiediPasswordZip,
): Promise<Spacchettato | null> {
  try {
    return await spacchetta(byte);
  } catch (e) {
    if (!(e instanceof ErrorePasswordZipMancante)) throw e;
  }
  const password = await chiediPassword(nomeFile);
  if (password === null) return null;
  try {
    return await spacchetta(byte, password);
  } catch (e) {
    if (e instanceof ErrorePasswordZipMancante) throw new ErroreScambio(MESSAGGIO_PASSWORD_ZIP);
    throw e;
  }
}

/** The dialog "Password dello ZIP"; the field is emptied however it closes. */
export async function chiediPasswordZip(nomeFile: string): Promise<string | null> {
  const titolo = traduci("Password dello ZIP");
  const input = creaNodo("input", {
    type: "password",
    name: "password-zip",
    autocomplete: "off",
    spellcheck: false,
    autofocus: true,
  });
  try {
    const scelta = await apriDialogo<string>(
      (chiudi) =>
        creaNodo(
          "form",
          {
            class: "dialogo",
            novalidate: true,
            onsubmit: (e: Event) => {
              e.preventDefault();
              if (input.value !== "") chiudi(input.value);
            },
          },
          creaNodo("h2", null, titolo),
          creaNodo(
            "p",
            { class: "dialogo__testo" },
            traduci(
              "«{0}» è un archivio ZIP cifrato: scrivi la password scelta quando l'hai esportato.",
              nomeFile,
            ),
          ),
          campo(titolo, input, { accanto: pulsanteMostraPassword(input) }).nodo,
          creaNodo(
            "div",
            { class: "dialogo__azioni" },
            creaNodo(
              "button",
              { type: "button", class: "btn btn--testo", onclick: () => chiudi() },
              traduci("Annulla"),
            ),
            creaNodo("button", { type: "submit", class: "btn btn--pieno" }, traduci("Apri")),
          ),
        ),
      { etichetta: titolo },
    );
    return scelta ?? null;
  } finally {
    input.value = "";
  }
}
