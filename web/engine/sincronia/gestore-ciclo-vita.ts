// The replica lifecycle and deletion steps that the opening and the
// synchronisation call: taking tombstoned replicas out of a run, giving each
// replica its identity, and the seams that the replica lifecycle, the users
// and the deletion flow fill in (conflict copies, sightings in the sister
// map, linking known sisters, the users' follow-up, deposits, deletions).
// Until then each seam does nothing and answers an empty result.

import type { RecordLapide } from "../base";
import type { Cassaforte } from "../cassaforte";
import { identitaReplica, type Copia } from "../registro";
import { StatoGestore } from "./gestore-stato";
import type { CassaforteGestita } from "./gestore-tipi";
import type { CopiaPronta } from "./sincronia";

export abstract class CicloVitaGestore<
  C extends CassaforteGestita = Cassaforte,
> extends StatoGestore<C> {
  /**
   * Takes out of a synchronisation the replicas whose file holds a tombstone
   * of this Bunch. A tombstone counts only once its proof verifies with the
   * Bunch's keys: then the replica is marked and no longer written to. While
   * it cannot be checked (the Bunch is not open here) the replica is only
   * left out of this run, and the Bunch is not taken for deleted. One that
   * fails the check is reported and ignored: the replica stays in the run.
   */
  async separaLapidi(
    id: string,
    pronte: readonly CopiaPronta[],
  ): Promise<{ restano: CopiaPronta[]; sospese: CopiaPronta[]; respinte: CopiaPronta[] }> {
    const restano: CopiaPronta[] = [];
    const sospese: CopiaPronta[] = [];
    const respinte: CopiaPronta[] = [];
    for (const p of pronte) {
      let r: RecordLapide | null = null;
      if (typeof p.luogo.lapide === "function") {
        try {
          r = await p.luogo.lapide(true);
        } catch {
          r = null;
        }
      }
      if (r === null || r.bunch !== id) {
        restano.push(p);
        continue;
      }
      const giudizio = this.giudicaLapide(id, r);
      if (giudizio === "vera") {
        await this.segnaLapideTrovata(id, p.id, r);
      } else if (giudizio === "ignota") {
        sospese.push(p);
      } else {
        this.respingiLapide(id, p.id, p.luogo, r);
        respinte.push(p);
        restano.push(p);
      }
    }
    return { restano, sospese, respinte };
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
