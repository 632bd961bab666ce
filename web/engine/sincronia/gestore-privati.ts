// Private logins of a Bunch with users, carried to every replica: who sees
// one login, the founder turning every shared login into her own private
// one, and a user leaving with her own logins. Each change is written
// through the replica in use and spread to the others in the order made.

import { ErroreCassaforte } from "../base";
import type { Cassaforte } from "../cassaforte";
import type { ParametriKdf } from "../cripto";
import type { Blocco } from "../formato";
import type { Luogo } from "../luoghi";
import type { InfoCopia, Voce } from "../registro";
import { ID_FONDATORE } from "../utenti";
import { TESTO_NESSUN_APERTO, type CassaforteGestita } from "./gestore-tipi";
import { UtentiGestore, conUtenti } from "./gestore-utenti";

export const TESTO_FONDATORE_RESTA = "Il fondatore non esce dal suo Bunch: può cancellarlo.";
export const TESTO_NUOVO_INCOMPLETO =
  "Il Bunch nuovo non risulta completo: nel vecchio non ho cambiato nulla.";
const TESTO_SENZA_PRIVATI = "Questo Bunch non ha login privati.";

/** What the manager uses of an open Bunch with private logins. */
interface CassaforteConPrivati {
  readonly idUtente: string;
  elenco(): { rec: string }[];
  condividi(rec: string, accesso: unknown): Promise<Blocco>;
  rendiPrivati(): Promise<Blocco | undefined>;
  loginMiei(): { testata: unknown; corpo: unknown }[];
  esci(): Promise<Blocco>;
}

/** What the manager uses of the new Bunch a leaving user takes her logins into. */
interface CassaforteNuova {
  salvaMolti(voci: { rec: null; testata: unknown; corpo: unknown }[]): Promise<unknown>;
  elenco(): unknown[];
}

function conPrivati(
  c: CassaforteGestita | null,
): (CassaforteGestita & CassaforteConPrivati) | null {
  const u = conUtenti(c) as (CassaforteGestita & Partial<CassaforteConPrivati>) | null;
  return u !== null && typeof u.condividi === "function" && typeof u.esci === "function"
    ? (u as CassaforteGestita & CassaforteConPrivati)
    : null;
}

/** The answer of leaving: how many logins went into the new Bunch, and its registry entry. */
export interface EsitoUscita {
  portati: number;
  voce: Voce;
}

export abstract class PrivatiGestore<
  C extends CassaforteGestita = Cassaforte,
> extends UtentiGestore<C> {
  /** Sets who reads or edits a private login (user id -> "lettura" or "modifica"). */
  condividi(rec: string, accesso: Record<string, string>): Promise<void> {
    this.richiediPrivati();
    return this.cambiaUtenti(async (c) => [
      await (c as unknown as CassaforteConPrivati).condividi(rec, accesso),
    ]);
  }

  /**
   * The founder turns every login of the whole Bunch into a private one of
   * her own. Answers how many logins there were before, or 0 when nothing
   * was written.
   */
  async rendiPrivati(): Promise<number> {
    this.richiediPrivati();
    let prima = 0;
    let scritto = false;
    await this.cambiaUtenti(async (c) => {
      const p = c as unknown as CassaforteConPrivati;
      prima = p.elenco().filter((v) => !v.rec.startsWith("~")).length;
      const s = await p.rendiPrivati();
      scritto = s !== undefined;
      return s === undefined ? [] : [s];
    });
    return scritto ? prima : 0;
  }

  /**
   * A user other than the founder leaves: her own logins go into a new Bunch
   * created in `luogo`, which becomes the open one. The old Bunch is left
   * only once the new one reads back complete.
   */
  async esciDalBunch(
    luogo: Luogo,
    info: InfoCopia,
    etichetta: string,
    password: string,
    opzioni: { kdf?: ParametriKdf } = {},
  ): Promise<EsitoUscita> {
    const vecchia = this.richiediPrivati();
    if (vecchia.idUtente === ID_FONDATORE) throw new ErroreCassaforte(TESTO_FONDATORE_RESTA);
    this.inizia(vecchia.id);
    try {
      const dispositivo = this.registro.dispositivo;
      const miei = vecchia.loginMiei();
      const nuova = await this.creaSenzaRegistrare(luogo, {
        etichetta,
        password,
        dispositivo,
        ...(opzioni.kdf !== undefined ? { kdf: opzioni.kdf } : {}),
      });
      try {
        if (miei.length > 0) {
          await (nuova as unknown as CassaforteNuova).salvaMolti(
            miei.map((l) => ({ rec: null, testata: l.testata, corpo: l.corpo })),
          );
        }
      } finally {
        nuova.chiudi();
      }
      // Read back from the place itself, so what is counted is what was written.
      const prova = await this.apritore.apri(luogo, password, dispositivo, {});
      let portati: number;
      try {
        portati = (prova as unknown as CassaforteNuova).elenco().length;
      } catch (e) {
        prova.chiudi();
        throw e;
      }
      if (portati !== miei.length) {
        prova.chiudi();
        throw new ErroreCassaforte(TESTO_NUOVO_INCOMPLETO);
      }
      try {
        if ((this.cassaforte as unknown) !== vecchia)
          throw new ErroreCassaforte(TESTO_NESSUN_APERTO);
        await this.cambiaUtenti(async (c) => [await (c as unknown as CassaforteConPrivati).esci()]);
        await this.attendiDiffusioni();
        this.chiudi();
      } catch (e) {
        prova.chiudi();
        throw e;
      }
      const voce = await this.comeAperta(prova, luogo, info);
      return { portati, voce };
    } finally {
      this.finisci();
    }
  }

  private richiediPrivati(): CassaforteGestita & CassaforteConPrivati {
    if (this.cassaforte === null) throw new ErroreCassaforte(TESTO_NESSUN_APERTO);
    const c = conPrivati(this.cassaforte);
    if (c === null) throw new ErroreCassaforte(TESTO_SENZA_PRIVATI);
    return c;
  }
}
