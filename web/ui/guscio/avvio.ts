// Bringing the interface up: the engine first (cryptography, registry,
// factory, manager), then the shell on the page with the screens the
// application's entry hands over. A failure anywhere shows a one-line text
// in place of the interface.

import { barraFileUnico } from "./barra-file-unico";
import { inApp } from "../../engine/luoghi";
import { bloccaReteFile } from "../../flag-build";
import { registraServiceWorker } from "../../pwa/registra";
import { preparaMotore, type CreaGestore } from "./collegamento-motore";
import { Guscio } from "./guscio";
import type { Schermi } from "./interfaccia";

const SISTEMI: ReadonlyArray<[string, readonly string[]]> = [
  ["Android", ["Android"]],
  ["iPhone/iPad", ["iPhone", "iPad"]],
  ["Mac", ["Mac OS X", "Macintosh"]],
  ["Windows", ["Windows"]],
  ["Linux", ["Linux"]],
];

const CLIENTI: ReadonlyArray<[string, string]> = [
  ["Edge", "Edg/"],
  ["Firefox", "Firefox/"],
  ["Chrome", "Chrome/"],
  ["Safari", "Safari/"],
];

/** The device's name until the user gives one: system and client, e.g. "Linux · app". */
export function nomeDispositivoPredefinito(userAgent: string, app: boolean): string {
  const sistema =
    SISTEMI.find(([, segni]) => segni.some((s) => userAgent.includes(s)))?.[0] ?? "dispositivo";
  const cliente = app
    ? "app"
    : (CLIENTI.find(([, segno]) => userAgent.includes(segno))?.[0] ?? "browser");
  return `${sistema} · ${cliente}`;
}

/** What the application's entry gives the boot: the manager to build and the screens. */
export interface DatiAvvio {
  creaGestore: CreaGestore;
  schermi: readonly Schermi[];
}

export async function avvio(dati: DatiAvvio): Promise<void> {
  const radice = document.getElementById("app");
  if (radice === null) return;
  try {
    bloccaReteFile();
    const motore = await preparaMotore(dati.creaGestore);
    const { registro } = motore;
    if (registro.nomeDispositivo === registro.dispositivo) {
      await registro.impostaNomeDispositivo(
        nomeDispositivoPredefinito(navigator.userAgent, inApp()),
      );
    }
    const ui = new Guscio(motore.gestore, motore.fabbrica, dati.schermi);
    ui.avvia(radice);
    motore.suCambioAltrove(() => {
      void registro.ricarica().then(() => ui.ridisegnaDaFuori());
    });
    // The single-file bar and the worker only outside the app.
    if (!inApp()) {
      barraFileUnico(ui);
      void registraServiceWorker();
    }
  } catch (e) {
    radice.replaceChildren(
      document.createTextNode(
        "morvel non è riuscito a partire: " + (e instanceof Error ? e.message : String(e)),
      ),
    );
  }
}
