// The user's settings, one JSON object in the page's local storage. Storage
// failures never stop the interface: reading falls back to the defaults and
// a failed write is skipped.

import type { Lingua } from "../kit";

export const CHIAVE_IMPOSTAZIONI = "morvel.impostazioni";

export type Tema = "auto" | "chiaro" | "scuro";

export interface Impostazioni {
  tema: Tema;
  lingua: Lingua;
  bloccoMinuti: number;
  appuntiSecondi: number;
  riservata: boolean;
  sincroniaMinuti: number;
  violazioni: boolean;
  biometria: boolean;
}

/** The interface language for a browser language tag: Italian only for "it…". */
export function linguaDelBrowser(tag: string | undefined): Lingua {
  return (tag ?? "").toLowerCase().startsWith("it") ? "it" : "en";
}

export function impostazioniPredefinite(linguaBrowser?: string): Impostazioni {
  return {
    tema: "auto",
    lingua: linguaDelBrowser(linguaBrowser),
    bloccoMinuti: 10,
    appuntiSecondi: 30,
    riservata: false,
    sincroniaMinuti: 5,
    violazioni: false,
    biometria: false,
  };
}

function archivioPredefinito(): Storage | undefined {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
}

function linguaPredefinita(): string | undefined {
  return typeof navigator === "undefined" ? undefined : navigator.language;
}

/** The defaults overlaid by every key of the stored object. */
export function leggiImpostazioni(
  archivio: Pick<Storage, "getItem"> | undefined = archivioPredefinito(),
  linguaBrowser: string | undefined = linguaPredefinita(),
): Impostazioni {
  const base = impostazioniPredefinite(linguaBrowser);
  try {
    const testo = archivio?.getItem(CHIAVE_IMPOSTAZIONI);
    if (testo === null || testo === undefined) return base;
    const letto: unknown = JSON.parse(testo);
    if (letto === null || typeof letto !== "object" || Array.isArray(letto)) return base;
    return { ...base, ...(letto as Partial<Impostazioni>) };
  } catch {
    return base;
  }
}

export function salvaImpostazioni(
  imp: Impostazioni,
  archivio: Pick<Storage, "setItem"> | undefined = archivioPredefinito(),
): void {
  try {
    archivio?.setItem(CHIAVE_IMPOSTAZIONI, JSON.stringify(imp));
  } catch {
    // A full or forbidden storage only loses the change of this session.
  }
}
