import { nomeConImpronta } from "../formato";

/**
 * True when the path is of a block form that carries its content hash, as
 * `improntaDiBlocco(percorso) !== undefined`, tested without cutting the
 * path or keeping a match: a sync asks it of every block listed.
 */
export function portaImpronta(percorso: string): boolean {
  return !nomeConImpronta(percorso, undefined);
}
