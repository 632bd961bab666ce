// Where replicas live: the place and replica-file interfaces, memory places,
// the single-file replica, the disk places over the host's file commands,
// the factory that builds a place from a registry record, the host's command
// channel, which disk a path lies on, and the browser-storage places with
// the open-and-save mode. Drive places go to web/integrations/, beside the
// Google token code they need.

export * from "./luogo";
export * from "./copia";
export * from "./serratura";
export * from "./memoria";
export * from "./file-replica";
export * from "./trasferimento";
export * from "./luoghi-disco";
export * from "./fabbrica";
export * from "./canale-ospite";
export * from "./disco";
export * from "./maniglie-browser";
export * from "./cartella-browser";
export * from "./file-browser";
export * from "./apri-salva";
export * from "./archivio-browser";
export * from "./stesso-file";
