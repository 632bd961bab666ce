// Which elements of a login are its passwords, its user and its display name.
// A seed, a PIN and a mnemonic phrase are secret but are not passwords; when a
// login has several secrets and none is labelled as a password, guessing would
// be wrong more often than right, so it has none.

import type { CorpoLogin, Elemento, TestataLogin } from "../formato";
import { elementoInUso } from "../formato";
import { etichettaPassword, etichettaPin, etichettaUtente } from "./etichette";
import { semeTotp } from "./otp";

/** Whether an element holds a one-time-password seed. */
export function eSeme(e: Elemento): boolean {
  const p = semeTotp(e.etichetta, e.valore);
  p?.segreto.fill(0);
  return p !== undefined;
}

/** The password elements of a body; the first is "the password" of the login. */
export function passwordDi(corpo: CorpoLogin): Elemento[] {
  const fuori: Elemento[] = [];
  aggiungiPasswordDi(corpo, fuori);
  return fuori;
}

/**
 * Appends the password elements of a body to `fuori`, as `passwordDi` gives
 * them, and returns how many. One walk and no list of its own: the report
 * gathers the passwords of thousands of logins into one list.
 */
export function aggiungiPasswordDi(corpo: CorpoLogin, fuori: Elemento[]): number {
  let candidati = 0;
  let etichettati = 0;
  let primo: Elemento | undefined;
  for (const e of corpo.elementi) {
    if (
      !elementoInUso(e) ||
      !e.segreto ||
      e.modo === "mnemonico" ||
      e.valore === "" ||
      etichettaPin(e.etichetta) ||
      eSeme(e)
    ) {
      continue;
    }
    candidati++;
    primo ??= e;
    if (etichettaPassword(e.etichetta)) {
      fuori.push(e);
      etichettati++;
    }
  }
  if (etichettati > 0) return etichettati;
  // Several secrets, none labelled: guessing would be wrong more often than right.
  if (candidati === 1 && primo !== undefined) {
    fuori.push(primo);
    return 1;
  }
  return 0;
}

/** The first element in use that holds a seed. */
export function semeDi(corpo: CorpoLogin): Elemento | undefined {
  return corpo.elementi.find((e) => elementoInUso(e) && eSeme(e));
}

/** A login's name as lists show it: its description, or its code when that is empty. */
export function nomeLogin(testata: TestataLogin): string {
  return testata.attr.descrizione.v.trim() || testata.codice;
}

/** The user of a login: its attribute, else the first element in use labelled as a user. */
export function utenteDi(testata: TestataLogin, corpo: CorpoLogin): string {
  const attributo = testata.attr.utente.v.trim();
  if (attributo !== "") return attributo;
  const e = corpo.elementi.find(
    (x) => elementoInUso(x) && etichettaUtente(x.etichetta) && x.valore.trim() !== "",
  );
  return e === undefined ? "" : e.valore.trim();
}
