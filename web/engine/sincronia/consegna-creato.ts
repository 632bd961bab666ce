// The hand-over of a Bunch just created to the opening that registers it.

import { ErroreCassaforte } from "../base";
import type { Luogo } from "../luoghi";
import type {
  ApritoreCassaforti,
  CassaforteGestita,
  DatiNuovoBunch,
  OpzioniApertura,
} from "./gestore-tipi";
import { TESTO_NON_CREA } from "./testi-repliche";

/**
 * The opener the manager uses, which hands over the Bunch just created: it
 * is already open with its keys in memory, so the opening that registers it
 * does not derive the password a second time.
 */
export class Consegna<C extends CassaforteGestita> implements ApritoreCassaforti<C> {
  private consegna: C | null = null;

  constructor(private readonly base: ApritoreCassaforti<C>) {}

  prepara(c: C): void {
    if (this.consegna !== c) this.consegna?.chiudi();
    this.consegna = c;
  }

  /** Takes back a Bunch that was never handed over, wiping its keys. */
  scarta(c: C): void {
    if (this.consegna === c) this.consegna = null;
    c.chiudi();
  }

  leggiTestata(luogo: Luogo) {
    return this.base.leggiTestata(luogo);
  }

  crea(luogo: Luogo, dati: DatiNuovoBunch): Promise<C> {
    if (this.base.crea === undefined) return Promise.reject(new ErroreCassaforte(TESTO_NON_CREA));
    return this.base.crea(luogo, dati);
  }

  apri(luogo: Luogo, password: string, dispositivo: string, opzioni: OpzioniApertura) {
    const c = this.consegna;
    if (c !== null && c.luogo === luogo) {
      this.consegna = null;
      return Promise.resolve(c);
    }
    return this.base.apri(luogo, password, dispositivo, opzioni);
  }

  apriConRecupero(luogo: Luogo, codice: string, dispositivo: string, opzioni: OpzioniApertura) {
    return this.base.apriConRecupero(luogo, codice, dispositivo, opzioni);
  }
}
