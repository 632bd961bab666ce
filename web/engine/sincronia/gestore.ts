// The manager of the page: one instance, built at start-up, that holds the
// open Bunch, makes every change through the replica in use and then spreads
// it to the other replicas, keeps all replicas of every Bunch equal, retries
// the ones that could not be reached, and says at every moment whether the
// application may exit.
//
// This file holds the changes and their spreading; the class builds on the
// chain described in gestore-stato.ts (state, lifecycle seams, timers,
// synchronisation, opening, users, private logins), and callers see one class.

import { ErroreCassaforte } from "../base";
import { riassuntoSegmenti, TESTO_CHIAVE_ESTRANEA, type Cassaforte } from "../cassaforte";
import type { Blocco } from "../formato";
import { fileTrasferimento, type Luogo } from "../luoghi";
import { PrivatiGestore } from "./gestore-privati";
import {
  TESTO_NESSUN_APERTO,
  TESTO_SENZA_TRASFERIMENTO,
  type CassaforteGestita,
} from "./gestore-tipi";
import { testoEsito } from "./esiti-replica";
import { diffondiSuRepliche } from "./sincronia";

export * from "./gestore-tipi";
export {
  TESTO_APRI_PER_CANCELLARE,
  TESTO_CANCELLA_IN_USO,
  TESTO_CARTELLA_VECCHIA,
  TESTO_COPIA_DELLA_IN_USO,
  TESTO_PRIMA_DI_CANCELLARE,
  TESTO_PRIMA_DI_DISSOCIARE,
  TESTO_REPLICA_NON_TROVATA,
  TESTO_SENZA_BUNCH,
  TESTO_UNICA_REPLICA,
} from "./testi-repliche";
export * from "./gestore-password";
export type { PermessiUtente } from "./gestore-utenti";
export { TESTO_FONDATORE_RESTA, TESTO_NUOVO_INCOMPLETO, type EsitoUscita } from "./gestore-privati";
export * from "./gestore-cancellazione";
export * from "./trascodifica";

/** The open Bunch's import, which not every kind of Bunch offers. */
interface Importatrice {
  importaVoci?(
    voci: readonly unknown[],
    etichetta: string,
  ): Promise<{ esito: unknown; segmento?: Blocco }>;
}

export class Gestore<C extends CassaforteGestita = Cassaforte> extends PrivatiGestore<C> {
  /** Saves one login version and spreads it; answers the record id. */
  async salva(
    rec: string | null,
    testata: unknown,
    corpo: unknown,
    unisce?: string[],
    opzioni: { sottofondo?: boolean } = {},
  ): Promise<string> {
    return this.conUnAvviso(async () => {
      this.inizia(this.cassaforte?.id ?? null);
      try {
        const r = await this.conCopiaInUso((c) => c.salva(rec, testata, corpo, unisce));
        const scrittoIn = this.cassaforte?.luogo;
        this.avvisa();
        if (opzioni.sottofondo === true) this.diffondiInSottofondo(r.segmento, scrittoIn);
        else await this.diffondiSegmento(r.segmento, scrittoIn);
        return r.rec;
      } finally {
        this.finisci();
      }
    });
  }

  elimina(rec: string): Promise<void> {
    return this.cambiaESpandi((c) => c.elimina(rec));
  }

  scriviMappa(nome: string, voci: Record<string, unknown>): Promise<void> {
    return this.cambiaESpandi((c) => c.scriviMappa(nome, voci));
  }

  private async cambiaESpandi(fn: (c: C) => Promise<Blocco>): Promise<void> {
    this.inizia(this.cassaforte?.id ?? null);
    try {
      const segmento = await this.conCopiaInUso(fn);
      const scrittoIn = this.cassaforte?.luogo;
      this.avvisa();
      await this.diffondiSegmento(segmento, scrittoIn);
    } finally {
      this.finisci();
    }
  }

  /**
   * Applies the pending deposits that change no existing login, keeps their
   * outcomes in `ultimiDepositi` and those waiting for confirmation in
   * `depositiDaConfermare`, and spreads the segments. Answers the outcomes.
   */
  override async applicaDepositi(): Promise<unknown[]> {
    const c = this.cassaforte;
    if (c === null || typeof c.applicaDepositi !== "function") return [];
    // Someone who does not administer a shared Bunch takes nothing in: her
    // opening writes nothing and is asked to confirm nothing.
    if (c.puoAccogliereDepositi?.() === false) {
      this.depositiDaConfermare = [];
      this.altriDepositiInAttesa = 0;
      return [];
    }
    this.inizia(c.id);
    try {
      const r = await this.conCopiaInUso((x) => x.applicaDepositi!());
      if (this.cassaforte !== c) return [];
      this.depositiDaConfermare = r?.daConfermare ?? [];
      this.altriDepositiInAttesa = r?.altriInAttesa ?? 0;
      if (r === null || r.esiti.length === 0) {
        this.avvisa();
        return [];
      }
      this.ultimiDepositi = r.esiti;
      this.avvisa();
      for (const segmento of r.segmenti) await this.diffondiSegmento(segmento);
      return r.esiti;
    } finally {
      this.finisci();
    }
  }

  /**
   * Checks the place's deposit key against the one this device remembers,
   * remembers the Bunch's own, spreads a key file written back to the other
   * replicas, and tells when the place held a stranger's key.
   */
  override async controllaChiaveDeposito(): Promise<void> {
    const c = this.cassaforte;
    if (c === null || typeof c.verificaChiaveDeposito !== "function") return;
    const ricordata = this.registro.voce(c.id)?.chiaveDeposito ?? null;
    const r = await this.conCopiaInUso((x) => x.verificaChiaveDeposito!(ricordata));
    if (this.cassaforte !== c) return;
    if (r.ricorda !== null) await this.registro.ricordaChiaveDeposito(c.id, r.ricorda);
    if (r.estranea) {
      this.problemiDopoApertura.push({
        passo: "chiave-deposito",
        genere: "avviso",
        messaggio: TESTO_CHIAVE_ESTRANEA,
      });
    }
    if (r.scritto !== null) await this.diffondiSegmento(r.scritto);
  }

  /**
   * Imports entries read from a file under the label `nome`; user imports
   * merge at once. Spreads the segment when the import wrote one; answers the
   * import's outcome.
   */
  async importa(voci: readonly unknown[], nome: string): Promise<unknown> {
    const c = this.cassaforte as (C & Importatrice) | null;
    if (c === null) throw new ErroreCassaforte(TESTO_NESSUN_APERTO);
    if (typeof c.importaVoci !== "function")
      throw new ErroreCassaforte("Questo Bunch non accoglie importazioni.");
    this.inizia(c.id);
    try {
      const r = await this.conCopiaInUso((x) => (x as C & Importatrice).importaVoci!(voci, nome));
      this.avvisa();
      if (r.segmento !== undefined) await this.diffondiSegmento(r.segmento);
      return r.esito;
    } finally {
      this.finisci();
    }
  }

  /** Applies one waiting deposit, changes to existing logins included; answers its outcome. */
  confermaDeposito(nome: string): Promise<unknown> {
    return this.decidiDeposito((c) => c.confermaDeposito!(nome));
  }

  /** Records one waiting deposit as refused, so it is never offered again. */
  rifiutaDeposito(nome: string): Promise<unknown> {
    return this.decidiDeposito((c) => c.rifiutaDeposito!(nome));
  }

  private async decidiDeposito(
    fn: (c: C) => Promise<{ esito: unknown; segmenti: Blocco[] }>,
  ): Promise<unknown> {
    const c = this.cassaforte;
    if (c === null) throw new ErroreCassaforte(TESTO_NESSUN_APERTO);
    if (typeof c.confermaDeposito !== "function" || typeof c.rifiutaDeposito !== "function")
      throw new ErroreCassaforte("Questo Bunch non accoglie depositi.");
    this.inizia(c.id);
    try {
      const r = await this.conCopiaInUso(fn);
      this.avvisa();
      for (const segmento of r.segmenti) await this.diffondiSegmento(segmento);
      return r.esito;
    } finally {
      // Also after a refusal: another device may have decided first, and
      // the screens must stop offering what is no longer waiting.
      if (this.cassaforte === c && typeof c.attesaDepositi === "function") {
        try {
          const attesa = await c.attesaDepositi();
          this.depositiDaConfermare = attesa.daConfermare;
          this.altriDepositiInAttesa = attesa.altriInAttesa;
          this.avvisa();
        } catch {
          // The list is refreshed at the next opening.
        }
      }
      this.finisci();
    }
  }

  preferenza(etichetta: string, preferita: boolean): Promise<void> {
    return this.scriviMappa("preferenze", {
      ["etichetta:" + etichetta]: { t: new Date().toISOString(), preferita },
    });
  }

  preferite(): string[] {
    const c = this.cassaforte;
    if (c === null) return [];
    const m = c.mappa("preferenze");
    const voci = m instanceof Map ? [...m.entries()] : Object.entries(m);
    return voci
      .filter(
        ([k, v]) =>
          k.startsWith("etichetta:") && (v as { preferita?: unknown } | null)?.preferita === true,
      )
      .map(([k]) => k.slice("etichetta:".length))
      .sort(new Intl.Collator("it").compare);
  }

  /**
   * Writes a new segment of the open Bunch to every replica. `scrittoIn` is
   * the place the segment was just written through: it holds it, so it is
   * neither read nor written again. In the background (`prima`) the segment
   * is kept in the registry before the spread begins, since the save was
   * already acknowledged; otherwise the whole outcome is stored once: before
   * the save is acknowledged when a replica missed the segment, beside the
   * acknowledgement when every replica holds it.
   */
  override async diffondiSegmento(
    segmento: Blocco,
    scrittoIn?: Luogo,
    prima = false,
  ): Promise<void> {
    const c = this.cassaforte;
    if (c === null) return;
    const id = c.id;
    const uso = this.copiaInUso?.id;
    // Replicas that already lacked something stay waiting even when they
    // take this segment: only a full synchronisation brings them up to date.
    const indietro = new Set(
      (this.registro.voce(id)?.copie ?? [])
        .filter((x) => x.daAllineare || (x.id !== uso && x.ultimoEsito !== "allineata"))
        .map((x) => x.id),
    );
    this.inizia(id);
    try {
      // Kept until every active replica holds it: a save acknowledged while
      // only the replica in use has it must survive that replica being
      // rolled back before the others are reached, even with the Bunch locked.
      if (prima) {
        await this.registro.segnaDaAllineare(id);
        await this.registro.tieniBlocchi(id, [segmento]);
      }
      this.programmaDopoModifica(id);
      this.avvisa();
      const { pronte, mancate } = await this.copieRaggiungibili(id);
      const esiti = [
        ...(await diffondiSuRepliche(c.testata, segmento, pronte, scrittoIn)),
        ...mancate,
      ];
      const segnati = esiti.map((e) => ({
        id: e.id,
        ok: e.stato === "allineata" && !indietro.has(e.id),
        testo: testoEsito(e),
      }));
      const tutte = esiti.length > 0 && esiti.every((e) => e.stato === "allineata");
      const visti =
        c.grezzi === undefined || this.confrontoInAttesa(id)
          ? undefined
          : riassuntoSegmenti(c.grezzi.keys());
      const registra = async (): Promise<void> => {
        await this.registro.registraDiffusione(id, segmento, segnati, tutte, visti);
        for (const e of esiti) if (e.stato === "irraggiungibile") this.dimenticaLuogo(e.id);
        if (this.registro.inAttesa(id) > 0 && this.timerRiprova === null) this.programmaRiprova();
      };
      // Once every active replica holds the segment the record keeps no
      // block a crash would need (it lets this one go in the same store):
      // only outcomes and times, which the next synchronisation finds again.
      // The save is acknowledged without waiting for it, and the record is
      // no job of its own on screen. A replica that missed the segment needs
      // the block kept before the acknowledgement.
      if (tutte && !prima) this.registraInSilenzio(registra());
      else await registra();
    } finally {
      this.finisci();
    }
  }

  diffondiInSottofondo(segmento: Blocco, scrittoIn?: Luogo): void {
    this.lavoriInCorso++;
    const lavoro: Promise<void> = this.diffondiSegmento(segmento, scrittoIn, true)
      .catch(() => undefined)
      .finally(() => {
        this.diffusioni.delete(lavoro);
        this.finisci();
      });
    this.diffusioni.add(lavoro);
  }

  /**
   * A registry record that follows an acknowledged change: awaited by
   * `attendiDiffusioni` and holding the exit, but shown as no job, so that
   * its end redraws nothing unless it frees the exit. Its failure is its
   * own: whoever made the change was already answered.
   */
  private registraInSilenzio(lavoro: Promise<void>): void {
    const tenuto: Promise<void> = lavoro
      .catch(() => undefined)
      .finally(() => {
        this.diffusioni.delete(tenuto);
        if (this.puoUscire) this.avvisa();
      });
    this.diffusioni.add(tenuto);
  }

  /** Waits until no background job runs, taking in those that start meanwhile. */
  override async attendiDiffusioni(): Promise<void> {
    while (this.diffusioni.size > 0) await Promise.all([...this.diffusioni]);
  }

  /** A transfer file of a Bunch, from the replica in use or the first ready one. */
  async fileDiTrasferimento(id: string): Promise<Uint8Array> {
    if (this.cassaforte?.id === id && this.copiaInUso !== null) {
      try {
        return await fileTrasferimento(await this.luogoDi(this.copiaInUso));
      } catch {
        // Another replica may serve.
      }
    }
    const { pronte } = await this.copieRaggiungibili(id);
    for (const p of pronte) {
      try {
        return await fileTrasferimento(p.luogo);
      } catch {
        // The next one may.
      }
    }
    throw new ErroreCassaforte(TESTO_SENZA_TRASFERIMENTO);
  }
}
