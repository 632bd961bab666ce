// The one place where the boot meets the engine: wait for the cryptographic
// library, load the device registry (made with a new device id on the
// first run), build the place factory and the manager.

import { ArchivioRegistro, Registro } from "../engine/registro";
import { Fabbrica } from "../engine/luoghi";
import { byteCasuali, sodioPronto } from "../engine/cripto";
import type { Motore } from "./contratti";
import { GestoreInterfaccia } from "./gestore-interfaccia";

export async function preparaMotore(): Promise<Motore> {
  await sodioPronto();
  const registro = await Registro.carica(new ArchivioRegistro(), byteCasuali);
  const fabbrica = new Fabbrica();
  const gestore = new GestoreInterfaccia(registro, fabbrica);
  return {
    registro,
    fabbrica,
    gestore,
    suCambioAltrove: (fn) => void registro.suCambioAltrove(fn),
  };
}
