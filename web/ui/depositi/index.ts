// The deposits screens: what the deposits dropped into a Bunch did, and
// the deposits waiting for the owner's word.

export * from "./regole-depositi";
export { depositiRicevuti } from "./dialogo-depositi";
export { depositaSenzaAprire } from "./deposita-senza-aprire";
export { schermiDepositi } from "./schermi-depositi";
