// The map records ("~" and a name) that keep the Bunch's own settings: each
// key's latest value over every visible version.

import { ordinate, testataGrezza } from "./cassaforte-lettura";
import type { StatoCassaforte } from "./stato-cassaforte";

/** A map record: the latest value of each key over every visible version. */
export function mappa(c: StatoCassaforte, nome: string): Map<string, Record<string, unknown>> {
  c.controllaAperta();
  const voci = new Map<string, Record<string, unknown>>();
  // In a shared Bunch a replica is declared dead (or alive again) only by
  // those who administer it: their latest card of it decides.
  const soloChiAmministra = nome === "sorelle" && c.multiutente();
  const morti = new Map<string, Record<string, unknown>>();
  for (const op of ordinate(c, "~" + nome)) {
    if (op.tipo !== "scrivi") continue;
    let testata: unknown;
    try {
      testata = testataGrezza(c, op);
    } catch {
      continue;
    }
    const elencoVoci = (testata as { voci?: unknown } | null)?.voci;
    if (typeof elencoVoci !== "object" || elencoVoci === null) continue;
    for (const [chiave, valore] of Object.entries(elencoVoci as Record<string, unknown>)) {
      if (typeof valore !== "object" || valore === null) continue;
      const t = (valore as { t?: unknown }).t;
      if (typeof t !== "string") continue;
      const tenuto = voci.get(chiave);
      if (!tenuto || t >= (tenuto.t as string)) voci.set(chiave, valore as Record<string, unknown>);
      if (soloChiAmministra && c.autoreAmministra(c.autoreDi.get(op) || "fondatore")) {
        const dato = morti.get(chiave);
        if (!dato || t >= (dato.t as string)) morti.set(chiave, valore as Record<string, unknown>);
      }
    }
  }
  if (soloChiAmministra) {
    for (const [chiave, valore] of voci) {
      const resto = { ...valore };
      delete resto.morta;
      const decisa = morti.get(chiave)?.morta;
      voci.set(chiave, decisa === undefined ? resto : { ...resto, morta: decisa });
    }
  }
  return voci;
}
