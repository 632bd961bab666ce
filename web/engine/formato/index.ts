// The Bunch format as pure functions over texts and bytes: the header and
// the names, associated data, operations and signed texts of segments
// (bunch.ts), the hybrid clock, the path rule for blocks, the login model,
// the single-file container and the tombstone it may become. Nothing here
// touches a place or holds a key beyond one call.

export * from "./bunch";
export * from "./orologio";
export * from "./percorsi";
export * from "./login";
export * from "./lettura-login";
export * from "./suggerimenti";
export * from "./unione-voce";
export * from "./contenitore";
export * from "./contenitore-con-ultimo";
export * from "./posti-blocchi";
export * from "./chiave-nome";
export * from "./copie-controllate";
export * from "./copia-dati";
export * from "./gia-timbrato";
export * from "./lapide";
