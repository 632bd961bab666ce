// Users of a shared Bunch: request codes, the signed texts and entries of
// the user map, ids and fingerprints, and the resolution that turns the
// pool of entries into users, permissions, revocations and the intake's
// policy. Pure functions: the open Bunch gathers the pool and caches the
// result.

export * from "./impronte";
export * from "./testi";
export * from "./richiesta";
export * from "./voci";
export * from "./pool";
export * from "./risoluzione";
export * from "./politica";
export * from "./permessi";
export * from "./approvazione";
export * from "./accesso";
export * from "./epoche";
export * from "./buste";
export * from "./uscite";
