// Whether a disk place about to be registered is one a Bunch already has.
// Two paths can name one file (a symlinked folder, "..", a doubled slash):
// compared as written, the same file would become two replicas that write
// over each other, so disk places are compared by their resolved path.

import type { Copia } from "./copia";

/** The parts of a replica the comparison reads. */
export type LuogoDaConfrontare = Pick<Copia, "tipo" | "rif" | "formato">;

/**
 * The `rif` of the replica among `copie` that names the same file or folder
 * as `nuovo`, else null. `risolvi` answers a path with its links resolved; a
 * path it cannot resolve is compared as written.
 */
export async function rifGiaRegistrato(
  copie: readonly LuogoDaConfrontare[],
  nuovo: LuogoDaConfrontare,
  risolvi: (percorso: string) => Promise<string>,
): Promise<string | null> {
  if (nuovo.tipo !== "disco" || typeof nuovo.rif !== "string") return null;
  const simili = copie.filter(
    (c) =>
      c.tipo === "disco" &&
      typeof c.rif === "string" &&
      (c.formato ?? null) === (nuovo.formato ?? null),
  );
  if (simili.length === 0) return null;
  const uguale = simili.find((c) => c.rif === nuovo.rif);
  if (uguale !== undefined) return nuovo.rif;
  const sicuro = async (p: string) => {
    try {
      return await risolvi(p);
    } catch {
      return p;
    }
  };
  const cercato = await sicuro(nuovo.rif);
  for (const c of simili) {
    if ((await sicuro(c.rif as string)) === cercato) return c.rif as string;
  }
  return null;
}
