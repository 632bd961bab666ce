// Registration of the service worker, called by the boot outside the app.

import { inApp } from "../engine/luoghi";
import { conservaPrimaVisita } from "./prima-visita";

export interface AmbienteRegistrazione {
  inApp: boolean;
  /** The browser offers service workers. */
  serviceWorker: boolean;
  /** The page's protocol, with its colon ("https:"). */
  protocollo: string;
}

/**
 * The worker is only for the browser edition served over https: the app
 * serves its files itself, and a page over plain http must not keep
 * offline copies that anyone on the way could have altered.
 */
export function deveRegistrare(ambiente: AmbienteRegistrazione): boolean {
  return !ambiente.inApp && ambiente.serviceWorker && ambiente.protocollo === "https:";
}

/**
 * Registers "./sw.js" when the page may use it. Never rejects: a failed
 * registration only means no offline copies, and the page works without them.
 */
export async function registraServiceWorker(): Promise<void> {
  const ambiente: AmbienteRegistrazione = {
    inApp: inApp(),
    serviceWorker: typeof navigator !== "undefined" && "serviceWorker" in navigator,
    protocollo: typeof location !== "undefined" ? location.protocol : "",
  };
  if (!deveRegistrare(ambiente)) return;
  try {
    await navigator.serviceWorker.register("./sw.js");
  } catch {
    // Ignored on purpose: see above.
    return;
  }
  // The files this page loaded before the worker existed, for an offline start.
  void conservaPrimaVisita();
}
