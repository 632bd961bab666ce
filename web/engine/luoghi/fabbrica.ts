// The place factory: turns a replica record of the device registry into a
// place of the right kind. One per page, built at boot and held by the
// manager. Drive places live with the Google code (web/integrations), which
// the engine does not import: the boot hands the factory a builder of them.
// The browser-storage kinds answer a clear refusal until their places exist
// in this build.

import { ErroreLuogo } from "../base";
import { FileReplica } from "./file-replica";
import { FileDisco, fileMorvelIn, inApp, inCartellaGoogleDrive, LuogoDisco } from "./luoghi-disco";
import type { FileDiReplica, Luogo } from "./luogo";
import { FileMemoria, LuogoMemoria } from "./memoria";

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
const testoBrowser =
  "Le repliche nella memoria del browser non sono disponibili in questa versione di morvel.";

function tipoSconosciuto(copia: RiferimentoCopia): ErroreLuogo {
  return new ErroreLuogo(`Tipo di replica sconosciuto: «${String(copia.tipo)}».`);
}

export class Fabbrica {
  /** Places built now may ask for a permission or a sign-in: true only inside a user gesture. */
  puoChiedere = false;
  readonly memoria = new Map<string, LuogoMemoria>();
  readonly fileMemoria = new Map<string, FileMemoria>();

  constructor(private readonly drive: CostruttoreDrive | null = null) {}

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
      case "cartella":
      case "browser":
        throw new ErroreLuogo(testoBrowser);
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
      case "cartella":
      case "browser":
        throw new ErroreLuogo(testoBrowser);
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
    const taglio = Math.max(rif.lastIndexOf("/"), rif.lastIndexOf("\\"));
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
