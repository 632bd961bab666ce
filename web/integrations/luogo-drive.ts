// A Drive folder seen as a place (`luogo`): the folder replica of the
// earlier format, on Drive. Files and sub-folders are found by name and their
// ids remembered for the life of the object.

import { ErroreLuogo } from "../engine/base";
import { percorsoValido } from "../engine/formato";
import type { Luogo } from "../engine/luoghi";
import {
  caricaNuovoFile,
  creaCartellaDrive,
  elencaCartellaDrive,
  tipoCartellaDrive,
  type ClienteDrive,
} from "./api-drive";
import type { Accesso } from "./permessi-drive";
import { byteDi } from "./richiesta-drive";

export class LuogoDrive implements Luogo {
  readonly tipo = "drive" as const;
  /** Sub-folder name → its id. */
  readonly cartelle = new Map<string, string>();
  /** Place path ("name" or "folder/name") → file id. */
  readonly nomi = new Map<string, string>();

  constructor(
    readonly cliente: ClienteDrive,
    readonly idCartella: string,
    readonly etichetta: string,
    readonly puoChiedere: () => boolean,
    readonly account: string | null,
  ) {}

  accesso(): Accesso {
    return { puo: this.puoChiedere(), account: this.account };
  }

  descrizione(): string {
    return this.etichetta;
  }

  /** The id of the place's folder (no name) or of its sub-folder `nome`, made when `crea`. */
  async sotto(nome: string | null, crea: boolean): Promise<string | null> {
    if (nome === null || nome === "") return this.idCartella;
    const noto = this.cartelle.get(nome);
    if (noto !== undefined) return noto;
    const trovate = await elencaCartellaDrive(this.cliente, this.idCartella, this.accesso(), nome);
    let id = trovate.find((f) => f.mimeType === tipoCartellaDrive)?.id ?? null;
    if (id === null && crea) {
      id = await creaCartellaDrive(this.cliente, nome, this.idCartella, this.accesso());
    }
    if (id !== null) this.cartelle.set(nome, id);
    return id;
  }

  async elenca(sotto: string): Promise<string[]> {
    const cartella = await this.sotto(sotto, false);
    if (cartella === null) return [];
    const voci = await elencaCartellaDrive(this.cliente, cartella, this.accesso());
    const nomi = new Set<string>();
    for (const v of voci) {
      if (v.mimeType === tipoCartellaDrive) continue;
      this.nomi.set(sotto ? `${sotto}/${v.name}` : v.name, v.id);
      nomi.add(v.name);
    }
    return [...nomi];
  }

  /** The file id of a place path, or null. */
  async idFile(percorso: string): Promise<string | null> {
    const noto = this.nomi.get(percorso);
    if (noto !== undefined) return noto;
    const taglio = percorso.indexOf("/");
    const cartellaNome = taglio < 0 ? null : percorso.slice(0, taglio);
    const nome = taglio < 0 ? percorso : percorso.slice(taglio + 1);
    const cartella = await this.sotto(cartellaNome, false);
    if (cartella === null) return null;
    const voci = await elencaCartellaDrive(this.cliente, cartella, this.accesso(), nome);
    const id = voci.find((v) => v.mimeType !== tipoCartellaDrive)?.id ?? null;
    if (id !== null) this.nomi.set(percorso, id);
    return id;
  }

  async leggi(percorso: string): Promise<Uint8Array | null> {
    if (!percorsoValido(percorso)) throw new ErroreLuogo(`Percorso non valido: ${percorso}`);
    const id = await this.idFile(percorso);
    if (id === null) return null;
    return byteDi(
      await this.cliente.richiesta(
        this.cliente.api(`/files/${encodeURIComponent(id)}?alt=media`),
        {},
        this.accesso(),
      ),
    );
  }

  async scriviSeNonEsiste(percorso: string, dati: Uint8Array): Promise<boolean> {
    if (!percorsoValido(percorso)) throw new ErroreLuogo(`Percorso non valido: ${percorso}`);
    if ((await this.idFile(percorso)) !== null) return false;
    const taglio = percorso.indexOf("/");
    const cartellaNome = taglio < 0 ? null : percorso.slice(0, taglio);
    const nome = taglio < 0 ? percorso : percorso.slice(taglio + 1);
    const cartella = await this.sotto(cartellaNome, true);
    const id = await caricaNuovoFile(
      this.cliente,
      { name: nome, parents: [cartella] },
      dati,
      this.accesso(),
    );
    this.nomi.set(percorso, id);
    return true;
  }
}
