// Reading an import file's bytes into its text, asking for the ZIP's
// password when the archive is encrypted. The import screens and the
// deposits screen share it.

import { apriDialogo, campo, creaNodo, pulsanteMostraPassword, segnaErrore, traduci } from "../kit";
import { ErrorePasswordZipMancante, ErroreScambio } from "./errori";
import { MESSAGGIO_PASSWORD_ZIP, spacchetta, type Spacchettato } from "./pacchetti";

/**
 * Asks for the password of an encrypted ZIP, saying why when `errore` is
 * given (the last one was wrong); null when the user cancels.
 */
export type ChiediPasswordZip = (nomeFile: string, errore?: string) => Promise<string | null>;

/**
 * The text of an import file, or null when the user cancels the ZIP
 * password. A wrong password asks again, saying so: a slip of the keyboard
 * does not end the import.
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
  let errore: string | undefined;
  for (;;) {
    const password = await chiediPassword(nomeFile, errore);
    if (password === null) return null;
    try {
      return await spacchetta(byte, password);
    } catch (e) {
      if (!(e instanceof ErroreScambio && e.message === MESSAGGIO_PASSWORD_ZIP)) throw e;
      errore = MESSAGGIO_PASSWORD_ZIP;
    }
  }
}

/** The dialog "Password dello ZIP"; the field is emptied however it closes. */
export async function chiediPasswordZip(nomeFile: string, errore?: string): Promise<string | null> {
  const titolo = traduci("Password dello ZIP");
  const input = creaNodo("input", {
    type: "password",
    name: "password-zip",
    autocomplete: "off",
    spellcheck: false,
    autofocus: true,
  });
  const gruppo = campo(titolo, input, {
    accanto: pulsanteMostraPassword(input),
    aiuto: errore === undefined ? undefined : traduci(errore),
    stato: true,
  }).nodo;
  segnaErrore(gruppo, errore !== undefined);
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
          gruppo,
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
