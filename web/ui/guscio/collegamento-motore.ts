// The one place where the boot meets the engine: wait for the cryptographic
// library, load the device registry (made with a new device id on the
// first run), build the place factory and the manager. The boot's caller
// builds the manager, so the shell does not depend on the engine's. The factory
// gets its Drive places here, from the Google code, which the engine never
// imports; in a browser, the open-and-save store gets the page's downloads.

import { byteCasuali, sodioPronto } from "../../engine/cripto";
import { Fabbrica, impostaScaricatore, inApp } from "../../engine/luoghi";
import { ArchivioRegistro, Registro } from "../../engine/registro";
import { costruttoreDrive } from "../../integrations";
import { scaricaFile } from "../kit";
import type { GestoreVista, Motore } from "./contratti";

/** Builds the page's manager over the registry and the factory. */
export type CreaGestore = (registro: Registro, fabbrica: Fabbrica) => GestoreVista;

export async function preparaMotore(creaGestore: CreaGestore): Promise<Motore> {
  await sodioPronto();
  const registro = await Registro.carica(new ArchivioRegistro(), byteCasuali);
  const fabbrica = new Fabbrica(costruttoreDrive);
  if (!inApp()) impostaScaricatore(scaricaFile);
  const gestore = creaGestore(registro, fabbrica);
  return {
    registro,
    fabbrica,
    gestore,
    suCambioAltrove: (fn) => void registro.suCambioAltrove(fn),
  };
}
