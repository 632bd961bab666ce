// A single-file replica in browser storage: a file the user picked
// ("cartella") or a file at the root of the private file system
// ("browser"). Writers in other tabs are kept apart by a named web lock on
// the file's label; where the browser has no web locks, an in-page section
// per label keeps at least this page's writers apart, so two appends can
// never both pass the size check.

import { ErroreLuogo } from "../base";
import { accodaInLavoratore } from "./accoda-sincrono";
import type { TipoBrowser } from "./cartella-browser";
import type { FileDiReplica } from "./luogo";
import {
  eMancante,
  byteDelFile,
  erroreConPrefisso,
  type ManigliaCartella,
  type ManigliaFile,
} from "./maniglie-browser";
import { Serratura } from "./serratura";

/** The part of the browser's named web locks that morvel uses. */
export interface GestoreSerrature {
  request<T>(nome: string, fn: () => Promise<T>): Promise<T>;
}

/** The page's named web locks, or null without them. */
export function serratureDelBrowser(): GestoreSerrature | null {
  const locks = (globalThis as { navigator?: { locks?: LockManager } }).navigator?.locks;
  if (!locks || typeof locks.request !== "function") return null;
  return {
    request: <T>(nome: string, fn: () => Promise<T>) =>
      locks.request(nome, () => fn()) as Promise<T>,
  };
}

const serratureInPagina = new Map<string, Serratura>();

/** Runs `fn` under the named web lock, or in this page's section of that name. */
export function conSerraturaNominata<T>(
  serrature: GestoreSerrature | null,
  nome: string,
  fn: () => Promise<T>,
): Promise<T> {
  if (serrature) return serrature.request(nome, fn);
  let s = serratureInPagina.get(nome);
  if (!s) serratureInPagina.set(nome, (s = new Serratura()));
  return s.esegui(fn);
}

export interface OpzioniFileBrowser {
  /** Named web locks; null for a browser without them. The page's own by default. */
  serrature?: GestoreSerrature | null;
  /** The private file system's root, where a "browser" file is removed from. */
  radiceArchivio?: () => Promise<ManigliaCartella>;
  /**
   * The in-place append of a private-storage file (a worker's sync access
   * handle); null from it means "not here", and the writable stream is used.
   */
  accodaSincrono?: typeof accodaInLavoratore;
}

export const testoNonCancellabile =
  "Questo browser non sa cancellare il file: cancellalo tu dal computer.";

async function radiceDelBrowser(): Promise<ManigliaCartella> {
  const storage = (globalThis as { navigator?: { storage?: StorageManager } }).navigator?.storage;
  if (!storage || typeof storage.getDirectory !== "function") {
    throw new ErroreLuogo("Archivio del browser non disponibile.");
  }
  return (await storage.getDirectory()) as unknown as ManigliaCartella;
}

export class FileBrowser implements FileDiReplica {
  private readonly serrature: GestoreSerrature | null;
  private readonly radiceArchivio: () => Promise<ManigliaCartella>;
  private readonly accodaSincrono: typeof accodaInLavoratore;

  constructor(
    readonly tipo: TipoBrowser,
    readonly h: ManigliaFile,
    readonly etichetta: string,
    opzioni: OpzioniFileBrowser = {},
  ) {
    this.serrature = opzioni.serrature === undefined ? serratureDelBrowser() : opzioni.serrature;
    this.radiceArchivio = opzioni.radiceArchivio ?? radiceDelBrowser;
    this.accodaSincrono = opzioni.accodaSincrono ?? accodaInLavoratore;
  }

  descrizione(): string {
    return this.etichetta;
  }

  async leggi(): Promise<Uint8Array | null> {
    try {
      return await byteDelFile(await this.h.getFile());
    } catch (e) {
      if (eMancante(e)) return null;
      throw erroreConPrefisso("Lettura del file non riuscita: ", e);
    }
  }

  /**
   * The current size. Only a missing file counts as empty: any other
   * failure to read it (a withdrawn permission, a busy file) must not pass
   * for a length, or an append would land on a file it never saw.
   */
  private async dimensione(): Promise<number> {
    try {
      return (await this.h.getFile()).size;
    } catch (e) {
      if ((e as { name?: unknown } | null)?.name === "NotFoundError") return 0;
      throw erroreConPrefisso("Lettura del file non riuscita: ", e);
    }
  }

  async accoda(posizione: number, dati: Uint8Array, lunghezzaVista: number): Promise<boolean> {
    const dimensione = await this.dimensione();
    if (dimensione !== lunghezzaVista || posizione > dimensione) return false;
    // A plain append to a private-storage file writes in place; cutting a
    // tail off stays with the stream, which leaves the file whole if it fails.
    if (this.tipo === "browser" && posizione === dimensione) {
      let scritto: boolean | null;
      try {
        scritto = await this.accodaSincrono(this.h, posizione, dati, lunghezzaVista);
      } catch (e) {
        throw erroreConPrefisso("Scrittura del file non riuscita: ", e);
      }
      if (scritto !== null) return scritto;
    }
    await this.scrivi(true, async (s) => {
      await s.truncate(posizione);
      await s.write({ type: "write", position: posizione, data: dati });
    });
    return true;
  }

  async sostituisciConLapide(dati: Uint8Array): Promise<void> {
    await this.scrivi(false, (s) => s.write(dati));
  }

  /** One writable stream, closed on success and aborted on failure (the file then stays as it was). */
  private async scrivi(
    tieni: boolean,
    fn: (s: Awaited<ReturnType<ManigliaFile["createWritable"]>>) => Promise<void>,
  ): Promise<void> {
    let scrittore;
    try {
      scrittore = await this.h.createWritable({ keepExistingData: tieni });
    } catch (e) {
      throw erroreConPrefisso("Scrittura del file non riuscita: ", e);
    }
    try {
      await fn(scrittore);
      await scrittore.close();
    } catch (e) {
      await scrittore.abort().catch(() => undefined);
      throw erroreConPrefisso("Scrittura del file non riuscita: ", e);
    }
  }

  async distruggi(): Promise<void> {
    try {
      if (this.tipo === "browser") {
        await (await this.radiceArchivio()).removeEntry(this.h.name);
        return;
      }
      if (typeof this.h.remove !== "function") throw new ErroreLuogo(testoNonCancellabile);
      await this.h.remove();
    } catch (e) {
      if (e instanceof ErroreLuogo) throw e;
      if (eMancante(e)) return;
      throw erroreConPrefisso("Scrittura del file non riuscita: ", e);
    }
  }

  conBlocco<T>(fn: () => Promise<T>): Promise<T> {
    return conSerraturaNominata(this.serrature, "morvel-file:" + this.etichetta, fn);
  }
}
