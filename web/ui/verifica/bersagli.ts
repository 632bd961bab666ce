// What the check needs of the manager, and the replicas it examines: each
// active replica's place, the preferred first; a place that cannot be built
// becomes a target that only carries why.

import { FileReplica, type Luogo } from "../../engine/luoghi";
import type { GestoreVista, VoceVista } from "../guscio";
import type { BersaglioVerifica } from "./esame-verifica";

/** A replica record as the check reads it. */
export interface CopiaVerifica {
  readonly id: string;
  readonly tipo: string;
  readonly descrizione: string;
  readonly rif?: unknown;
}

/** The open Bunch as the log of an opening reads it; every member may be missing. */
export interface ApertaVerifica {
  readonly id: string;
  readonly numeroSegmenti?: number;
  readonly scartati?: ReadonlyMap<string, string>;
  readonly inSospeso?: ReadonlyMap<string, string>;
  /** Logins whose header does not decrypt, as the last reading of the list found them. */
  readonly illeggibili?: ReadonlySet<string>;
  elenco?(): readonly unknown[];
}

/** The manager members the check and its repairs use. */
export interface GestoreVerifica extends GestoreVista {
  readonly registro: GestoreVista["registro"] & { copieAttive(id: string): CopiaVerifica[] };
  readonly aperta: ApertaVerifica | null;
  luogoDi(copia: CopiaVerifica): Promise<Luogo>;
  riallinea?(id: string): Promise<unknown>;
}

/** Whether the manager serves the check. */
export function gestoreVerifica(g: GestoreVista): g is GestoreVerifica {
  const x = g as Partial<GestoreVerifica>;
  return (
    typeof x.luogoDi === "function" &&
    typeof (x.registro as Partial<GestoreVerifica["registro"]>).copieAttive === "function"
  );
}

function messaggio(e: unknown): string {
  return (e instanceof Error ? e.message : String(e)).replace(/\.$/, "");
}

/** The targets of every active replica of the Bunch, the preferred first. */
export async function bersagliVerifica(
  g: GestoreVerifica,
  voce: VoceVista,
): Promise<BersaglioVerifica[]> {
  const bersagli: BersaglioVerifica[] = [];
  for (const c of g.registro.copieAttive(voce.id)) {
    const b: BersaglioVerifica = { id: c.id, descrizione: c.descrizione };
    try {
      const luogo = await g.luogoDi(c);
      if (luogo instanceof FileReplica) b.file = luogo.file;
      else b.cartella = luogo;
    } catch (e) {
      b.errore = messaggio(e);
    }
    bersagli.push(b);
  }
  return bersagli;
}

/** The disk paths and Drive ids the replicas of every known Bunch stand at. */
export function riferimentiRepliche(g: GestoreVista): Set<string> {
  const rif = new Set<string>();
  for (const v of g.registro.cassaforti()) {
    for (const c of v.copie as readonly CopiaVerifica[]) {
      if (typeof c.rif === "string") rif.add(c.rif);
      else if (typeof c.rif === "object" && c.rif !== null) {
        const id = (c.rif as { id?: unknown }).id;
        if (typeof id === "string") rif.add(id);
      }
    }
  }
  return rif;
}
