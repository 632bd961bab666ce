// A folder replica in browser storage: a folder the user picked through the
// browser's file-system access ("cartella"), or a folder of the browser's
// private file system ("browser"). Paths are split at their first "/" into
// a sub-folder and a file name, as every place lays them out.

import { ErroreLuogo } from "../base";
import { controllaPercorso } from "../formato";
import type { Luogo } from "./luogo";
import {
  eMancante,
  byteDelFile,
  erroreConPrefisso,
  nomiDiFile,
  type ManigliaCartella,
  type ManigliaFile,
} from "./maniglie-browser";

export type TipoBrowser = "cartella" | "browser";

/** The folder that holds a private-storage replica folder, and its name there. */
export interface PostoInArchivio {
  genitore: ManigliaCartella;
  nome: string;
}

function dividi(percorso: string): { sotto: string; nome: string } {
  const taglio = percorso.indexOf("/");
  return taglio < 0
    ? { sotto: "", nome: percorso }
    : { sotto: percorso.slice(0, taglio), nome: percorso.slice(taglio + 1) };
}

export class LuogoCartellaBrowser implements Luogo {
  /**
   * Removes the whole replica folder. Only a private-storage folder has it:
   * no other device can reach it, and the user could not remove it by hand.
   */
  readonly distruggi?: () => Promise<void>;

  constructor(
    readonly tipo: TipoBrowser,
    readonly radice: ManigliaCartella,
    readonly testo: string,
    posto?: PostoInArchivio,
  ) {
    if (tipo === "browser" && posto) this.distruggi = () => distruggiCartella(posto);
  }

  descrizione(): string {
    return this.testo;
  }

  /** The sub-folder, or null when it does not exist. */
  private async sottocartella(sotto: string, crea = false): Promise<ManigliaCartella | null> {
    if (sotto === "") return this.radice;
    try {
      return await this.radice.getDirectoryHandle(sotto, { create: crea });
    } catch (e) {
      if (crea) throw new ErroreLuogo("Cartella non creata.", e);
      if (eMancante(e)) return null;
      throw erroreConPrefisso("Cartella non accessibile: ", e);
    }
  }

  async elenca(sotto: string): Promise<string[]> {
    const cartella = await this.sottocartella(sotto);
    if (cartella === null) return [];
    try {
      return await nomiDiFile(cartella);
    } catch (e) {
      if (eMancante(e)) return [];
      throw erroreConPrefisso("Elenco non riuscito: ", e);
    }
  }

  async leggi(percorso: string): Promise<Uint8Array | null> {
    controllaPercorso(percorso);
    const { sotto, nome } = dividi(percorso);
    const cartella = await this.sottocartella(sotto);
    if (cartella === null) return null;
    try {
      return await byteDelFile(await (await cartella.getFileHandle(nome)).getFile());
    } catch (e) {
      if (eMancante(e)) return null;
      throw erroreConPrefisso("Lettura non riuscita: ", e);
    }
  }

  async scriviSeNonEsiste(percorso: string, dati: Uint8Array): Promise<boolean> {
    controllaPercorso(percorso);
    const { sotto, nome } = dividi(percorso);
    const cartella = (await this.sottocartella(sotto, true))!;
    try {
      await cartella.getFileHandle(nome);
      return false;
    } catch (e) {
      if (!eMancante(e)) throw erroreConPrefisso("Accesso non riuscito: ", e);
    }
    let maniglia: ManigliaFile;
    try {
      maniglia = await cartella.getFileHandle(nome, { create: true });
    } catch (e) {
      throw erroreConPrefisso("Scrittura non riuscita: ", e);
    }
    // The stream writes to a side file that replaces the block only on
    // close, so a failure never leaves half a block under its name.
    const scrittore = await maniglia
      .createWritable()
      .catch((e: unknown) => Promise.reject(erroreConPrefisso("Scrittura non riuscita: ", e)));
    try {
      await scrittore.write(dati);
      await scrittore.close();
    } catch (e) {
      await scrittore.abort().catch(() => undefined);
      // The empty file that `create` left would read as a damaged block.
      await cartella.removeEntry(nome).catch(() => undefined);
      throw erroreConPrefisso("Scrittura non riuscita: ", e);
    }
    return true;
  }
}

async function distruggiCartella(posto: PostoInArchivio): Promise<void> {
  try {
    await posto.genitore.removeEntry(posto.nome, { recursive: true });
  } catch (e) {
    if (eMancante(e)) return;
    throw erroreConPrefisso("Scrittura non riuscita: ", e);
  }
}
