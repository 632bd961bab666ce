// Bringing the interface up: the engine first (cryptography, registry,
// factory, manager), then the shell on the page. A failure anywhere shows a
// one-line text in place of the interface.

import { inApp } from "../engine/luoghi";
import { bloccaReteFile } from "../flag-build";
import { registraServiceWorker } from "../pwa/registra";
import { preparaMotore } from "./collegamento-motore";
import { Interfaccia } from "./interfaccia";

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

export async function avvio(): Promise<void> {
  const radice = document.getElementById("app");
  if (radice === null) return;
  try {
    bloccaReteFile();
    const motore = await preparaMotore();
    const { registro } = motore;
    if (registro.nomeDispositivo === registro.dispositivo) {
      await registro.impostaNomeDispositivo(
        nomeDispositivoPredefinito(navigator.userAgent, inApp()),
      );
    }
    const ui = new Interfaccia(motore.gestore, motore.fabbrica);
    ui.avvia(radice);
    motore.suCambioAltrove(() => {
      void registro.ricarica().then(() => ui.ridisegnaDaFuori());
    });
    // The single-file bar joins here once it exists; the worker only outside the app.
    if (!inApp()) void registraServiceWorker();
  } catch (e) {
    radice.replaceChildren(
      document.createTextNode(
        "morvel non è riuscito a partire: " + (e instanceof Error ? e.message : String(e)),
      ),
    );
  }
}
