// The manager's timers and the exit: the synchronisation 30 s after the
// last change, the retries of waiting replicas on a growing schedule, the
// periodic synchronisation, and whether the application may exit now.

import type { Cassaforte } from "../cassaforte";
import type { TestataBunch } from "../formato";
import { CicloVitaGestore } from "./gestore-ciclo-vita";
import {
  ATTESA_DOPO_MODIFICA_MS,
  SCALA_RIPROVA_S,
  type CassaforteGestita,
  type Fase,
} from "./gestore-tipi";
import type { RisultatoAllineamento } from "./sincronia";

export abstract class TempiGestore<
  C extends CassaforteGestita = Cassaforte,
> extends CicloVitaGestore<C> {
  /** The full synchronisation of one Bunch (gestore-allineamento.ts). */
  abstract override riallinea(
    id?: string | null,
    testata?: TestataBunch | null,
  ): Promise<RisultatoAllineamento | null>;

  /** Arms the synchronisation of a changed Bunch, 30 s after the last change. */
  programmaDopoModifica(id: string): void {
    this.bunchDaRiallineare.add(id);
    if (this.timerDopoModifica !== null) clearTimeout(this.timerDopoModifica);
    this.scadenzaDopoModifica = Date.now() + ATTESA_DOPO_MODIFICA_MS;
    this.timerDopoModifica = setTimeout(() => {
      this.timerDopoModifica = null;
      void this.sincronizzaCambiati();
    }, ATTESA_DOPO_MODIFICA_MS);
  }

  /**
   * A full synchronisation of `id` covers its pending post-change one: once no
   * other changed Bunch waits, the timer goes, so the state stops announcing a
   * synchronisation that has nothing left to do. A change saved meanwhile arms
   * it again.
   */
  protected disarmaDopoModifica(id: string): void {
    this.bunchDaRiallineare.delete(id);
    if (this.bunchDaRiallineare.size > 0 || this.timerDopoModifica === null) return;
    clearTimeout(this.timerDopoModifica);
    this.timerDopoModifica = null;
  }

  // Counted as a job from the moment its timer is spent, before the first
  // announcement: otherwise the exit would read as free between the timer
  // and the synchronisation's own count.
  private async sincronizzaCambiati(): Promise<void> {
    const ids = [...this.bunchDaRiallineare];
    this.bunchDaRiallineare.clear();
    this.inizia(null);
    try {
      for (const id of ids) {
        try {
          await this.riallinea(id);
        } catch {
          // Its replicas stay waiting; the retry comes back to them.
        }
      }
    } finally {
      this.finisci();
    }
  }

  get sincronizzazioneProgrammata(): number | null {
    return this.timerDopoModifica !== null ? this.scadenzaDopoModifica : null;
  }

  /** Arms the next retry of waiting replicas on the schedule 2, 5, 15, 30, 60, 60… s. */
  programmaRiprova(): void {
    if (this.timerRiprova !== null) clearTimeout(this.timerRiprova);
    this.timerRiprova = null;
    if (this.registro.inAttesa() === 0 && this.registro.cancellatiConLavoro().length === 0) {
      this.tentativo = 0;
      return;
    }
    const secondi = SCALA_RIPROVA_S[this.tentativo] ?? 60;
    this.tentativo++;
    this.timerRiprova = setTimeout(() => {
      this.timerRiprova = null;
      void this.riallineaInAttesa().then(() => {
        if (this.timerRiprova === null) this.programmaRiprova();
        this.avvisa();
      });
    }, secondi * 1000);
    this.avvisa();
  }

  /**
   * Synchronises every Bunch with waiting replicas, then goes on with
   * unfinished deletions. Runs never overlap: a call during a run waits for
   * it and then makes one more run (calls meanwhile share that one).
   */
  riallineaInAttesa(): Promise<void> {
    if (this.corsaRiprova === null) {
      const corsa = this.eseguiRiallineamento().finally(() => {
        if (this.corsaRiprova === corsa) this.corsaRiprova = null;
      });
      this.corsaRiprova = corsa;
      return corsa;
    }
    if (this.prossimaRiprova === null) {
      this.prossimaRiprova = this.corsaRiprova.then(() => {
        this.prossimaRiprova = null;
        return this.riallineaInAttesa();
      });
    }
    return this.prossimaRiprova;
  }

  private async eseguiRiallineamento(): Promise<void> {
    for (const v of [...this.registro.cassaforti()]) {
      if (this.registro.inAttesa(v.id) === 0) continue;
      try {
        await this.riallinea(v.id);
      } catch {
        // Retried on the schedule.
      }
    }
    for (const c of this.registro.cancellatiConLavoro()) {
      try {
        await this.proseguiCancellazione(c.id);
      } catch {
        // Retried on the schedule.
      }
    }
  }

  impostaSincroniaPeriodica(minuti: number): void {
    if (this.timerPeriodico !== null) clearInterval(this.timerPeriodico);
    this.timerPeriodico = null;
    if (minuti > 0) {
      this.timerPeriodico = setInterval(() => void this.sincronizzaTutti(), minuti * 60_000);
    }
  }

  /** Synchronises every Bunch known here, unless a job is running. */
  async sincronizzaTutti(): Promise<void> {
    if (this.lavoriInCorso > 0) return;
    for (const v of [...this.registro.cassaforti()]) {
      if (this.registro.copieAttive(v.id).length === 0) continue;
      try {
        await this.riallinea(v.id);
      } catch {
        // Each Bunch reports its own state.
      }
    }
  }

  /** Cancels every timer (at exit). */
  fermaRiprova(): void {
    if (this.timerRiprova !== null) clearTimeout(this.timerRiprova);
    if (this.timerDopoModifica !== null) clearTimeout(this.timerDopoModifica);
    if (this.timerPeriodico !== null) clearInterval(this.timerPeriodico);
    this.timerRiprova = null;
    this.timerDopoModifica = null;
    this.timerPeriodico = null;
    this.avvisa();
  }

  get fase(): Fase {
    if (this.lavoriInCorso > 0) return "in-corso";
    if (this.timerDopoModifica !== null) return "in-attesa";
    if (this.registro.inAttesa() > 0) return this.timerRiprova !== null ? "in-attesa" : "errore";
    return "ferma";
  }

  /**
   * No job running nor registry record still being stored, no post-change
   * sync pending, no waiting replica that is not occasional.
   */
  get puoUscire(): boolean {
    return (
      this.lavoriInCorso === 0 &&
      this.diffusioni.size === 0 &&
      this.timerDopoModifica === null &&
      this.registro.inAttesaBloccanti() === 0
    );
  }

  /** Runs now what is pending, then answers whether the application may exit. */
  async tentaPrimaDiUscire(): Promise<boolean> {
    this.inUscita = true;
    try {
      if (this.timerDopoModifica !== null) {
        clearTimeout(this.timerDopoModifica);
        this.timerDopoModifica = null;
        await this.sincronizzaCambiati();
      }
      await this.riallineaInAttesa();
    } finally {
      this.inUscita = false;
    }
    this.avvisa();
    return this.puoUscire;
  }
}
