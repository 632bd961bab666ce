// Logins in and out of a Bunch through files: the export texts (JSON and
// XML), packing them plain, with gzip or in an AES-256 ZIP, the bounded
// unpacking of import files, the readers that turn them into import
// entries, and the export dialog. The shell reaches the dialog through
// `schermiScambio`.

export * from "./errori";
export * from "./scrittura";
export * from "./pacchetti";
export * from "./json-tollerante";
export * from "./date-importate";
export { blocchiXml, decodificaEntita, leggiRecordXml } from "./lettura-xml";
export * from "./lettura";
export * from "./dialogo-esporta";
export * from "./dialogo-importa";
export * from "./dialogo-foglio";
export * from "./menu-scambio";
export { leggiCsv, delimitatoreCsv } from "./foglio-csv";
export { leggiXlsx, eFoglioExcel } from "./foglio-xlsx";
export { creaFoglioVuoto } from "./foglio-vuoto";
export { righeInVoci, leggiFoglio, type EsitoFoglio } from "./foglio-voci";
export { classificaElemento, mappaIntestazioni, chiaveIntestazione } from "./foglio-intestazioni";
export * from "./lettura-file";
