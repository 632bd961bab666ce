// Finding and mending Bunch files without trusting the normal opening
// path: what a single file is ("È un Bunch?"), the byte-level check of a
// Bunch's replicas with its repairs, and the search for Bunch files.

export * from "./esame-file";
export * from "./registro-verifica";
export * from "./esame-verifica";
export * from "./riparazione";
export * from "./copie-prima";
export * from "./bersagli";
export * from "./registro-apertura";
export * from "./dialogo-esame";
export * from "./rapporto-verifica";
export * from "./cerca-bunch";
export * from "./drive-bunch";
export { schermiVerifica } from "./schermi-verifica";
