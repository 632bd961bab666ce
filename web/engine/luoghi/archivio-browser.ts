// What the browser offers for keeping Bunches, and where they are in its
// private file system: folder replicas under "morvel/<id>", single-file
// replicas at the root. None of this is used inside the native app.

import { inApp } from "./canale-ospite";
import {
  eMancante,
  nomiDiFile,
  type ManigliaCartella,
  type ManigliaFile,
} from "./maniglie-browser";

interface FinestraConPicker {
  showDirectoryPicker?: (opzioni?: {
    id?: string;
    mode?: "read" | "readwrite";
  }) => Promise<unknown>;
  showOpenFilePicker?: unknown;
}

const finestra = () => globalThis as unknown as FinestraConPicker;
const storage = () =>
  (globalThis as { navigator?: { storage?: Partial<StorageManager> } }).navigator?.storage;

/** The browser offers a directory picker. */
export function puoScegliereCartella(): boolean {
  return typeof finestra().showDirectoryPicker === "function";
}

/** The browser offers a private file system. */
export function haArchivioBrowser(): boolean {
  return typeof storage()?.getDirectory === "function";
}

/**
 * True when the open-and-save mode is the only way to use a file: outside
 * the native app, in a browser whose file picker gives no writable handles.
 */
export function soloApriSalva(): boolean {
  if (inApp()) return false;
  return typeof finestra().showOpenFilePicker !== "function";
}

/** The directory picker, read-write; null when the user cancels. */
export async function scegliCartella(): Promise<ManigliaCartella | null> {
  const picker = finestra().showDirectoryPicker;
  if (typeof picker !== "function") return null;
  try {
    return (await picker.call(globalThis, { id: "morvel", mode: "readwrite" })) as ManigliaCartella;
  } catch (e) {
    if ((e as { name?: unknown } | null)?.name === "AbortError") return null;
    throw e;
  }
}

async function radice(): Promise<ManigliaCartella | null> {
  const s = storage();
  if (typeof s?.getDirectory !== "function") return null;
  return (await s.getDirectory()) as unknown as ManigliaCartella;
}

/** The private file system's folder "morvel", created when asked; null when missing. */
export async function cartellaMorvel(crea: boolean): Promise<ManigliaCartella | null> {
  const r = await radice();
  if (r === null) return null;
  try {
    return await r.getDirectoryHandle("morvel", { create: crea });
  } catch (e) {
    if (eMancante(e)) return null;
    throw e;
  }
}

/** The replica folder `id` inside "morvel", each created when asked; null when missing. */
export async function cartellaBrowser(id: string, crea: boolean): Promise<ManigliaCartella | null> {
  const morvel = await cartellaMorvel(crea);
  if (morvel === null) return null;
  try {
    return await morvel.getDirectoryHandle(id, { create: crea });
  } catch (e) {
    if (eMancante(e)) return null;
    throw e;
  }
}

/** The names of the replica folders inside "morvel"; [] without a private file system or on any error. */
export async function cartelleBrowser(): Promise<string[]> {
  try {
    const morvel = await cartellaMorvel(false);
    if (morvel === null) return [];
    const nomi: string[] = [];
    for await (const voce of morvel.values()) if (voce.kind === "directory") nomi.push(voce.name);
    return nomi;
  } catch {
    return [];
  }
}

/** The file `nome` at the private file system's root, created when asked; null when missing. */
export async function fileBrowser(nome: string, crea: boolean): Promise<ManigliaFile | null> {
  const r = await radice();
  if (r === null) return null;
  try {
    return await r.getFileHandle(nome, { create: crea });
  } catch (e) {
    if (eMancante(e)) return null;
    throw e;
  }
}

/** The ".morvel" files at the private file system's root, sorted. */
export async function fileBrowserElenco(): Promise<string[]> {
  const r = await radice();
  if (r === null) return [];
  return (await nomiDiFile(r)).filter((n) => n.endsWith(".morvel")).sort();
}

/** What `eSafari` looks at; the page's own by default. */
export interface Navigatore {
  userAgent: string;
  platform?: string;
  maxTouchPoints?: number;
}

/**
 * A browser that may delete a site's stored data after some days without a
 * visit: any browser of an iPhone, iPad or iPod, or Safari itself. The
 * desktop app's web view reads like Safari too, so ask only outside the app.
 */
export function eSafari(nav: Navigatore | undefined = globalThis.navigator): boolean {
  if (!nav) return false;
  const ua = nav.userAgent ?? "";
  if (/iPhone|iPad|iPod/.test(ua)) return true;
  if (nav.platform === "MacIntel" && (nav.maxTouchPoints ?? 0) > 1) return true;
  return (
    /Safari\//.test(ua) &&
    !/(Chrome|Chromium|Edg|OPR|Firefox)\//.test(ua) &&
    !/CriOS|FxiOS/.test(ua)
  );
}

/** Whether the browser keeps this site's storage persistent; null when it cannot tell. */
export async function persistenza(): Promise<boolean | null> {
  const s = storage();
  if (typeof s?.persisted !== "function") return null;
  try {
    return await s.persisted();
  } catch {
    return null;
  }
}

/** Asks the browser to keep this site's storage; false on any failure. */
export async function chiediPersistenza(): Promise<boolean> {
  const s = storage();
  if (typeof s?.persist !== "function") return false;
  try {
    return await s.persist();
  } catch {
    return false;
  }
}
