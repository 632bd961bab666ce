// One named block and the rule for its path.
//
// A block is a file of a place or a frame of a container, named by a path
// of at most one folder. The rule is part of the format: every name read
// from a replica passes it before it reaches a place, and the container
// codec refuses frames whose name breaks it.

import { ErroreLuogo } from "../base";

/** One named block: a file of a place, or a block of a container. */
export interface Blocco {
  nome: string;
  dati: Uint8Array;
}

const formaPercorso = /^([A-Za-z0-9._-]+\/)?[A-Za-z0-9._-]+$/;
/** A component that is "." or "..": tested without splitting, since every block read passes here. */
const parteAPunti = /(^|\/)\.\.?(\/|$)/;

/**
 * A path inside a place: a name, or a folder, "/" and a name, of ASCII
 * letters, digits, ".", "_" and "-". The dot components are refused so that
 * a planted block name can never climb out of the place's folder.
 */
export function percorsoValido(percorso: unknown): percorso is string {
  return (
    typeof percorso === "string" && formaPercorso.test(percorso) && !parteAPunti.test(percorso)
  );
}

/** Refuses a path outside the rule with the place error the user sees. */
export function controllaPercorso(percorso: string): void {
  if (!percorsoValido(percorso)) {
    throw new ErroreLuogo(`Percorso non valido: ${percorso}`);
  }
}
