// Bringing the interface up: the engine first (cryptography, registry,
// factory, manager), then the shell on the page with the screens the
// application's entry hands over. A failure anywhere shows a one-line text
// in place of the interface, and so does a page framed by another.

import { impostaLingua, traduci } from "../kit";
import { barraFileUnico } from "./barra-file-unico";
import { inApp } from "../../engine/luoghi";
import { bloccaReteFile } from "../../flag-build";
import { registraServiceWorker } from "../../pwa/registra";
import { preparaMotore, type CreaGestore } from "./collegamento-motore";
import { Guscio } from "./guscio";
import { leggiImpostazioni } from "./impostazioni";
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

/**
 * Whether the page runs inside another page's frame, where that page could
 * lay its own content over ours and have the user click or type into what
 * they cannot see. Reading `top` is allowed across origins; a browser that
 * refuses even that is framed all the same.
 */
export function incorniciata(w: Pick<Window, "self" | "top">): boolean {
  try {
    return w.self !== w.top;
  } catch {
    return true;
  }
}

export const TESTO_INCORNICIATA =
  "morvel non funziona dentro la pagina di un altro sito: aprilo da solo, nella sua finestra.";

/** What the application's entry gives the boot: the manager to build and the screens. */
export interface DatiAvvio {
  creaGestore: CreaGestore;
  schermi: readonly Schermi[];
}

export async function avvio(dati: DatiAvvio): Promise<void> {
  const radice = document.getElementById("app");
  if (radice === null) return;
  // A framed page stops before anything is read or drawn: no registry, no
  // engine, no screen to click. The header a server sends (frame-ancestors)
  // keeps it from being framed at all; this holds where none is sent.
  if (incorniciata(window)) {
    impostaLingua(leggiImpostazioni().lingua);
    radice.replaceChildren(document.createTextNode(traduci(TESTO_INCORNICIATA)));
    return;
  }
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
