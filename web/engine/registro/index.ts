// What this device knows of its Bunches: the device registry and its store,
// the identity each replica keeps of itself, the sister map that devices
// share about replicas, and the signed tombstones of deleted Bunches.

export * from "./registro";
export * from "./dati-registro";
export * from "./archivio-registro";
export * from "./identita-replica";
export * from "./mappa-sorelle";
export * from "./lapide-prova";
