// Unlocking a Bunch after the system verifies the user: the page's side of
// the four `biometria_*` commands. The password itself lives in the system's
// secret store; the page only keeps the list of Bunch ids that have one, a
// hint for the open dialog. In a plain browser nothing here calls the host.

import { inApp, invoca } from "../engine/luoghi";

/** The local-storage key of the ids that have a kept password. */
export const CHIAVE_BIOMETRIA = "morvel.biometria.bunch";

export interface StatoBiometria {
  disponibile: boolean;
  tipo: string;
}

/** What the glue reaches: the host (inside the app) and the page's storage. */
export interface AmbienteBiometria {
  inApp(): boolean;
  invoca(nome: string, argomenti?: Record<string, unknown>): Promise<unknown>;
  archivio(): Storage | undefined;
}

function archivioDellaPagina(): Storage | undefined {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
}

const ambientePagina: AmbienteBiometria = {
  inApp,
  invoca: (nome, argomenti) => invoca(nome, argomenti),
  archivio: archivioDellaPagina,
};

let ambiente: AmbienteBiometria = ambientePagina;
let statoInCache: Promise<StatoBiometria> | null = null;

/** Replaces the host and the storage (tests); without an argument, back to the page's own. */
export function impostaAmbienteBiometria(nuovo?: AmbienteBiometria): void {
  ambiente = nuovo ?? ambientePagina;
  statoInCache = null;
}

const NON_DISPONIBILE: StatoBiometria = { disponibile: false, tipo: "" };

/** Reads the host's answer; anything of another shape counts as not available. */
function statoDa(risposta: unknown): StatoBiometria {
  if (typeof risposta !== "object" || risposta === null) return NON_DISPONIBILE;
  const { disponibile, tipo } = risposta as Record<string, unknown>;
  if (disponibile !== true || typeof tipo !== "string") return NON_DISPONIBILE;
  return { disponibile: true, tipo };
}

/** Whether the system verification is offered: asked once per page, then kept. */
export function statoBiometria(): Promise<StatoBiometria> {
  if (statoInCache === null) {
    const amb = ambiente;
    statoInCache = amb.inApp()
      ? amb.invoca("biometria_stato").then(statoDa, () => NON_DISPONIBILE)
      : Promise.resolve(NON_DISPONIBILE);
  }
  return statoInCache;
}

/** The list as stored: missing, damaged or unreadable storage gives an empty list. */
export function bunchConImpronta(): string[] {
  try {
    const testo = ambiente.archivio()?.getItem(CHIAVE_BIOMETRIA) ?? null;
    if (testo === null) return [];
    const letto: unknown = JSON.parse(testo);
    if (!Array.isArray(letto)) return [];
    return letto.filter((x): x is string => typeof x === "string");
  } catch {
    return [];
  }
}

/** Writes the list without duplicates (first kept); an empty list removes the key. */
function scriviElenco(ids: readonly string[]): void {
  try {
    const archivio = ambiente.archivio();
    if (archivio === undefined) return;
    const unici = [...new Set(ids)];
    if (unici.length === 0) archivio.removeItem(CHIAVE_BIOMETRIA);
    else archivio.setItem(CHIAVE_BIOMETRIA, JSON.stringify(unici));
  } catch {
    // A storage that refuses writes only loses the hint.
  }
}

function togliDallElenco(ids: readonly string[]): void {
  const via = new Set(ids);
  scriviElenco(bunchConImpronta().filter((x) => !via.has(x)));
}

/**
 * Keeps `password` for the Bunch `id` in the system's secret store, then
 * lists the id. A rejection reaches the caller and leaves the list as it was.
 */
export async function conservaPassword(
  id: string,
  password: string,
  motivo: string,
): Promise<void> {
  if (!ambiente.inApp()) throw new Error("biometria_salva: solo nell'app");
  await ambiente.invoca("biometria_salva", { bunch: id, segreto: password, motivo });
  scriviElenco([...bunchConImpronta(), id]);
}

/**
 * The kept password once the system verified the user, or null when they
 * did not. A rejection saying that nothing is kept ("manca") first drops the
 * id from the list; every rejection reaches the caller.
 */
export async function leggiPassword(id: string, motivo: string): Promise<string | null> {
  if (!ambiente.inApp()) return null;
  let risposta: unknown;
  try {
    risposta = await ambiente.invoca("biometria_leggi", { bunch: id, motivo });
  } catch (e) {
    if (String(e instanceof Error ? e.message : e).includes("manca")) togliDallElenco([id]);
    throw e;
  }
  const segreto = (risposta as { segreto?: unknown } | null)?.segreto;
  return typeof segreto === "string" ? segreto : null;
}

/**
 * Forgets the kept passwords of `ids` (all listed ones without it): drops
 * them from the list first, then, inside the app and when there is any,
 * deletes them from the secret store. The store's rejection reaches the caller.
 */
export async function dimenticaPassword(ids?: readonly string[]): Promise<void> {
  const via = ids === undefined ? bunchConImpronta() : [...ids];
  togliDallElenco(via);
  if (via.length === 0 || !ambiente.inApp()) return;
  await ambiente.invoca("biometria_dimentica", { bunch: via });
}

/**
 * The name of a kind of verification as the user knows it; empty for an
 * unknown kind. The system's own names stay as they are; the page
 * translates "verifica del sistema".
 */
export function nomeBiometria(tipo?: string): string {
  switch (tipo) {
    case "hello":
      return "Windows Hello";
    case "touchid":
      return "Touch ID";
    case "sistema":
      return "verifica del sistema";
    default:
      return "";
  }
}
