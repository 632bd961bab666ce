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
const password =
  /pass|pwd|parola d.ordine|parola chiave|frase segreta|kennwort|contraseña|mot de passe/u;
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

/** Whether the label names a one-time-password seed ("2FA", "TOTP seed", "Autenticatore"…). */
export function etichettaTotp(etichetta: string): boolean {
  return totp.test(forma(etichetta));
}

export function etichettaPassword(etichetta: string): boolean {
  return password.test(forma(etichetta));
}

export function etichettaPin(etichetta: string): boolean {
  return pin.test(forma(etichetta));
}

export function etichettaUtente(etichetta: string): boolean {
  return utente.has(forma(etichetta));
}
