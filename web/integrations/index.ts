// Google Drive for the page: access tokens per edition (permessi-drive.ts),
// every Drive request with its cause words (richiesta-drive.ts), the Drive
// helpers and links (api-drive.ts), the Drive places (luogo-drive.ts,
// file-drive.ts), and Google's addresses (configurazione-google.ts). Also
// the unlock after the system's user verification (biometria.ts) and the
// phone edition's autofill glue (telefono.ts). The engine knows none of
// this: the boot hands `costruttoreDrive` to the place factory.

import { edizioneFile } from "../flag-build";
import type { CostruttoreDrive } from "../engine/luoghi";
import { inApp, inAppAndroid, invoca } from "../engine/luoghi";
import { ClienteDrive } from "./api-drive";
import { configurazioneGoogle, serviziOspite } from "./configurazione-google";
import { FileDrive } from "./file-drive";
import { caricaGsi } from "./gsi";
import { LuogoDrive } from "./luogo-drive";
import { PermessiDrive, type AmbienteDrive, type ArchivioLocale } from "./permessi-drive";

export * from "./configurazione-google";
export * from "./md5";
export * from "./permessi-drive";
export * from "./richiesta-drive";
export * from "./api-drive";
export * from "./luogo-drive";
export * from "./file-drive";
export * from "./biometria";
export * from "./telefono";
export * from "./condividi";

function archivioDellaPagina(): ArchivioLocale | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

/** The page's real surroundings: the host, fetch, the clock, Web Crypto, local storage. */
export function ambienteDellaPagina(): AmbienteDrive {
  return {
    edizione: () => (inAppAndroid() ? "telefono" : inApp() ? "desktop" : "browser"),
    invoca: (nome, argomenti) => invoca(nome, argomenti),
    fetch: (url, opzioni) => fetch(url, opzioni),
    ora: () => Date.now(),
    casuali: (n) => crypto.getRandomValues(new Uint8Array(n)),
    sha256: async (dati) => new Uint8Array(await crypto.subtle.digest("SHA-256", dati.slice())),
    archivio: archivioDellaPagina(),
    configurazione: () => configurazioneGoogle(),
    clientGsi: () => caricaGsi(configurazioneGoogle().scriptGsi),
  };
}

let clientePagina: ClienteDrive | null = null;

/** The page's one Drive client (its token cache is loaded on first use). */
export function clienteDrive(): ClienteDrive {
  clientePagina ??= new ClienteDrive(new PermessiDrive(ambienteDellaPagina()));
  return clientePagina;
}

/**
 * Whether Google Drive can be offered here: never without a page or in
 * the file edition; always on the phone; in the desktop app when the host's
 * permission service is configured in its build; in a browser when this
 * build has the web client.
 */
export function driveDisponibile(): boolean {
  if (typeof globalThis.document === "undefined" || edizioneFile) return false;
  if (inAppAndroid()) return true;
  if (inApp()) return serviziOspite().google === true;
  return configurazioneGoogle().clientWeb !== "";
}

/** The last account a token was obtained for, or null. */
export function ultimoAccount(): string | null {
  return clienteDrive().permessi.ultimo;
}

/** What the place factory builds Drive places with. */
export const costruttoreDrive: CostruttoreDrive = {
  disponibile: () => driveDisponibile(),
  luogo: (id, etichetta, puoChiedere, account) =>
    new LuogoDrive(clienteDrive(), id, etichetta, puoChiedere, account),
  file: (id, etichetta, puoChiedere, account) =>
    new FileDrive(clienteDrive(), id, etichetta, puoChiedere, account),
};
export * from "./ponte-browser";
export * from "./salva-credenziali";
