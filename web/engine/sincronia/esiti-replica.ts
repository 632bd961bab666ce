// What a replica's outcome is called: the text the registry keeps for it and
// the cause the screens show when it is not in sync.

import { segnoReplicaDanneggiata } from "../base";
import type { EsitoReplica } from "./sincronia";

/** The outcome text the registry keeps for a replica. */
export function testoEsito(e: EsitoReplica): string {
  switch (e.stato) {
    case "allineata":
      return "allineata";
    case "irraggiungibile":
      return e.errore ? "non raggiungibile: " + e.errore : "non raggiungibile";
    case "discorde":
      return "discorde: " + (e.errore ?? "");
    case "incompleta":
      return "incompleta: " + (e.errore ?? "");
  }
}

export type Causa =
  | "altro-bunch"
  | "testata-diversa"
  | "file-guasti"
  | "permesso"
  | "spazio"
  | "rete"
  | "non-trovata"
  | "sconosciuta";

const CAUSE: readonly [Causa, readonly string[]][] = [
  ["file-guasti", [segnoReplicaDanneggiata]],
  [
    "permesso",
    [
      "notallowed",
      "permission",
      "permesso",
      "denied",
      "eacces",
      "eperm",
      "securityerror",
      "non consent",
    ],
  ],
  ["spazio", ["enospc", "no space", "quota", "spazio"]],
  ["rete", ["network", "fetch", "timeout", "etimedout", "econnrefused", "offline", "rete"]],
  [
    "non-trovata",
    [
      "notfound",
      "not found",
      "enoent",
      "no such",
      "non trovat",
      "non esiste",
      "inesistente",
      "staccat",
      "non raggiungibile",
      "irraggiungibil",
      "nessun bunch trovato",
      "manca",
      // A replica file that was deleted or moved away.
      "non c'è più",
      "non più presente",
    ],
  ],
];

/** Why a replica is not in sync, as the screens show it; null when it is. */
export function causaDi(e: EsitoReplica): Causa | null {
  const testo = (e.errore ?? "").toLowerCase();
  switch (e.stato) {
    case "allineata":
      return null;
    case "discorde":
      return testo.includes("altro bunch") ? "altro-bunch" : "testata-diversa";
    case "incompleta":
      return "file-guasti";
    case "irraggiungibile":
      for (const [causa, parole] of CAUSE) if (parole.some((p) => testo.includes(p))) return causa;
      return "sconosciuta";
  }
}
