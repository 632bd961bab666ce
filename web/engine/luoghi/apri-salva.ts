// The open-and-save mode: for browsers that cannot write back to a file
// the user picked. The file's bytes live in the browser's database
// ("morvel-apri-salva") and in a memory map beside it; the user downloads
// the updated file when it has changes, and may later hand back the copy
// they moved, whose blocks are merged in. When the database cannot be used
// (blocked, failing, or silent for 4000 ms) the mode goes on from the memory
// map for the life of the page and says so through `persistente`.

import { ErroreLuogo, testoReplicaDanneggiata } from "../base";
import { fondiContenitori, leggiContenitore, type LetturaContenitore } from "../formato";
import { conSerraturaNominata, serratureDelBrowser, type GestoreSerrature } from "./file-browser";
import type { FileDiReplica } from "./luogo";

export const nomeDatabaseApriSalva = "morvel-apri-salva";
const nomeStore = "file";
export const prefissoApriSalva = "apri-salva:";
export const attesaDatabaseApriSalva = 4000;

export const testoApriSalvaPerso =
  "Il file aperto in modalità «apri e salva» non è più in questo browser: riaprilo con «Aggiungi una replica esistente» → «Apri un file (apri e salva)…».";
export const testoNullaDaSalvare = "Non c'è ancora nulla da salvare in questo file.";
export const testoVersionePiuNuova =
  "Il file contiene blocchi di una versione più nuova di morvel: non lo riscrivo.";

/** One file kept in open-and-save mode. */
export interface VoceApriSalva {
  chiave: string;
  nome: string;
  dati: Uint8Array | null;
  daSalvare: boolean;
  dove?: string;
  spostato?: string;
  salvato?: string;
}

export interface Scaricato {
  chiave: string;
  nome: string;
}

/** A file the user picked: its name and bytes. */
export interface FileScelto {
  nome: string;
  dati: Uint8Array | null;
}

/** True for the reference of an open-and-save replica. */
export function eApriSalva(rif: unknown): rif is string {
  return typeof rif === "string" && rif.startsWith(prefissoApriSalva);
}

/** The key inside an open-and-save reference: the text between the prefix and the first "/". */
export function chiaveApriSalva(rif: string): string {
  const resto = rif.slice(prefissoApriSalva.length);
  const taglio = resto.indexOf("/");
  return taglio < 0 ? resto : resto.slice(0, taglio);
}

/** The reference of a key and file name; a separator in the name cannot reach the key. */
export function rifApriSalva(chiave: string, nome: string): string {
  return `${prefissoApriSalva}${chiave}/${nome.replace(/[/\\]/g, "_")}`;
}

/** 18 lower-case hex characters from 9 random bytes. */
export function nuovaChiaveApriSalva(): string {
  const byte = crypto.getRandomValues(new Uint8Array(9));
  return Array.from(byte, (b) => b.toString(16).padStart(2, "0")).join("");
}

const copiaDati = (d: Uint8Array | null | undefined) =>
  d === null || d === undefined || d.length === 0 ? null : d.slice();

function copiaVoce(v: VoceApriSalva): VoceApriSalva {
  return { ...v, dati: copiaDati(v.dati) };
}

/**
 * Hands bytes to the browser as a download under a name. The engine has no
 * page to click a link in: the interface names it with `impostaScaricatore`
 * (an object URL of type "application/octet-stream", a temporary link with
 * relation "noopener", the URL revoked after 60 s).
 */
export type Scaricatore = (nome: string, dati: Uint8Array) => void;

const senzaScaricatore: Scaricatore = () => {
  throw new ErroreLuogo("Scaricamento non disponibile in questa pagina.");
};

export interface OpzioniApriSalva {
  /** The database factory; the page's own by default, none where there is none. */
  indexedDB?: IDBFactory | null;
  /** How long the database may take to open before the mode goes on without it. */
  attesaMs?: number;
  serrature?: GestoreSerrature | null;
  scarica?: Scaricatore;
  adesso?: () => Date;
}

/** A container's parse, refusing what must never be rewritten here. */
function letturaSicura(dati: Uint8Array, nome: string): LetturaContenitore {
  const lettura = leggiContenitore(dati);
  if (lettura.illeggibile) throw new ErroreLuogo(testoVersionePiuNuova);
  if (lettura.danneggiato) throw new ErroreLuogo(testoReplicaDanneggiata(nome));
  return lettura;
}

/** The store of the open-and-save mode: one per page. */
export class ArchivioApriSalva {
  readonly memoria = new Map<string, VoceApriSalva>();
  readonly eventi = new EventTarget();
  /** False once the database could not be opened or a write to it failed. */
  persistente = true;
  private readonly scaricati: Scaricato[] = [];
  private db: Promise<IDBDatabase | null> | null = null;
  private readonly fabbricaDb: IDBFactory | null;
  private readonly attesaMs: number;
  private readonly serrature: GestoreSerrature | null;
  private scaricatore: Scaricatore;
  private readonly adesso: () => Date;

  constructor(opzioni: OpzioniApriSalva = {}) {
    this.fabbricaDb =
      opzioni.indexedDB !== undefined
        ? opzioni.indexedDB
        : ((globalThis as { indexedDB?: IDBFactory }).indexedDB ?? null);
    this.attesaMs = opzioni.attesaMs ?? attesaDatabaseApriSalva;
    this.serrature = opzioni.serrature === undefined ? serratureDelBrowser() : opzioni.serrature;
    this.scaricatore = opzioni.scarica ?? senzaScaricatore;
    this.adesso = opzioni.adesso ?? (() => new Date());
  }

  /** Names who downloads the files (the interface, at boot). */
  impostaScaricatore(scarica: Scaricatore): void {
    this.scaricatore = scarica;
  }

  private cambio(): void {
    this.eventi.dispatchEvent(new Event("cambio"));
  }

  /** The database, opened once; null from the first failure or time-out on. */
  private database(): Promise<IDBDatabase | null> {
    this.db ??= this.apriDatabase().then((db) => {
      if (db === null) this.persistente = false;
      return db;
    });
    return this.db;
  }

  private apriDatabase(): Promise<IDBDatabase | null> {
    const fabbrica = this.fabbricaDb;
    if (fabbrica === null) return Promise.resolve(null);
    return new Promise((risolvi) => {
      let finito = false;
      const fine = (db: IDBDatabase | null) => {
        if (finito) {
          db?.close();
          return;
        }
        finito = true;
        clearTimeout(timer);
        risolvi(db);
      };
      const timer = setTimeout(() => fine(null), this.attesaMs);
      let richiesta: IDBOpenDBRequest;
      try {
        richiesta = fabbrica.open(nomeDatabaseApriSalva, 1);
      } catch {
        fine(null);
        return;
      }
      richiesta.onupgradeneeded = () => {
        const db = richiesta.result;
        if (!db.objectStoreNames.contains(nomeStore)) {
          db.createObjectStore(nomeStore, { keyPath: "chiave" });
        }
      };
      richiesta.onsuccess = () => fine(richiesta.result);
      richiesta.onerror = () => fine(null);
      richiesta.onblocked = () => fine(null);
    });
  }

  private async transazione<T>(
    modo: IDBTransactionMode,
    fn: (store: IDBObjectStore) => IDBRequest<T>,
  ): Promise<T> {
    const db = await this.database();
    if (db === null) throw new Error("database non disponibile");
    return new Promise<T>((risolvi, rifiuta) => {
      const tx = db.transaction(nomeStore, modo);
      const richiesta = fn(tx.objectStore(nomeStore));
      tx.oncomplete = () => risolvi(richiesta.result);
      tx.onerror = () => rifiuta(tx.error ?? richiesta.error);
      tx.onabort = () => rifiuta(tx.error ?? new Error("transazione annullata"));
    });
  }

  /**
   * The stored record, or null. The database comes first, since another tab
   * may have changed the record; the memory map answers when it cannot, and
   * alone once a write to the database failed, since the database then
   * holds older content than the page.
   */
  async leggi(chiave: string): Promise<VoceApriSalva | null> {
    if ((await this.database()) !== null && this.persistente) {
      try {
        const v = await this.transazione("readonly", (s) => s.get(chiave));
        if (v !== undefined) {
          const voce = copiaVoce(v as VoceApriSalva);
          this.memoria.set(chiave, voce);
          return copiaVoce(voce);
        }
      } catch {
        // Fall back on the memory map.
      }
    }
    const voce = this.memoria.get(chiave);
    return voce ? copiaVoce(voce) : null;
  }

  /** Stores a record: the memory map first, then the database. */
  private async salva(voce: VoceApriSalva): Promise<void> {
    const copia = copiaVoce(voce);
    this.memoria.set(voce.chiave, copia);
    if ((await this.database()) === null) return;
    try {
      await this.transazione("readwrite", (s) => s.put(copiaVoce(copia)));
    } catch {
      this.persistente = false;
    }
  }

  private dimenticaSenzaEvento(chiave: string): boolean {
    const i = this.scaricati.findIndex((s) => s.chiave === chiave);
    if (i < 0) return false;
    this.scaricati.splice(i, 1);
    return true;
  }

  /** Runs `fn` under the lock of one key, shared by every tab. */
  conBlocco<T>(chiave: string, fn: () => Promise<T>): Promise<T> {
    return conSerraturaNominata(this.serrature, "morvel-apri-salva:" + chiave, fn);
  }

  async registra(nome: string, dati: Uint8Array | null, chiave = nuovaChiaveApriSalva()) {
    await this.salva({ chiave, nome, dati: copiaDati(dati), daSalvare: false });
    this.cambio();
    return rifApriSalva(chiave, nome);
  }

  /**
   * Compare-and-append on the stored content; the caller holds the key's
   * lock. The file on the computer now lacks the new bytes.
   */
  async accoda(
    chiave: string,
    posizione: number,
    dati: Uint8Array,
    lunghezzaVista: number,
  ): Promise<boolean> {
    const voce = await this.leggi(chiave);
    if (voce === null) throw new ErroreLuogo(testoApriSalvaPerso);
    const attuale = voce.dati ?? new Uint8Array(0);
    if (attuale.length !== lunghezzaVista || posizione > attuale.length) return false;
    const nuovo = new Uint8Array(posizione + dati.length);
    nuovo.set(attuale.subarray(0, posizione));
    nuovo.set(dati, posizione);
    await this.sostituisci(voce, nuovo);
    return true;
  }

  /** The content becomes `dati`, to be downloaded. */
  async sostituisci(voce: VoceApriSalva, dati: Uint8Array): Promise<void> {
    await this.salva({ ...voce, dati: copiaDati(dati), daSalvare: true });
    this.dimenticaSenzaEvento(voce.chiave);
    this.cambio();
  }

  /**
   * Merges a file the user picked into the record of `chiave`: every block
   * of the stored content, then the picked file's blocks it lacks. Nothing
   * is written when either side holds blocks this version cannot read.
   */
  private async fondi(
    chiave: string,
    file: FileScelto,
    altro: Partial<VoceApriSalva> = {},
  ): Promise<void> {
    const dati = copiaDati(file.dati);
    const voce = await this.leggi(chiave);
    if (voce === null) {
      await this.salva({ chiave, nome: file.nome, dati, daSalvare: false, ...altro });
    } else {
      const scelto = dati === null ? null : letturaSicura(dati, file.nome);
      if (voce.dati !== null) letturaSicura(voce.dati, voce.nome);
      const unione = fondiContenitori(voce.dati, dati);
      const nelFile = new Set(scelto?.blocchi.map((b) => b.nome) ?? []);
      const daSalvare = leggiContenitore(unione).blocchi.some((b) => !nelFile.has(b.nome));
      await this.salva({ ...voce, ...altro, nome: file.nome, dati: unione, daSalvare });
    }
    this.dimenticaSenzaEvento(chiave);
    this.cambio();
  }

  aggiorna(chiave: string, nome: string, dati: Uint8Array | null): Promise<void> {
    return this.conBlocco(chiave, () => this.fondi(chiave, { nome, dati }));
  }

  /**
   * Takes back a copy the user moved: `prova` decides on its bytes whether
   * it is the same file (the same Bunch); only then are its blocks merged
   * and the folder remembered. Answers whether it was taken.
   */
  sposta(
    chiave: string,
    file: FileScelto,
    dove: string,
    prova: (dati: Uint8Array | null) => boolean | Promise<boolean>,
  ): Promise<boolean> {
    return this.conBlocco(chiave, async () => {
      if (!(await prova(copiaDati(file.dati)))) return false;
      const altro: Partial<VoceApriSalva> = { spostato: this.adesso().toISOString() };
      const cartella = dove.trim();
      if (cartella !== "") altro.dove = cartella;
      await this.fondi(chiave, file, altro);
      return true;
    });
  }

  async dove(chiave: string): Promise<string | undefined> {
    return (await this.leggi(chiave))?.dove;
  }

  daSalvare(): VoceApriSalva[] {
    return [...this.memoria.values()]
      .filter((v) => v.daSalvare && v.dati !== null && v.dati.length > 0)
      .map(copiaVoce);
  }

  scarica(chiave: string): Promise<void> {
    return this.conBlocco(chiave, async () => {
      const voce = await this.leggi(chiave);
      if (voce === null) throw new ErroreLuogo(testoApriSalvaPerso);
      if (voce.dati === null || voce.dati.length === 0) throw new ErroreLuogo(testoNullaDaSalvare);
      this.scaricatore(voce.nome, voce.dati);
      this.dimenticaSenzaEvento(chiave);
      this.scaricati.push({ chiave, nome: voce.nome });
      await this.salva({ ...voce, daSalvare: false, salvato: this.adesso().toISOString() });
      this.cambio();
    });
  }

  scaricatiDiRecente(): Scaricato[] {
    return this.scaricati.map((s) => ({ ...s }));
  }

  dimenticaScaricato(chiave: string): void {
    if (this.dimenticaSenzaEvento(chiave)) this.cambio();
  }

  /** Loads every stored record into the memory map, keeping those already there. */
  async carica(): Promise<void> {
    let voci: VoceApriSalva[] = [];
    if ((await this.database()) !== null) {
      try {
        voci = (await this.transazione("readonly", (s) => s.getAll())) as VoceApriSalva[];
      } catch {
        voci = [];
      }
    }
    for (const v of voci) if (!this.memoria.has(v.chiave)) this.memoria.set(v.chiave, copiaVoce(v));
    if (this.memoria.size > 0) this.cambio();
  }
}

/** A single-file replica kept in open-and-save mode. */
export class FileApriSalva implements FileDiReplica {
  readonly tipo = "cartella" as const;

  constructor(
    readonly chiave: string,
    readonly etichetta: string,
    private readonly archivio: ArchivioApriSalva = archivioApriSalva(),
  ) {}

  descrizione(): string {
    return this.etichetta;
  }

  async voce(): Promise<VoceApriSalva> {
    const v = await this.archivio.leggi(this.chiave);
    if (v === null) throw new ErroreLuogo(testoApriSalvaPerso);
    return v;
  }

  async leggi(): Promise<Uint8Array | null> {
    return (await this.voce()).dati;
  }

  accoda(posizione: number, dati: Uint8Array, lunghezzaVista: number): Promise<boolean> {
    return this.archivio.accoda(this.chiave, posizione, dati, lunghezzaVista);
  }

  async sostituisciConLapide(dati: Uint8Array): Promise<void> {
    await this.archivio.sostituisci(await this.voce(), dati);
  }

  conBlocco<T>(fn: () => Promise<T>): Promise<T> {
    return this.archivio.conBlocco(this.chiave, fn);
  }
}

let predefinito: ArchivioApriSalva | null = null;

/** The page's store of the open-and-save mode. */
export function archivioApriSalva(): ArchivioApriSalva {
  predefinito ??= new ArchivioApriSalva();
  return predefinito;
}

/** Fires "cambio" after every change of the page's store. */
export const eventiApriSalva: EventTarget = {
  addEventListener: (...a: Parameters<EventTarget["addEventListener"]>) =>
    archivioApriSalva().eventi.addEventListener(...a),
  removeEventListener: (...a: Parameters<EventTarget["removeEventListener"]>) =>
    archivioApriSalva().eventi.removeEventListener(...a),
  dispatchEvent: (e: Event) => archivioApriSalva().eventi.dispatchEvent(e),
};

/** False once the store could not be opened or written: changes last only while the page is open. */
export function apriSalvaPersistente(): boolean {
  return archivioApriSalva().persistente;
}

export const impostaScaricatore = (scarica: Scaricatore) =>
  archivioApriSalva().impostaScaricatore(scarica);
export const leggiApriSalva = (chiave: string) => archivioApriSalva().leggi(chiave);
export const registraApriSalva = (nome: string, dati: Uint8Array | null, chiave?: string) =>
  archivioApriSalva().registra(nome, dati, chiave);
export const aggiornaApriSalva = (chiave: string, nome: string, dati: Uint8Array | null) =>
  archivioApriSalva().aggiorna(chiave, nome, dati);
export const spostaApriSalva = (
  chiave: string,
  file: FileScelto,
  dove: string,
  prova: (dati: Uint8Array | null) => boolean | Promise<boolean>,
) => archivioApriSalva().sposta(chiave, file, dove, prova);
export const doveApriSalva = (chiave: string) => archivioApriSalva().dove(chiave);
export const daSalvareApriSalva = () => archivioApriSalva().daSalvare();
export const scaricaApriSalva = (chiave: string) => archivioApriSalva().scarica(chiave);
export const scaricatiDiRecente = () => archivioApriSalva().scaricatiDiRecente();
export const dimenticaScaricato = (chiave: string) =>
  archivioApriSalva().dimenticaScaricato(chiave);
export const caricaApriSalva = () => archivioApriSalva().carica();
