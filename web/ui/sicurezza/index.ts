// The screens about the safety of a whole Bunch: the recovery key and its
// printable sheet, the login check, and the change of password.

export { apriConChiaveRecupero } from "./dialogo-apri-recupero";
export { schermiSicurezza } from "./menu-sicurezza";
export { foglioRecupero, stampaFoglioRecupero } from "./foglio-recupero";
export { qrRecupero } from "./qr-recupero";
export { creaChiaveRecupero, puoCreareRecupero } from "./dialogo-recupero";
export { cambiaPasswordDialogo, puoCambiarePassword } from "./dialogo-password";
export { controlloLogin, puoControllare } from "./controllo-login";
export { loginLeggibili, testoEsaminati, titoloControllo } from "./regole-controllo";
export { testoPortati } from "./regole-password";
export { aiutoCodice } from "./regole-recupero";
