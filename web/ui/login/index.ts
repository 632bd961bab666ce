// The login screens: the list and the table of an open Bunch, the filter,
// the detail, the editor and its rules, and the password generator that the
// Bunch screens use too. The shell reaches them through `schermiLogin`.

export { schermiLogin } from "./rotte-login";
export { elencoLogin } from "./elenco-login";
export { tabellaLogin } from "./tabella-login";
export { vistaLogin } from "./vista-login";
export * from "./generatore";
export { sembraSegreta } from "./regole-editor";
export { agganciDettaglio } from "./dettaglio-login";
export { agganciLogin } from "./agganci-login";
