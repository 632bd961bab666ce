// In-memory place and file.
//
// They serve the in-memory replica kind of the place factory, the access
// blocks that an invited user's device remembers, the rebuilding of a Bunch
// under a new password, and every engine test. Bytes are copied in and out,
// so a caller can never change what is stored by keeping a reference; only
// `leggiVista` and a file's reading from a position, for a reader that only
// reads, hand out the stored bytes.

import { ErroreLuogo } from "../base";
import { controllaPercorso } from "../formato";
import { finisceCon } from "./base-lettura";
import type { FileDiReplica, FileVisto, LetturaDa, Luogo } from "./luogo";
import { Serratura } from "./serratura";

export class LuogoMemoria implements Luogo {
  readonly tipo = "memoria" as const;
  readonly file = new Map<string, Uint8Array>();
  /** When true every operation fails, as a place that cannot be reached. */
  irraggiungibile = false;

  constructor(readonly nome = "memoria") {}

  descrizione(): string {
    return this.nome;
  }

  private raggiungi(): void {
    if (this.irraggiungibile) throw new ErroreLuogo(`Luogo «${this.nome}» non raggiungibile.`);
  }

  async elenca(sotto: string): Promise<string[]> {
    this.raggiungi();
    const prefisso = sotto + "/";
    const nomi: string[] = [];
    for (const chiave of this.file.keys()) {
      if (chiave.startsWith(prefisso)) nomi.push(chiave.slice(prefisso.length));
    }
    return nomi;
  }

  async leggi(percorso: string): Promise<Uint8Array | null> {
    this.raggiungi();
    const dati = this.file.get(percorso);
    return dati === undefined ? null : dati.slice();
  }

  /**
   * The stored bytes themselves: a write or a repair puts a new array under
   * the name and never changes one in place, so what was read stays as it
   * was read. The reader must not write into them.
   */
  async leggiVista(percorso: string): Promise<Uint8Array | null> {
    this.raggiungi();
    return this.file.get(percorso) ?? null;
  }

  async scriviSeNonEsiste(percorso: string, dati: Uint8Array): Promise<boolean> {
    controllaPercorso(percorso);
    this.raggiungi();
    if (this.file.has(percorso)) return false;
    this.file.set(percorso, dati.slice());
    return true;
  }

  async ripara(percorso: string, dati: Uint8Array): Promise<void> {
    controllaPercorso(percorso);
    this.raggiungi();
    this.file.set(percorso, dati.slice());
  }
}

export interface OpzioniFileMemoria {
  nome?: string;
  dati?: Uint8Array | null;
  /** The file offers no `accoda`, so a replica over it takes the rewrite path. */
  soloRiscrittura?: boolean;
  /** Another file whose bytes this one reads and writes instead of its own. */
  condiviso?: FileMemoria;
}

export class FileMemoria implements FileDiReplica {
  readonly tipo = "memoria" as const;
  readonly nome: string;
  readonly serratura = new Serratura();
  readonly soloRiscrittura: boolean;
  readonly condiviso: FileMemoria | undefined;
  /**
   * The stored bytes are the first `lunghezza` of this buffer; the rest is
   * room for appends, so a file grown by many small appends is not copied
   * whole on each. Bytes below `lunghezza` are never written again: a write
   * that would change them (an append cutting the tail, a replacement)
   * takes a new buffer, so a view handed out stays what was read.
   */
  private spazio: Uint8Array | null;
  private lunghezza: number;
  /** The stored bytes as one view, the same object until they change. */
  private vista: Uint8Array | null;
  /** Bumped each time the bytes are replaced rather than appended to. */
  private sostituzioni = 0;
  accoda?: (
    posizione: number,
    dati: Uint8Array,
    lunghezzaVista: number,
    visto?: FileVisto,
  ) => Promise<boolean>;
  /** Its appends check what was seen, as the host's do; a rewrite-only file has no appends. */
  readonly confrontaVisto: boolean;

  constructor(opzioni: OpzioniFileMemoria = {}) {
    this.nome = opzioni.nome ?? "file";
    this.spazio = opzioni.dati ? opzioni.dati.slice() : null;
    this.lunghezza = this.spazio?.length ?? 0;
    this.vista = this.spazio;
    this.soloRiscrittura = opzioni.soloRiscrittura ?? false;
    this.condiviso = opzioni.condiviso;
    this.confrontaVisto = !this.soloRiscrittura;
    if (!this.soloRiscrittura) {
      this.accoda = (posizione, dati, lunghezzaVista, visto) =>
        this.accodaQui(posizione, dati, lunghezzaVista, visto);
    }
  }

  /** The stored bytes, or null when the file does not exist. */
  get dati(): Uint8Array | null {
    if (this.condiviso) return this.condiviso.dati;
    return this.vista;
  }

  /** Setting the bytes replaces the file, as a rename over it would. */
  set dati(valore: Uint8Array | null) {
    if (this.condiviso) this.condiviso.dati = valore;
    else {
      this.tieni(valore);
      this.sostituzioni++;
    }
  }

  /** Which file stands at the name: changes on every replacement, never on an append. */
  get identita(): string {
    return this.condiviso ? this.condiviso.identita : `memoria:${this.sostituzioni}`;
  }

  /** Changes the bytes in place, as an append or a truncation does: the identity stays. */
  cambiaSulPosto(valore: Uint8Array): void {
    if (this.condiviso) this.condiviso.cambiaSulPosto(valore);
    else this.tieni(valore);
  }

  // The array given becomes the stored bytes, with no room beyond them: an
  // append never writes into an array a caller may still hold.
  private tieni(valore: Uint8Array | null): void {
    this.spazio = valore;
    this.lunghezza = valore?.length ?? 0;
    this.vista = valore;
  }

  descrizione(): string {
    return this.nome;
  }

  /** A second writer of the same bytes with its own exclusive section, as another device. */
  vistaSenzaBlocco(): FileMemoria {
    return new FileMemoria({
      nome: `${this.nome} (altro dispositivo)`,
      soloRiscrittura: this.soloRiscrittura,
      condiviso: this.condiviso ?? this,
    });
  }

  async leggi(): Promise<Uint8Array | null> {
    const dati = this.dati;
    return dati === null ? null : dati.slice();
  }

  /**
   * Reads from a position, as the disk file does. The bytes handed out are a
   * view of the stored ones, which are never written again; the reader must
   * not write into them.
   */
  async leggiDa(posizione: number): Promise<LetturaDa | null> {
    const dati = this.dati;
    if (dati === null) return null;
    return {
      lunghezza: dati.length,
      dati: dati.subarray(Math.min(posizione, dati.length)),
      identita: this.identita,
    };
  }

  private async accodaQui(
    posizione: number,
    dati: Uint8Array,
    lunghezzaVista: number,
    visto?: FileVisto,
  ): Promise<boolean> {
    if (this.condiviso) return this.condiviso.accodaQui(posizione, dati, lunghezzaVista, visto);
    const lunghezza = this.lunghezza;
    if (lunghezza !== lunghezzaVista || posizione > lunghezza) return false;
    if (visto !== undefined && !this.eVisto(visto)) return false;
    const fine = posizione + dati.length;
    let spazio = this.spazio;
    if (spazio !== null && posizione === lunghezza && fine <= spazio.length) {
      // Only room no view covers is written.
      spazio.set(dati, posizione);
    } else {
      // Room for half as much again as the bytes now held (twice what is
      // kept for a small append): growing by appends copies each byte a few
      // times at most, and a file rewritten whole from the start does not
      // keep a buffer sized for what it held before.
      const nuovo = new Uint8Array(Math.max(4096, fine + (fine >> 1), 2 * posizione));
      if (spazio !== null) nuovo.set(spazio.subarray(0, posizione));
      nuovo.set(dati, posizione);
      spazio = this.spazio = nuovo;
    }
    this.lunghezza = fine;
    this.vista = spazio.subarray(0, fine);
    return true;
  }

  /** Still the very file a read saw: the same identity, ending with the bytes it ended with. */
  private eVisto(visto: FileVisto): boolean {
    return (
      this.vista !== null && visto.identita === this.identita && finisceCon(this.vista, visto.coda)
    );
  }

  async riscrivi(dati: Uint8Array): Promise<void> {
    this.dati = dati.slice();
  }

  async sostituisciConLapide(dati: Uint8Array): Promise<void> {
    this.dati = dati.slice();
  }

  async distruggi(): Promise<void> {
    this.dati = null;
  }

  conBlocco<T>(fn: () => Promise<T>): Promise<T> {
    return this.serratura.esegui(fn);
  }
}
