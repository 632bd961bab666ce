// The replica lifecycle and deletion steps that the opening and the
// synchronisation call: taking tombstoned replicas out of a run, giving each
// replica its identity, and the seams that the replica lifecycle, the users
// and the deletion flow fill in (conflict copies, sightings in the sister
// map, linking known sisters, the users' follow-up, deposits, deletions).
// Until then each seam does nothing and answers an empty result.

import type { RecordLapide } from "../base";
import type { Cassaforte } from "../cassaforte";
import type { Luogo } from "../luoghi";
import { identitaReplica, type Copia } from "../registro";
import { StatoGestore } from "./gestore-stato";
import type { CassaforteGestita } from "./gestore-tipi";
import type { CopiaPronta } from "./sincronia";

export abstract class CicloVitaGestore<
  C extends CassaforteGestita = Cassaforte,
> extends StatoGestore<C> {
  /**
   * Takes out of a synchronisation the replicas whose file has become a
   * tombstone of this Bunch: they are marked and no longer written to.
   */
  async separaLapidi(id: string, pronte: readonly CopiaPronta[]): Promise<CopiaPronta[]> {
    const restano: CopiaPronta[] = [];
    for (const p of pronte) {
      const conLapide = p.luogo as Luogo & {
        lapide?: (forza?: boolean) => Promise<RecordLapide | null>;
      };
      let r: RecordLapide | null = null;
      if (typeof conLapide.lapide === "function") {
        try {
          r = await conLapide.lapide(true);
        } catch {
          r = null;
        }
      }
      if (r !== null && r.bunch === id) await this.segnaLapideTrovata(id, p.id, r);
      else restano.push(p);
    }
    return restano;
  }

  /** Reads or creates the identity of every replica found in sync, and records it. */
  async identificaCopie(
    id: string,
    pronte: readonly CopiaPronta[],
  ): Promise<{ copia: Copia; idGlobale: string }[]> {
    const trovate: { copia: Copia; idGlobale: string }[] = [];
    for (const p of pronte) {
      try {
        const idGlobale = await identitaReplica(p.luogo, id, true, this.casuali);
        if (idGlobale === null) continue;
        if (this.registro.copia(id, p.id)?.idGlobale !== idGlobale) {
          await this.registro.impostaIdentita(id, p.id, idGlobale);
        }
        const copia = this.registro.copia(id, p.id);
        if (copia !== undefined) trovate.push({ copia, idGlobale });
      } catch {
        // A replica whose identity cannot be read or written is skipped.
      }
    }
    return trovate;
  }

  /** Brings back blocks hidden in conflict copies; the replica lifecycle fills it in. */
  async riprendiConflitti(_id: string, _pronte: readonly CopiaPronta[]): Promise<void> {}

  /** Notes this device's sightings in the sister map; the replica lifecycle fills it in. */
  async annotaViste(_id: string, _pronte: readonly CopiaPronta[]): Promise<void> {}

  /** After an opening: the users' follow-up; the users glue fills it in. */
  async dopoAperturaUtenti(): Promise<void> {}

  /** Links replicas that other devices have seen; the replica lifecycle fills it in. */
  async collegaSorelleNote(): Promise<number> {
    return 0;
  }

  /** Applies waiting deposits; the deposit glue fills it in. */
  async applicaDepositi(): Promise<unknown[]> {
    return [];
  }

  /** Goes on with a deletion; the deletion flow fills it in. */
  async proseguiCancellazione(_id: string): Promise<unknown[]> {
    return [];
  }
}
