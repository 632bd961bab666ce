// The user's settings, one JSON object in the page's local storage. Storage
// failures never stop the interface: reading falls back to the defaults and
// a failed write is skipped.

import { plurale, type Lingua } from "../kit";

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

const TEMI: readonly string[] = ["auto", "chiaro", "scuro"];
const LINGUE: readonly string[] = ["it", "en"];

function numeroValido(v: unknown): v is number {
  return typeof v === "number" && Number.isFinite(v) && v >= 0;
}

/**
 * Each stored field that has the right kind of value; a damaged field (a text
 * where minutes belong, a theme this version does not know) is left out, so
 * its default applies while the other fields stay as the user set them.
 */
export function campiValidi(letto: Record<string, unknown>): Partial<Impostazioni> {
  const validi: Partial<Impostazioni> = {};
  if (typeof letto.tema === "string" && TEMI.includes(letto.tema)) validi.tema = letto.tema as Tema;
  if (typeof letto.lingua === "string" && LINGUE.includes(letto.lingua)) {
    validi.lingua = letto.lingua as Lingua;
  }
  for (const k of ["bloccoMinuti", "appuntiSecondi", "sincroniaMinuti"] as const) {
    const v = letto[k];
    if (numeroValido(v)) validi[k] = v;
  }
  for (const k of ["riservata", "violazioni", "biometria"] as const) {
    const v = letto[k];
    if (typeof v === "boolean") validi[k] = v;
  }
  return validi;
}

/** The defaults overlaid by every valid field of the stored object. */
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
    return { ...base, ...campiValidi(letto as Record<string, unknown>) };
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

/** The notice of an automatic lock after `minuti` minutes without activity. */
export function testoBloccoInattivo(minuti: number): string {
  return plurale(
    minuti,
    "Bunch bloccato dopo {0} minuto senza attività.",
    "Bunch bloccato dopo {0} minuti senza attività.",
  );
}
