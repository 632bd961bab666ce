// The manager's state and what every part of it shares: the registry, the
// place factory and the opener it was built with, the open Bunch and the
// replica in use, the kept places, the counters and timers, and the
// can-exit mirror to the host. The manager (`Gestore`) is one class to its
// callers, built as a short chain so that each concern reads in a file of
// its own, lowest first:
//
//   gestore-stato.ts        state, places, the change counters (this file)
//   gestore-ciclo-vita.ts   the replica lifecycle and deletion seams
//   gestore-tempi.ts        timers, retries and the exit
//   gestore-allineamento.ts the full synchronisation of one Bunch
//   gestore-apertura.ts     opening, closing and moving to another replica
//   gestore-repliche.ts     creating and adding Bunches, a replica's life
//   gestore-cancellazione.ts deleting a Bunch, tombstones
//   gestore-password.ts     the change of password, the recovery code
//   gestore-utenti.ts       the users, carried to every replica
//   gestore-privati.ts      private logins: sharing, making private, leaving
//   gestore.ts              changes and spreading them to every replica
//
// Everything runs on the page's one event loop; concurrency comes from the
// awaits on storage. Two synchronisations of one Bunch may overlap: blocks
// are immutable and named by their content, and every write goes through
// write-if-absent or compare-and-append, so that is safe. What is not safe
// is deciding from a stale picture: a synchronisation clears a replica's
// waiting flag only when no change of that Bunch happened since it listed
// the replicas, and a replica that waited before a spread keeps waiting.

import type { RecordLapide } from "../base";
import { Cassaforte, type MemoriaBunch } from "../cassaforte";
import { byteCasuali, tieniDerivazionePronta } from "../cripto";
import type { TestataBunch } from "../formato";
import { impostaPuoUscire, inApp, proteggiRepliche, type Luogo } from "../luoghi";
import { lapideValidaAmministratori, type Copia, type Registro } from "../registro";
import type {
  ApritoreCassaforti,
  CassaforteGestita,
  FabbricaLuoghi,
  GiudizioLapide,
  OpzioniGestore,
  Origine,
  ProblemaDopoApertura,
  ProgressoSincronia,
  RitornoIndietro,
} from "./gestore-tipi";
import {
  testoErrore,
  type CopiaPronta,
  type EsitoReplica,
  type RisultatoAllineamento,
} from "./sincronia";

export abstract class StatoGestore<C extends CassaforteGestita = Cassaforte> extends EventTarget {
  readonly registro: Registro;
  readonly fabbrica: FabbricaLuoghi;
  protected readonly apritore: ApritoreCassaforti<C>;
  private readonly inviaPuoUscire: (valore: boolean) => Promise<void>;
  protected readonly casuali: (n: number) => Uint8Array;

  protected cassaforte: C | null = null;
  protected copiaInUso: Copia | null = null;
  /** Replica id -> its place, built once and forgotten after a failure. */
  readonly luoghi = new Map<string, Promise<Luogo>>();
  lavoriInCorso = 0;
  tentativo = 0;
  protected timerRiprova: ReturnType<typeof setTimeout> | null = null;
  protected timerDopoModifica: ReturnType<typeof setTimeout> | null = null;
  protected timerPeriodico: ReturnType<typeof setInterval> | null = null;
  /** Every Bunch changed since the post-change synchronisation was armed. */
  readonly bunchDaRiallineare = new Set<string>();
  scadenzaDopoModifica = 0;
  ultimoAllineamento: RisultatoAllineamento | null = null;
  sincronizzazione: ProgressoSincronia | null = null;
  prossimaOrigine: Origine = "automatica";
  /** The exit is waiting for what is pending: no synchronisation checks every block meanwhile. */
  protected inUscita = false;
  ultimiDepositi: unknown[] = [];
  /** Deposits that would change logins that exist, kept for the screens until confirmed or refused. */
  depositiDaConfermare: unknown[] = [];
  /** Pending deposits the last run did not look at (past its limits). */
  altriDepositiInAttesa = 0;
  /** What failed, or must be told, in the work after the last opening. */
  problemiDopoApertura: ProblemaDopoApertura[] = [];
  readonly diffusioni = new Set<Promise<void>>();
  readonly conflitti = new Map<string, unknown[]>();
  readonly lapidi = new Map<string, RecordLapide>();
  /** The open Bunch found put back in time, for the screens to say; cleared when it closes. */
  indietro: RitornoIndietro | null = null;
  /**
   * What the registry remembered when the open Bunch was opened, and what
   * the opening wrote back from it: compared with the Bunch once its first
   * synchronisation has brought in what the other replicas hold.
   */
  protected memoriaDaConfrontare: {
    idBunch: string;
    descrizione: string;
    memoria: MemoriaBunch;
    riscritti: number;
  } | null = null;
  /** Tombstones whose proof did not verify, ignored: "Bunch id|replica id" -> record. */
  readonly lapidiRespinte = new Map<string, RecordLapide>();

  /** Per Bunch, how many changes this page has started: a sync compares it before and after. */
  protected readonly generazioni = new Map<string, number>();
  protected corsaRiprova: Promise<void> | null = null;
  protected prossimaRiprova: Promise<void> | null = null;
  private ultimoPuoUscire: boolean | null = null;
  /** A form on screen holds typed changes not yet saved (told by the screens). */
  private trattenutaEsterna = false;
  /** Changes under way whose "cambio" events are held back, and whether one is owed. */
  private avvisiTrattenuti = 0;
  private avvisoDovuto = false;
  private invioPuoUscire: Promise<void> = Promise.resolve();

  constructor(registro: Registro, fabbrica: FabbricaLuoghi, opzioni: OpzioniGestore<C> = {}) {
    super();
    this.registro = registro;
    this.fabbrica = fabbrica;
    this.apritore = opzioni.apritore ?? (Cassaforte as unknown as ApritoreCassaforti<C>);
    // Outside the app there is no host to hold the window open.
    this.inviaPuoUscire =
      opzioni.impostaPuoUscire ?? ((v) => (inApp() ? impostaPuoUscire(v) : Promise.resolve()));
    this.casuali = opzioni.casuali ?? byteCasuali;
    proteggiRepliche(() => registro.percorsiRepliche());
    this.tieniPronto();
  }

  /** A device that knows a Bunch keeps its key derivation ready for the next unlock. */
  private tieniPronto(): void {
    tieniDerivazionePronta(this.registro.cassaforti().length > 0);
  }

  /** Whether the application may exit now (gestore-tempi.ts). */
  abstract get puoUscire(): boolean;

  get aperta(): C | null {
    return this.cassaforte;
  }

  get copiaAttuale(): Copia | null {
    return this.copiaInUso;
  }

  /**
   * The screens say whether a form holds typed changes. The host holds a
   * close while the manager has work pending or such a form is on screen;
   * both reach it through this one sender, so a late value of one can never
   * overwrite a newer value of the other.
   */
  trattieniUscita(trattenuta: boolean): void {
    this.trattenutaEsterna = trattenuta;
    this.specchiaUscita();
  }

  /** Mirrors the can-exit state to the host when it changed. */
  private specchiaUscita(): void {
    const puo = this.puoUscire && !this.trattenutaEsterna;
    if (puo === this.ultimoPuoUscire) return;
    this.ultimoPuoUscire = puo;
    // Sent in order, so the host never ends on a stale value.
    this.invioPuoUscire = this.invioPuoUscire
      .then(() => this.inviaPuoUscire(puo))
      .catch(() => undefined);
  }

  /** Fires "cambio" and mirrors the can-exit state to the host when it changed. */
  avvisa(): void {
    this.tieniPronto();
    this.specchiaUscita();
    if (this.avvisiTrattenuti > 0) {
      this.avvisoDovuto = true;
      return;
    }
    this.dispatchEvent(new Event("cambio"));
  }

  /**
   * Runs a change announcing it once: the steps of one save (begun, written,
   * spread, ended) would each redraw every screen listening, several times
   * over 10,000 logins for one acknowledgement. The host still hears the
   * can-exit state at every step; the listeners hear one "cambio" at the
   * end, after the state is final, even when the change fails.
   */
  protected async conUnAvviso<T>(fn: () => Promise<T>): Promise<T> {
    this.avvisiTrattenuti++;
    try {
      return await fn();
    } finally {
      this.avvisiTrattenuti--;
      if (this.avvisiTrattenuti === 0 && this.avvisoDovuto) {
        this.avvisoDovuto = false;
        this.dispatchEvent(new Event("cambio"));
      }
    }
  }

  // ---- places ----

  luogoDi(copia: Copia): Promise<Luogo> {
    let l = this.luoghi.get(copia.id);
    if (l === undefined) {
      l = this.fabbrica.apri(copia);
      this.luoghi.set(copia.id, l);
      l.catch(() => {
        if (this.luoghi.get(copia.id) === l) this.luoghi.delete(copia.id);
      });
    }
    return l;
  }

  dimenticaLuogo(idCopia: string): void {
    this.luoghi.delete(idCopia);
  }

  /** The ready replicas among the active ones, and results for those whose place failed. */
  async copieRaggiungibili(
    id: string,
  ): Promise<{ pronte: CopiaPronta[]; mancate: EsitoReplica[] }> {
    const pronte: CopiaPronta[] = [];
    const mancate: EsitoReplica[] = [];
    await Promise.all(
      this.registro.copieAttive(id).map(async (c) => {
        try {
          pronte.push({ id: c.id, luogo: await this.luogoDi(c), nuova: c.daCreare === true });
        } catch (e) {
          this.dimenticaLuogo(c.id);
          mancate.push({ id: c.id, stato: "irraggiungibile", ricevuti: 0, errore: testoErrore(e) });
        }
      }),
    );
    const ordine = this.registro.copieAttive(id).map((c) => c.id);
    const pos = (x: { id: string }) => ordine.indexOf(x.id);
    pronte.sort((a, b) => pos(a) - pos(b));
    mancate.sort((a, b) => pos(a) - pos(b));
    return { pronte, mancate };
  }

  /** The first header that a ready replica yields, in order. */
  async testataDaUnaCopia(pronte: readonly CopiaPronta[]): Promise<TestataBunch | null> {
    for (const p of pronte) {
      try {
        const t = await this.apritore.leggiTestata(p.luogo);
        if (t !== null) return t;
      } catch {
        // The next replica may answer.
      }
    }
    return null;
  }

  // ---- changes ----

  // A change holds the exit from its first step to its end, and marks its
  // Bunch changed before anything is written, so that a synchronisation
  // running meanwhile does not clear a waiting flag on a stale picture.
  protected inizia(id: string | null): void {
    this.lavoriInCorso++;
    if (id !== null) this.generazioni.set(id, (this.generazioni.get(id) ?? 0) + 1);
    this.avvisa();
  }

  protected finisci(): void {
    this.lavoriInCorso--;
    this.avvisa();
  }

  /**
   * Who may delete a Bunch for everyone, as this device knows it: while the
   * Bunch is open here, its own users as they read now (a demotion or a
   * revocation that arrived by synchronisation counts at once); otherwise
   * the administrators the registry remembers. An empty list means this
   * device knows none.
   */
  protected amministratoriDi(id: string): string[] {
    const c = this.cassaforte;
    if (c !== null && c.id === id) {
      try {
        if (c.multiutente?.() === true && typeof c.amministratori === "function") {
          return c.amministratori();
        }
        // The founder alone: the trust root is the founder's key.
        if (c.multiutente?.() === false && typeof c.radiceFiducia === "string") {
          return [c.radiceFiducia];
        }
      } catch {
        // The registry's memory below.
      }
    }
    return [...(this.registro.voce(id)?.amministratori ?? [])];
  }

  /**
   * Whether a tombstone of this Bunch is genuine. Only the Bunch's keys can
   * tell, since anyone who knows the Bunch id can write a tombstone: while
   * the Bunch is not open here the answer is "ignota". It must be signed by
   * someone who administers the Bunch now, as the open Bunch reads its
   * users; a Bunch of the founder alone, by the founder. An unsigned one
   * could come from anyone who ever held the Bunch key.
   */
  protected giudicaLapide(id: string, r: RecordLapide): GiudizioLapide {
    const c = this.cassaforte;
    if (r.bunch !== id || c === null || c.id !== id || typeof c.chiaviFidate !== "function") {
      return r.bunch !== id ? "falsa" : "ignota";
    }
    const amministratori = this.amministratoriDi(id);
    if (amministratori.length === 0) return "ignota";
    let chiavi: Uint8Array[];
    try {
      chiavi = c.chiaviFidate();
    } catch {
      return "ignota";
    }
    const vera = chiavi.some((k) => lapideValidaAmministratori(k, r, amministratori));
    return vera ? "vera" : "falsa";
  }

  /**
   * A tombstone that failed verification: remembered for the screens and
   * no longer honoured by the place, so that the replica keeps its writes.
   */
  protected respingiLapide(id: string, idCopia: string, luogo: Luogo, r: RecordLapide): void {
    this.lapidiRespinte.set(id + "|" + idCopia, r);
    luogo.ignoraLapide?.(r.prova);
    this.avvisa();
  }

  /** Records a tombstone of this Bunch found in place of a replica, and stops using that replica. */
  protected async segnaLapideTrovata(id: string, idCopia: string, r: RecordLapide): Promise<void> {
    if (r.bunch !== id) return;
    this.lapidi.set(id + "|" + idCopia, r);
    this.dimenticaLuogo(idCopia);
    try {
      await this.registro.segnaLapide(id, idCopia, {
        quando: r.quando,
        nomeDispositivo: r.nomeDispositivo,
        etichetta: r.etichetta,
      });
    } catch {
      // The next synchronisation finds it again.
    }
  }
}
