// What an element's label says about it: a labelled one-time-password seed,
// a password, a PIN (never a password) or a user name. Labels are compared
// trimmed and in lower case.

const dopoParola = "(?![\\p{L}\\p{N}_])";
const primaParola = "(?<![\\p{L}\\p{N}_])";

const totp = new RegExp(
  "^(?:2fa|totp|otp|mfa|autenticatore|authenticator|codice 2fa|seme 2fa|2fa seed|totp seed)" +
    dopoParola,
  "u",
);
// Plain substrings, tested with `includes`: the report tests every secret
// label. ("mot de passe" is caught by "pass".)
const parolePassword = ["pass", "pwd", "parola chiave", "frase segreta", "kennwort", "contraseña"];
const parolaDOrdine = /parola d.ordine/u;
const pin = new RegExp(
  `${primaParola}pin${dopoParola}|^pin|${primaParola}puk${dopoParola}|cvv|cvc`,
  "u",
);
const utente = new Set([
  "utente",
  "user",
  "username",
  "nome utente",
  "login",
  "email",
  "e-mail",
  "mail",
  "account",
  "id",
  "codice cliente",
  "user id",
]);

function forma(etichetta: string): string {
  return etichetta.trim().toLowerCase();
}

const TOTP = 1;
const PASSWORD = 2;
const PIN = 4;
const UTENTE = 8;

// Labels repeat across logins ("password", "utente"…), and the report and the
// host matching test every element: each label is classified once.
const classi = new Map<string, number>();
const CLASSI_MASSIME = 4096;

function classe(etichetta: string): number {
  let c = classi.get(etichetta);
  if (c === undefined) {
    const f = forma(etichetta);
    c =
      (totp.test(f) ? TOTP : 0) |
      (parolePassword.some((p) => f.includes(p)) || parolaDOrdine.test(f) ? PASSWORD : 0) |
      (pin.test(f) ? PIN : 0) |
      (utente.has(f) ? UTENTE : 0);
    if (classi.size >= CLASSI_MASSIME) classi.clear();
    classi.set(etichetta, c);
  }
  return c;
}

/** Whether the label names a one-time-password seed ("2FA", "TOTP seed", "Autenticatore"…). */
export function etichettaTotp(etichetta: string): boolean {
  return (classe(etichetta) & TOTP) !== 0;
}

export function etichettaPassword(etichetta: string): boolean {
  return (classe(etichetta) & PASSWORD) !== 0;
}

export function etichettaPin(etichetta: string): boolean {
  return (classe(etichetta) & PIN) !== 0;
}

export function etichettaUtente(etichetta: string): boolean {
  return (classe(etichetta) & UTENTE) !== 0;
}
