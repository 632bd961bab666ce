// Where the device registry is stored: one record in the page's IndexedDB,
// changed by several pages of one browser.
//
// Every change is a read-modify-write made inside one read-write
// transaction of the store. IndexedDB runs read-write transactions on the
// same store one after another, so two pages can never both read the old
// record and then overwrite each other's change, even in a browser without
// named web locks. The named lock "morvel-registro" is still taken around a
// change where it exists, so that a page never interleaves its own reload
// with another page's change.

/** The registry record as stored; its shape is checked by `Registro`. */
export type RecordRegistro = object;

/** What `Registro` needs of its storage. Every method may be called from the page's loop only. */
export interface ArchivioDati {
  /** The stored record, or null when none is stored. A storage failure rejects. */
  carica(): Promise<RecordRegistro | null>;
  /**
   * Reads the stored record and stores what `cambia` makes of it, as one
   * atomic step. `cambia` is synchronous; when it throws nothing is stored and
   * the promise rejects with its error. Resolves once the new record is durable,
   * after the other pages have been told.
   */
  aggiorna(cambia: (attuale: RecordRegistro | null) => RecordRegistro): Promise<void>;
  /** Runs `fn` under the registry's named lock (directly where there is none). */
  conBlocco<T>(fn: () => Promise<T>): Promise<T>;
  /** Calls `fn` whenever another page changed the record; answers a function that stops it. */
  suCambioAltrove(fn: () => void): () => void;
}

export const NOME_DATABASE = "morvel";
export const NOME_STORE = "registro";
export const CHIAVE_DATI = "dati";
export const NOME_CANALE = "morvel-registro";
export const NOME_BLOCCO = "morvel-registro";
const MESSAGGIO_CAMBIO = "cambiato";

/** The part of the Web Locks API that the registry uses. */
export interface GestoreBlocchi {
  request<T>(nome: string, fn: () => Promise<T>): Promise<T>;
}

/** Sends and receives the change notices between pages. */
export interface CanaleCambi {
  postMessage(messaggio: unknown): void;
  addEventListener(tipo: "message", fn: (e: MessageEvent) => void): void;
  removeEventListener(tipo: "message", fn: (e: MessageEvent) => void): void;
}

export interface OpzioniArchivio {
  /** The IndexedDB factory; the page's own by default. */
  indexedDB?: IDBFactory;
  /** Named locks; the page's `navigator.locks` by default, none where it is missing. */
  blocchi?: GestoreBlocchi | null;
  /** The channel of change notices; a `BroadcastChannel` by default, none where it is missing. */
  canale?: CanaleCambi | null;
}

function blocchiDellaPagina(): GestoreBlocchi | null {
  const nav = (globalThis as { navigator?: { locks?: GestoreBlocchi } }).navigator;
  return nav?.locks ?? null;
}

function canaleDellaPagina(): CanaleCambi | null {
  if (typeof BroadcastChannel === "undefined") return null;
  return new BroadcastChannel(NOME_CANALE);
}

function errore(testo: string, causa: unknown): Error {
  const e = new Error(
    testo + (causa instanceof Error || causa instanceof DOMException ? ": " + causa.message : ""),
  );
  (e as { cause?: unknown }).cause = causa;
  return e;
}

/** The registry stored in IndexedDB: database "morvel", store "registro", key "dati". */
export class ArchivioRegistro implements ArchivioDati {
  private readonly fabbricaDb: IDBFactory;
  private readonly blocchi: GestoreBlocchi | null;
  private canale: CanaleCambi | null | undefined;
  private readonly canaleDato: boolean;
  private db: Promise<IDBDatabase> | null = null;

  constructor(opzioni: OpzioniArchivio = {}) {
    const fabbrica = opzioni.indexedDB ?? (globalThis as { indexedDB?: IDBFactory }).indexedDB;
    if (fabbrica === undefined) throw new Error("Questo browser non ha IndexedDB.");
    this.fabbricaDb = fabbrica;
    this.blocchi = opzioni.blocchi === undefined ? blocchiDellaPagina() : opzioni.blocchi;
    this.canaleDato = opzioni.canale !== undefined;
    this.canale = opzioni.canale;
  }

  // The connection is opened once and kept; a failed opening is forgotten so
  // that the next call tries again.
  private database(): Promise<IDBDatabase> {
    if (this.db === null) {
      this.db = new Promise<IDBDatabase>((risolvi, rifiuta) => {
        const richiesta = this.fabbricaDb.open(NOME_DATABASE, 1);
        richiesta.onupgradeneeded = () => {
          const db = richiesta.result;
          if (!db.objectStoreNames.contains(NOME_STORE)) db.createObjectStore(NOME_STORE);
        };
        richiesta.onsuccess = () => risolvi(richiesta.result);
        richiesta.onerror = () =>
          rifiuta(errore("Archivio del dispositivo non apribile", richiesta.error));
        richiesta.onblocked = () =>
          rifiuta(new Error("Archivio del dispositivo bloccato da un'altra pagina."));
      });
      this.db.catch(() => {
        this.db = null;
      });
    }
    return this.db;
  }

  private canaleCambi(): CanaleCambi | null {
    if (!this.canaleDato && this.canale === undefined) this.canale = canaleDellaPagina();
    return this.canale ?? null;
  }

  async carica(): Promise<RecordRegistro | null> {
    const db = await this.database();
    return new Promise((risolvi, rifiuta) => {
      const tx = db.transaction(NOME_STORE, "readonly");
      const richiesta = tx.objectStore(NOME_STORE).get(CHIAVE_DATI);
      let valore: RecordRegistro | null = null;
      richiesta.onsuccess = () => {
        valore = (richiesta.result as RecordRegistro | undefined) ?? null;
      };
      tx.oncomplete = () => risolvi(valore);
      tx.onerror = () => rifiuta(errore("Lettura del registro non riuscita", tx.error));
      tx.onabort = () => rifiuta(errore("Lettura del registro non riuscita", tx.error));
    });
  }

  async aggiorna(cambia: (attuale: RecordRegistro | null) => RecordRegistro): Promise<void> {
    const db = await this.database();
    await new Promise<void>((risolvi, rifiuta) => {
      // The registry holds what no replica can give back (which replicas wait
      // for changes, the device id): a write counts once it is on the disk.
      const tx = db.transaction(NOME_STORE, "readwrite", { durability: "strict" });
      const store = tx.objectStore(NOME_STORE);
      let fallito: { e: unknown } | null = null;
      const lettura = store.get(CHIAVE_DATI);
      lettura.onsuccess = () => {
        try {
          const nuovo = cambia((lettura.result as RecordRegistro | undefined) ?? null);
          store.put(nuovo, CHIAVE_DATI);
        } catch (e) {
          // The change refused: abort so that nothing of it is stored.
          fallito = { e };
          tx.abort();
        }
      };
      tx.oncomplete = () => risolvi();
      tx.onerror = (ev) => {
        // Handled in onabort, which follows every failed request.
        ev.preventDefault();
      };
      tx.onabort = () => {
        if (fallito !== null) rifiuta(fallito.e);
        else rifiuta(errore("Salvataggio del registro non riuscito", tx.error));
      };
    });
    this.canaleCambi()?.postMessage(MESSAGGIO_CAMBIO);
  }

  /** Stores the whole record as it is (the registry itself changes it through `aggiorna`). */
  salva(record: RecordRegistro): Promise<void> {
    return this.aggiorna(() => record);
  }

  conBlocco<T>(fn: () => Promise<T>): Promise<T> {
    if (this.blocchi === null) return fn();
    return this.blocchi.request(NOME_BLOCCO, fn);
  }

  suCambioAltrove(fn: () => void): () => void {
    const canale = this.canaleCambi();
    if (canale === null) return () => {};
    const ascolta = (e: MessageEvent) => {
      if (e.data === MESSAGGIO_CAMBIO) fn();
    };
    canale.addEventListener("message", ascolta);
    return () => canale.removeEventListener("message", ascolta);
  }
}

/**
 * A registry kept in memory: the storage of tests and of tools that run
 * without a browser. It behaves like the IndexedDB one (a copy in, a copy
 * out, atomic changes), and may be told to fail its next writes.
 */
export class ArchivioMemoria implements ArchivioDati {
  private valore: RecordRegistro | null = null;
  private ascoltatori = new Set<{ pagina: ArchivioMemoria; fn: () => void }>();
  /** How many of the next writes fail. */
  guastiInScrittura = 0;

  constructor(iniziale: RecordRegistro | null = null) {
    this.valore = iniziale === null ? null : structuredClone(iniziale);
  }

  /** A second page over the same stored record. */
  altraPagina(): ArchivioMemoria {
    const altra = new ArchivioMemoria();
    altra.condividiCon(this);
    return altra;
  }

  private sorgente: ArchivioMemoria = this;
  private condividiCon(a: ArchivioMemoria): void {
    this.sorgente = a.sorgente;
    this.ascoltatori = a.sorgente.ascoltatori;
  }

  async carica(): Promise<RecordRegistro | null> {
    await Promise.resolve();
    const v = this.sorgente.valore;
    return v === null ? null : structuredClone(v);
  }

  async aggiorna(cambia: (attuale: RecordRegistro | null) => RecordRegistro): Promise<void> {
    await Promise.resolve();
    const s = this.sorgente;
    const nuovo = cambia(s.valore === null ? null : structuredClone(s.valore));
    if (s.guastiInScrittura > 0) {
      s.guastiInScrittura--;
      throw new Error("Salvataggio del registro non riuscito: guasto simulato");
    }
    s.valore = structuredClone(nuovo);
    for (const a of this.ascoltatori) if (a.pagina !== this) a.fn();
  }

  conBlocco<T>(fn: () => Promise<T>): Promise<T> {
    return fn();
  }

  suCambioAltrove(fn: () => void): () => void {
    const voce = { pagina: this as ArchivioMemoria, fn };
    this.ascoltatori.add(voce);
    return () => this.ascoltatori.delete(voce);
  }
}
