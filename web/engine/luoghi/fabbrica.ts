// The place factory: turns a replica record of the device registry into a
// place of the right kind. One per page, built at boot and held by the
// manager. Drive places live with the Google code (web/integrations), which
// the engine does not import: the boot hands the factory a builder of them.
// The browser-storage kinds ("cartella", "browser") are built here; they
// never occur inside the native app.

import { ErroreLuogo } from "../base";
import {
  archivioApriSalva,
  chiaveApriSalva,
  eApriSalva,
  FileApriSalva,
  testoApriSalvaPerso,
  type ArchivioApriSalva,
} from "./apri-salva";
import { LuogoCartellaBrowser } from "./cartella-browser";
import { FileBrowser, type GestoreSerrature } from "./file-browser";
import { FileReplica } from "./file-replica";
import { FileDisco, fileMorvelIn, inApp, inCartellaGoogleDrive, LuogoDisco } from "./luoghi-disco";
import type { FileDiReplica, Luogo } from "./luogo";
import {
  eManigliaCartella,
  eManigliaFile,
  eMancante,
  erroreConPrefisso,
  verificaPermesso,
  type ManigliaCartella,
} from "./maniglie-browser";
import { FileMemoria, LuogoMemoria } from "./memoria";

/** Where the browser kinds live; the page's own storage by default (tests give fakes). */
export interface AmbienteBrowser {
  /** The private file system's root, or null without one. */
  radice(): Promise<ManigliaCartella | null>;
  apriSalva(): ArchivioApriSalva;
  /** Named web locks for picked and private-storage files (null: none); the page's own when absent. */
  serrature?: GestoreSerrature | null;
}

const ambienteDellaPagina: AmbienteBrowser = {
  async radice() {
    const storage = (globalThis as { navigator?: { storage?: Partial<StorageManager> } }).navigator
      ?.storage;
    if (typeof storage?.getDirectory !== "function") return null;
    return (await storage.getDirectory()) as unknown as ManigliaCartella;
  },
  apriSalva: archivioApriSalva,
};

const testoNonPiuPresente = "Replica non più presente nell'archivio del browser.";

/**
 * Builds Drive places: given to the factory at boot. `puoChiedere` answers,
 * each time it is called, whether a sign-in may be asked now.
 */
export interface CostruttoreDrive {
  /** Whether Google Drive can be used here (configured in this build, and so on). */
  disponibile(): boolean;
  luogo(
    idCartella: string,
    etichetta: string,
    puoChiedere: () => boolean,
    account: string | null,
  ): Luogo;
  file(
    idFile: string,
    etichetta: string,
    puoChiedere: () => boolean,
    account: string | null,
  ): FileDiReplica;
}

/** What the factory reads of a registry replica record. */
export interface RiferimentoCopia {
  tipo: string;
  rif: unknown;
  descrizione?: string;
  formato?: string;
  account?: string | null;
}

const testoDrive =
  "Questa replica è su Google Drive: per ora si apre dalla web app nel browser (permesso).";

function tipoSconosciuto(copia: RiferimentoCopia): ErroreLuogo {
  return new ErroreLuogo(`Tipo di replica sconosciuto: «${String(copia.tipo)}».`);
}

export class Fabbrica {
  /** Places built now may ask for a permission or a sign-in: true only inside a user gesture. */
  puoChiedere = false;
  readonly memoria = new Map<string, LuogoMemoria>();
  readonly fileMemoria = new Map<string, FileMemoria>();

  constructor(
    private readonly drive: CostruttoreDrive | null = null,
    private readonly ambiente: AmbienteBrowser = ambienteDellaPagina,
  ) {}

  private opzioniFile() {
    const radice = async () => {
      const r = await this.ambiente.radice();
      if (r === null) throw new ErroreLuogo(testoNonPiuPresente);
      return r;
    };
    return this.ambiente.serrature === undefined
      ? { radiceArchivio: radice }
      : { radiceArchivio: radice, serrature: this.ambiente.serrature };
  }

  /** An entry of the private file system, looked up without creating it; null when missing. */
  private async inArchivio<T>(cerca: (radice: ManigliaCartella) => Promise<T>): Promise<T | null> {
    const radice = await this.ambiente.radice();
    if (radice === null) return null;
    try {
      return await cerca(radice);
    } catch (e) {
      if (eMancante(e)) return null;
      throw erroreConPrefisso("Accesso non riuscito: ", e);
    }
  }

  /** The Drive builder when Drive can be used here; else the refusal. */
  private costruttoreDrive(): CostruttoreDrive {
    if (this.drive === null || !this.drive.disponibile()) throw new ErroreLuogo(testoDrive);
    return this.drive;
  }

  private readonly chiedere = () => this.puoChiedere;

  /** The place of a replica record: its file for a single-file replica, else its folder. */
  async apri(copia: RiferimentoCopia): Promise<Luogo> {
    if (copia.formato === "file") return this.apriFile(copia);
    switch (copia.tipo) {
      case "disco":
        if (!inApp())
          throw new ErroreLuogo("Questa replica è sul disco e si apre solo dall'app desktop.");
        return new LuogoDisco(String(copia.rif));
      case "memoria": {
        const nome = String(copia.rif);
        let luogo = this.memoria.get(nome);
        if (!luogo) this.memoria.set(nome, (luogo = new LuogoMemoria(nome)));
        return luogo;
      }
      case "drive":
        return this.costruttoreDrive().luogo(
          String(copia.rif),
          copia.descrizione ?? "",
          this.chiedere,
          copia.account ?? null,
        );
      case "cartella": {
        if (!eManigliaCartella(copia.rif))
          throw new ErroreLuogo("Riferimento alla cartella perso: aggiungila di nuovo.");
        if (!(await verificaPermesso(copia.rif, this.puoChiedere)))
          throw new ErroreLuogo(
            "Permesso sulla cartella non concesso: premi «Apri» per concederlo.",
          );
        return new LuogoCartellaBrowser("cartella", copia.rif, copia.descrizione ?? "");
      }
      case "browser": {
        const id = String(copia.rif);
        const trovata = await this.inArchivio(async (r) => {
          const genitore = await r.getDirectoryHandle("morvel");
          return { genitore, cartella: await genitore.getDirectoryHandle(id) };
        });
        if (trovata === null) throw new ErroreLuogo(testoNonPiuPresente);
        return new LuogoCartellaBrowser("browser", trovata.cartella, copia.descrizione ?? "", {
          genitore: trovata.genitore,
          nome: id,
        });
      }
      default:
        throw tipoSconosciuto(copia);
    }
  }

  /** A `FileReplica` over the file of a single-file replica record. */
  async apriFile(copia: RiferimentoCopia): Promise<FileReplica> {
    switch (copia.tipo) {
      case "disco":
        if (!inApp()) {
          throw new ErroreLuogo(
            "Questa replica è un file sul disco e si apre solo dall'app desktop o dall'app del telefono.",
          );
        }
        return new FileReplica(new FileDisco(String(copia.rif), copia.descrizione));
      case "memoria": {
        const nome = String(copia.rif);
        let file = this.fileMemoria.get(nome);
        if (!file) this.fileMemoria.set(nome, (file = new FileMemoria({ nome })));
        return new FileReplica(file);
      }
      case "drive":
        return new FileReplica(
          this.costruttoreDrive().file(
            String(copia.rif),
            copia.descrizione ?? "",
            this.chiedere,
            copia.account ?? null,
          ),
        );
      case "cartella": {
        if (eApriSalva(copia.rif)) {
          const chiave = chiaveApriSalva(copia.rif);
          const archivio = this.ambiente.apriSalva();
          if ((await archivio.leggi(chiave)) === null) throw new ErroreLuogo(testoApriSalvaPerso);
          return new FileReplica(new FileApriSalva(chiave, copia.descrizione ?? "", archivio));
        }
        if (!eManigliaFile(copia.rif))
          throw new ErroreLuogo("Riferimento al file perso: aggiungilo di nuovo.");
        if (!(await verificaPermesso(copia.rif, this.puoChiedere)))
          throw new ErroreLuogo("Permesso sul file non concesso: premi «Apri» per concederlo.");
        return new FileReplica(
          new FileBrowser("cartella", copia.rif, copia.descrizione ?? "", this.opzioniFile()),
        );
      }
      case "browser": {
        const nome = String(copia.rif);
        const h = await this.inArchivio((r) => r.getFileHandle(nome));
        if (h === null) throw new ErroreLuogo(testoNonPiuPresente);
        return new FileReplica(
          new FileBrowser("browser", h, copia.descrizione ?? nome, this.opzioniFile()),
        );
      }
      default:
        throw tipoSconosciuto(copia);
    }
  }

  /**
   * The sibling ".morvel" files of a disk single-file replica whose names
   * begin with its stem ("Casa (2).morvel" beside "Casa.morvel"): where
   * conflict copies of cloud clients and leftovers of a deletion are found.
   */
  async vicine(copia: RiferimentoCopia): Promise<FileReplica[]> {
    if (
      copia.formato !== "file" ||
      copia.tipo !== "disco" ||
      !inApp() ||
      typeof copia.rif !== "string"
    )
      return [];
    const rif = copia.rif;
    // On a system whose paths begin with "/", a backslash is an ordinary
    // character of a file name, never a separator.
    const taglio = rif.startsWith("/")
      ? rif.lastIndexOf("/")
      : Math.max(rif.lastIndexOf("/"), rif.lastIndexOf("\\"));
    if (taglio < 0) return [];
    const cartella = rif.slice(0, taglio);
    const separatore = rif[taglio]!;
    const nomeFile = rif.slice(taglio + 1);
    const radice = nomeFile.replace(/\.morvel$/i, "");
    let nomi: string[];
    try {
      nomi = await fileMorvelIn(cartella);
    } catch {
      return [];
    }
    return nomi
      .filter((n) => n !== nomeFile && n.startsWith(radice))
      .map((n) => new FileReplica(new FileDisco(cartella + separatore + n)));
  }

  /** True for a disk replica inside Google Drive for desktop, where morvel only reads. */
  async soloLettura(copia: RiferimentoCopia): Promise<boolean> {
    return (
      copia.tipo === "disco" &&
      typeof copia.rif === "string" &&
      inApp() &&
      (await inCartellaGoogleDrive(copia.rif))
    );
  }
}
