// The rules of the recovery key screens, free of the page: the key number a
// sheet is named by, the confirmation of the sheet's last group, and the
// notice after activation, which claims no more than the manager answered.

import { codiceRecuperoValido, normalizzaCodiceRecupero } from "../../engine/cripto";
import { plurale, traduci } from "../kit";

/** The key number: the last 4 characters (the check characters) of the normalised code. */
export function numeroChiave(codice: string): string {
  return normalizzaCodiceRecupero(codice).slice(-4);
}

/** Whether the typed confirmation is the code's last group, as a person may type it. */
export function confermaGruppo(scritto: string, codice: string): boolean {
  const n = normalizzaCodiceRecupero(scritto);
  return n.length === 4 && n === numeroChiave(codice);
}

/** Whether "Attiva questa chiave" may be pressed. */
export function attivazionePronta(s: {
  conferma: string;
  codice: string;
  password: string;
  conRecupero: boolean;
}): boolean {
  return confermaGruppo(s.conferma, s.codice) && (s.password !== "" || s.conRecupero);
}

/**
 * The notice after the key was written. Replicas where the old blocks could
 * not be removed keep opening with an old sheet: the notice names them.
 */
export function testoChiaveAttiva(numero: string, restano: readonly string[]): string {
  return restano.length > 0
    ? traduci("Chiave di recupero attiva. Attenzione: {0}", restano.join("; "))
    : traduci("Chiave di recupero n. {0} attiva. Conserva il foglio in un posto sicuro.", numero);
}

/** The help line under the code as it is typed. */
export function aiutoCodice(testo: string): string {
  const n = normalizzaCodiceRecupero(testo);
  if (n === "") return "";
  if (codiceRecuperoValido(testo)) return traduci("Codice ben scritto.");
  if (n.length >= 36) return traduci("C'è un errore di battitura: controlla le lettere.");
  return plurale(n.length, "{0} carattere su 36", "{0} caratteri su 36");
}
