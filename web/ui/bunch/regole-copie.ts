// What a Bunch card says of copies of its replicas, as pure functions of the
// registry's records and the manager's answers: which record of a duplicate
// group gets a new identity, how blocks brought back from a conflict copy or
// an overwritten version read, which folder replicas sit in Google Drive for
// desktop, and whether a switch to Drive online took. The banners draw from
// these; the tables test them without a page.

import type { ConflittoVista, CopiaVista, VoceVista } from "../guscio";

/**
 * The record of a duplicate group to give a new identity: never the replica
 * in use; among the others, the last added single file, else the last added.
 */
export function candidatoIdentita(
  repliche: readonly CopiaVista[],
  idInUso: string | null,
): CopiaVista | null {
  const altre = [...repliche].reverse().filter((c) => c.id !== idInUso);
  return altre.find((c) => c.formato === "file") ?? altre[0] ?? null;
}

const SOVRASCRITTA = "versione sovrascritta";

/**
 * Where blocks brought back into a replica came from: its own overwritten
 * version (found among the file's revisions on Drive), or a conflict copy
 * beside it.
 */
export function origineConflitto(c: ConflittoVista): "sovrascritta" | "copia" {
  return c.file.endsWith(SOVRASCRITTA) ? "sovrascritta" : "copia";
}

/** The disk path a record points at, or null. */
function percorso(c: CopiaVista): string | null {
  return c.tipo === "disco" && typeof c.rif === "string" && c.rif !== "" ? c.rif : null;
}

/**
 * The folder replicas of `v` that sit in a Google Drive for desktop folder:
 * told by their path, or by the refusal the disk places give there.
 */
export function copieDriveDesktop(
  v: VoceVista,
  sembraDriveDesktop: (percorso: string) => boolean,
): CopiaVista[] {
  return v.copie.filter((c) => {
    const p = percorso(c);
    if (p === null || c.dissociata || c.lapide) return false;
    return sembraDriveDesktop(p) || (c.ultimoEsito ?? "").includes("Google Drive per il desktop");
  });
}

/**
 * The record a sister creation added: the one whose id was not there
 * before, when the synchronisation that followed left it in line.
 */
export function nuovaAllineata(
  prima: ReadonlySet<string>,
  dopo: readonly CopiaVista[],
  esito: { copie?: readonly { id?: string; stato?: string }[] } | null,
): CopiaVista | null {
  const nuova = dopo.find((c) => !prima.has(c.id));
  if (nuova === undefined) return null;
  const allineata = (esito?.copie ?? []).some((e) => e.id === nuova.id && e.stato === "allineata");
  return allineata ? nuova : null;
}
