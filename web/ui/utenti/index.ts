// The users and sharing screens: the join request, the users dialog with
// invitations, permissions and revocations, making the old logins private,
// leaving a Bunch with one's own logins, and who sees one login.

export { schermiUtenti } from "./schermi-utenti";
export { rigaUtenti, vociMenuUtenti, dialogoUtenti } from "./menu-utenti";
export { invitaDialogo } from "./dialogo-invita";
export { permessiDialogo } from "./dialogo-permessi";
export { revocaDialogo } from "./dialogo-revoca";
export { rendiPrivatiDialogo } from "./dialogo-rendi-privati";
export { esciDialogo, testoUscita, testoUscito } from "./dialogo-esci";
export { richiestaDiEntrare } from "./richiesta-entrare";
export { sezioneChiLoVede, accessoLogin } from "./chi-lo-vede";
export { campiPermessi } from "./campi-permessi";
export { testoPermessi } from "./regole-utenti";
