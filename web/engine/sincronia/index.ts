// Keeping replicas equal: the synchronisation of a Bunch's replicas and the
// manager (`Gestore`) that holds the open Bunch, spreads every change,
// retries what could not be reached and says when the application may exit.

export * from "./sincronia";
export * from "./esiti-replica";
export * from "./gestore";
