// The rules of the login editor that hold no element: which labels look
// secret, which labels are suggested and in what order, and what the help
// line of the code field says.

import { codiceValido, normalizzaCodice, type TestataLogin } from "../../engine/formato";

/** Labels suggested even before any login uses them, in this order. */
export const etichetteSuggerite = Object.freeze([
  "username",
  "password",
  "email",
  "pin",
  "puk",
  "user id",
  "codice utente",
  "numero carta",
  "cvv",
  "iban",
  "domanda di sicurezza",
  "risposta di sicurezza",
  "codici di recupero",
]);

// A fragment is a plain substring unless it says where in a word it stands.
const L = "[\\p{L}\\p{N}]";
const FRAMMENTI_SEGRETI = new RegExp(
  [
    "pass",
    "pwd",
    "2fa",
    "mfa",
    "autenticat",
    "authenticat",
    `pin(?!${L})`,
    "^pin",
    "puk",
    "cvv",
    "cvc",
    `(?<!${L})cin(?!${L})`,
    `cip(?!${L})`,
    "frase",
    "segret",
    "secret",
    "risposta",
    "answer",
    "token",
    "otp",
    "seed",
    "chiave",
    `(?<!${L})key(?!${L})`,
    "codice",
    "code",
    "mnemon",
    "recovery",
    "recupero",
  ].join("|"),
  "iu",
);

const FRAMMENTI_IDENTITA = new RegExp(
  [
    "user",
    "utente",
    "login",
    "email",
    "e-mail",
    "mail",
    "nome",
    "name",
    "telefono",
    "phone",
    "iban",
    "bic",
    "swift",
    "scadenza",
    "expir",
    "titolare",
    "intestat",
    `ip(?!${L})`,
    "host",
    "server",
    "porta",
    "port",
    "url",
    "sito",
  ].join("|"),
  "iu",
);

const SEMPRE_SEGRETI = /pass|pin|puk|cvv/i;

/** Whether a label looks like it names a secret ("pin", "password", "codice otp"…). */
export function sembraSegreta(etichetta: string): boolean {
  if (!FRAMMENTI_SEGRETI.test(etichetta)) return false;
  return !(FRAMMENTI_IDENTITA.test(etichetta) && !SEMPRE_SEGRETI.test(etichetta));
}

/**
 * Labels to suggest: every label of the headers counted by use, plus the
 * suggested ones (count 0 when unused), most used first, ties in Italian
 * order.
 */
export function etichettePerFrequenza(testate: Iterable<TestataLogin>): string[] {
  const conteggi = new Map<string, number>();
  for (const t of testate) {
    for (const e of t.etichette ?? []) conteggi.set(e, (conteggi.get(e) ?? 0) + 1);
  }
  for (const e of etichetteSuggerite) if (!conteggi.has(e)) conteggi.set(e, 0);
  const ordine = new Intl.Collator("it");
  return [...conteggi.entries()]
    .sort((a, b) => b[1] - a[1] || ordine.compare(a[0], b[0]))
    .map(([e]) => e);
}

export interface GiudizioCodice {
  normalizzato: string;
  testo: string;
  argomento?: string;
  errore: boolean;
}

/** The help line of the code field for what was typed; `altri` are the other live codes. */
export function giudicaCodice(digitato: string, altri: ReadonlySet<string>): GiudizioCodice {
  const normalizzato = normalizzaCodice(digitato);
  if (normalizzato === "") {
    return {
      normalizzato,
      errore: true,
      testo: "Serve un codice: lo usano i depositi e le importazioni per ritrovare il login.",
    };
  }
  if (!codiceValido(normalizzato)) {
    return {
      normalizzato,
      errore: true,
      testo: "Solo lettere minuscole, cifre e . _ - @ + (al massimo 80).",
    };
  }
  if (altri.has(normalizzato)) {
    return {
      normalizzato,
      errore: true,
      testo: "Esiste già un login con il codice «{0}».",
      argomento: normalizzato,
    };
  }
  if (normalizzato === digitato) return { normalizzato, errore: false, testo: "Libero." };
  return {
    normalizzato,
    errore: false,
    testo: "Sarà salvato come «{0}».",
    argomento: normalizzato,
  };
}
