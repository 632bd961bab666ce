// The one place where the boot meets the engine: wait for the cryptographic
// library, load the device registry, build the place factory and the
// manager. Until the registry and the manager exist, the stand-ins of
// `sostituti.ts` take their place; replacing them happens here only.

import { sodioPronto } from "../engine/primitivi";
import type { Motore } from "./contratti";
import { FabbricaSenzaLuoghi, GestoreSenzaBunch, RegistroVuoto } from "./sostituti";

export async function preparaMotore(): Promise<Motore> {
  await sodioPronto();
  const registro = new RegistroVuoto();
  await registro.ricarica();
  const fabbrica = new FabbricaSenzaLuoghi();
  const gestore = new GestoreSenzaBunch(registro);
  return { registro, fabbrica, gestore, suCambioAltrove: () => {} };
}
