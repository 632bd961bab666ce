// The manager the interface runs on: the engine's manager, with the two
// ways a Bunch first reaches this device — creating it in a chosen place,
// and adding a place that already holds one.
//
// A Bunch just created is already open with its keys in memory. It is
// handed to the manager's own opening through the opener seam, so the
// registry, the replica in use and every follow-up are set exactly as for
// any opening, and the password is not derived a second time.

import { ErroreCassaforte } from "../../engine/base";
import { Cassaforte } from "../../engine/cassaforte";
import { percorsoRisolto, rifGiaRegistrato, type Luogo } from "../../engine/luoghi";
import type { InfoCopia, Registro, Voce } from "../../engine/registro";
import {
  Gestore,
  type ApritoreCassaforti,
  type FabbricaLuoghi,
  type OpzioniApertura,
} from "../../engine/sincronia";

export const TESTO_SENZA_BUNCH = "In questo luogo non c'è un Bunch morvel (manca morvel.json).";

/** Opens Bunches through the open-Bunch class, except the one just created, which it hands over. */
class Apritore implements ApritoreCassaforti<Cassaforte> {
  private consegna: Cassaforte | null = null;

  prepara(c: Cassaforte): void {
    this.consegna?.chiudi();
    this.consegna = c;
  }

  /** Takes back a Bunch that was never handed over, wiping its keys. */
  scarta(c: Cassaforte): void {
    if (this.consegna === c) this.consegna = null;
    c.chiudi();
  }

  leggiTestata(luogo: Luogo) {
    return Cassaforte.leggiTestata(luogo);
  }

  apri(luogo: Luogo, password: string, dispositivo: string, opzioni: OpzioniApertura) {
    const c = this.consegna;
    if (c !== null && c.luogo === luogo) {
      this.consegna = null;
      return Promise.resolve(c);
    }
    return Cassaforte.apri(luogo, password, dispositivo, opzioni);
  }

  apriConRecupero(luogo: Luogo, codice: string, dispositivo: string, opzioni: OpzioniApertura) {
    return Cassaforte.apriConRecupero(luogo, codice, dispositivo, opzioni);
  }
}

export class GestoreInterfaccia extends Gestore<Cassaforte> {
  private readonly apritoreProprio: Apritore;

  constructor(registro: Registro, fabbrica: FabbricaLuoghi) {
    const apritore = new Apritore();
    super(registro, fabbrica, { apritore });
    this.apritoreProprio = apritore;
  }

  /**
   * Creates a Bunch in `luogo`, registers the place as its first replica and
   * leaves the Bunch open with it in use. Answers the registry entry.
   */
  async crea(luogo: Luogo, info: InfoCopia, etichetta: string, password: string): Promise<Voce> {
    this.chiudi();
    const c = await Cassaforte.crea(luogo, {
      etichetta,
      password,
      dispositivo: this.registro.dispositivo,
    });
    try {
      const r = await this.registro.aggiungiCopia(c.testata, info);
      this.luoghi.set(r.copia.id, Promise.resolve(luogo));
      this.apritoreProprio.prepara(c);
      await this.apri(c.id, "", r.copia.id, { sottofondo: true });
      if (this.aperta !== c) throw new ErroreCassaforte("Il Bunch creato non si è aperto.");
      return this.registro.voce(c.id) ?? r.voce;
    } catch (e) {
      this.apritoreProprio.scarta(c);
      throw e;
    }
  }

  /**
   * Registers a place that already holds a Bunch. When the Bunch was known
   * here the place is a sister, and it is brought in line before answering.
   */
  async aggiungiEsistente(
    luogo: Luogo,
    info: InfoCopia,
  ): Promise<{ voce: Voce; sorella: boolean; esito: string }> {
    const testata = await Cassaforte.leggiTestata(luogo);
    if (testata === null) throw new ErroreCassaforte(TESTO_SENZA_BUNCH);
    const nota = this.registro.voce(testata.id);
    const sorella = nota !== undefined;
    // The same file reached through another path is the replica already known.
    const stesso = await rifGiaRegistrato(nota?.copie ?? [], info, percorsoRisolto);
    const r = await this.registro.aggiungiCopia(
      testata,
      stesso === null ? info : { ...info, rif: stesso },
    );
    this.luoghi.set(r.copia.id, Promise.resolve(luogo));
    if (sorella) await this.riallinea(testata.id, testata);
    this.avvisa();
    return { voce: this.registro.voce(testata.id) ?? r.voce, sorella, esito: r.esito };
  }
}
