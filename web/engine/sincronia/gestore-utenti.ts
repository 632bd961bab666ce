// The users of the open Bunch, carried to every replica: turning users on,
// approving a request, changing permissions, revoking, and what follows an
// opening and every reload (the missing access blocks of the current epoch,
// the merge of a forked epoch, the rotation of private logins after
// revocations). Each change is written through the replica
// in use and its blocks are then spread one by one, in the order they were
// made: an access block never reaches a replica before the segment that
// names its user.

import { ErroreCassaforte } from "../base";
import type { Cassaforte } from "../cassaforte";
import type { Blocco } from "../formato";
import { PasswordGestore } from "./gestore-password";
import { TESTO_NESSUN_APERTO, type CassaforteGestita } from "./gestore-tipi";

/** Permissions of a user in a Bunch with several users. */
export interface PermessiUtente {
  invita: boolean;
  amministra: boolean;
}

/** What the manager uses of an open Bunch that has users. */
export interface CassaforteConUtenti {
  attivaUtenti(nome: string): Promise<Blocco | undefined>;
  approva(
    codice: string,
    scelta: { impronta: string; permessi: PermessiUtente },
  ): Promise<Blocco[]>;
  cambiaPermessi(idUtente: string, permessi: PermessiUtente): Promise<Blocco>;
  revoca(idUtente: string): Promise<Blocco[]>;
  completaAccessi(): Promise<Blocco[]>;
  fondiEpoche(): Promise<Blocco[] | undefined>;
  /** The epoch an administrator's opening owes: after an exit, or over keys nobody committed. */
  epocaDovuta?(rotazioni?: boolean): Promise<Blocco[] | undefined>;
  multiutente(): boolean;
  amministratori(): string[];
  blocchiAccessoMiei?(): Map<string, string>;
  /** After revocations and exits, the caller's private logins under new keys. */
  ruotaDopoRevoche?(): Promise<Blocco | undefined>;
}

export function conUtenti(
  c: CassaforteGestita | null,
): (CassaforteGestita & CassaforteConUtenti) | null {
  if (c === null) return null;
  const u = c as CassaforteGestita & Partial<CassaforteConUtenti>;
  return typeof u.attivaUtenti === "function" && typeof u.fondiEpoche === "function"
    ? (u as CassaforteGestita & CassaforteConUtenti)
    : null;
}

export abstract class UtentiGestore<
  C extends CassaforteGestita = Cassaforte,
> extends PasswordGestore<C> {
  /** Guards the merge after a reload from the reload its own failure may cause. */
  private inFusione = false;

  /** Turns the open Bunch into one with users, the founder named `nome`. */
  async attivaUtenti(nome: string): Promise<void> {
    await this.cambiaUtenti(async (c) => {
      const s = await c.attivaUtenti(nome);
      return s === undefined ? [] : [s];
    });
  }

  /** Approves a join request, once its fingerprint was checked with the requester. */
  approva(codice: string, impronta: string, permessi: PermessiUtente): Promise<void> {
    return this.cambiaUtenti((c) => c.approva(codice, { impronta, permessi }));
  }

  cambiaPermessi(idUtente: string, permessi: PermessiUtente): Promise<void> {
    return this.cambiaUtenti(async (c) => [await c.cambiaPermessi(idUtente, permessi)]);
  }

  /**
   * Revokes a user with a new key epoch. A full synchronisation comes first,
   * so the new epoch is built on every user and block the replicas hold:
   * one missed here would be left without the new key.
   */
  async revoca(idUtente: string): Promise<void> {
    const c = this.cassaforte;
    if (c === null) throw new ErroreCassaforte(TESTO_NESSUN_APERTO);
    this.inizia(c.id);
    try {
      await this.riallinea(c.id);
      if (this.cassaforte !== c) throw new ErroreCassaforte(TESTO_NESSUN_APERTO);
      await this.cambiaUtenti((x) => x.revoca(idUtente));
    } finally {
      this.finisci();
    }
  }

  /**
   * After an opening of a Bunch with users: remembers them, makes the epoch
   * an administrator owes (after an exit, or over keys nobody committed),
   * writes the current epoch's block of each active user who lacks one
   * (administrators only; for others nothing is written) and merges a
   * forked epoch.
   */
  override async dopoAperturaUtenti(): Promise<void> {
    const c = conUtenti(this.cassaforte);
    if (c === null || !c.multiutente()) return;
    await this.ricordaUtentiDi(c);
    await this.epocaDovuta(true);
    try {
      await this.cambiaUtenti((x) => x.completaAccessi());
    } catch {
      // The next opening completes them.
    }
    await this.fondiDopoRicarica();
    try {
      await this.cambiaUtenti(async (x) => {
        const s = await x.ruotaDopoRevoche?.();
        return s === undefined ? [] : [s];
      });
    } catch {
      // The next opening rotates them.
    }
  }

  /**
   * Every reload may bring a second committed key of the epoch, or a user's
   * exit: merge them, and close the door on her, at once. It may also bring
   * another member's change of the users (a revocation, a demotion): the
   * registry's memory of who administers, which judges tombstones and
   * deletions while the Bunch is closed, follows at once too.
   */
  override async ricaricaSicura(lascia = false): Promise<void> {
    await super.ricaricaSicura(lascia);
    await this.epocaDovuta(false);
    const c = conUtenti(this.cassaforte);
    if (c !== null && c.multiutente()) await this.ricordaUtentiDi(c);
    await this.fondiDopoRicarica();
  }

  /**
   * The epoch an administrator owes the others (after an exit, or over keys
   * nobody committed); with `rotazioni`, at an opening, also new keys for
   * shared logins someone taken out may hold.
   */
  private async epocaDovuta(rotazioni: boolean): Promise<void> {
    const c = conUtenti(this.cassaforte);
    if (c === null || c.epocaDovuta === undefined || this.inFusione || !c.multiutente()) return;
    this.inFusione = true;
    try {
      await this.cambiaUtenti(async (x) => (await x.epocaDovuta?.(rotazioni)) ?? []);
    } catch {
      // Tried again after the next reload or opening.
    } finally {
      this.inFusione = false;
    }
  }

  private async fondiDopoRicarica(): Promise<void> {
    const c = conUtenti(this.cassaforte);
    if (c === null || this.inFusione || !c.multiutente()) return;
    this.inFusione = true;
    try {
      await this.cambiaUtenti(async (x) => (await x.fondiEpoche()) ?? []);
    } catch {
      // The merge is tried again after the next reload.
    } finally {
      this.inFusione = false;
    }
  }

  /** Runs a users' change through the replica in use and spreads what it wrote, in order. */
  protected async cambiaUtenti(
    fn: (c: CassaforteGestita & CassaforteConUtenti) => Promise<Blocco[]>,
  ): Promise<void> {
    const aperta = this.cassaforte;
    if (aperta === null) throw new ErroreCassaforte(TESTO_NESSUN_APERTO);
    if (conUtenti(aperta) === null) throw new ErroreCassaforte("Questo Bunch non gestisce utenti.");
    this.inizia(aperta.id);
    try {
      const scritti = await this.conCopiaInUso((x) => fn(conUtenti(x)!));
      this.avvisa();
      for (const s of scritti) {
        if (this.cassaforte !== aperta) return;
        await this.diffondiSegmento(s);
      }
      const c = conUtenti(this.cassaforte);
      if (c !== null && this.cassaforte === aperta && scritti.length > 0) {
        await this.ricordaUtentiDi(c);
        // A revocation or a new epoch is remembered at once, not at the next synchronisation.
        await this.ricordaMemoria();
      }
    } finally {
      this.finisci();
    }
  }

  /** The administrators (when there are several users) and the own access blocks; failures ignored. */
  private async ricordaUtentiDi(c: CassaforteGestita & CassaforteConUtenti): Promise<void> {
    try {
      const amministratori = c.multiutente() ? c.amministratori() : [];
      const accessi = Object.fromEntries(c.blocchiAccessoMiei?.() ?? []);
      await this.registro.ricordaUtenti(c.id, amministratori, accessi);
    } catch {
      // Remembering is a convenience for the next opening.
    }
  }
}
