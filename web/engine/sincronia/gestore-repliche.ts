// A replica's whole life on this device: creating a Bunch and adding the
// places that hold one, sisters and conversions to a single file,
// dissociating, associating again and removing records, identities, the
// occasional and dead marks, and the deletion of one replica of the open
// Bunch. The seams the synchronisation calls (conflict copies, sightings,
// linking the sisters other devices saw) live in gestore-ciclo-vita.ts.

import { ErroreCassaforte } from "../base";
import { Cassaforte } from "../cassaforte";
import type { ParametriKdf } from "../cripto";
import { percorsoRisolto, rifGiaRegistrato, type Luogo } from "../luoghi";
import type { EsitoAggiunta, InfoCopia, Registro, Voce } from "../registro";
import { AperturaGestore } from "./gestore-apertura";
import type {
  ApritoreCassaforti,
  CassaforteGestita,
  DatiNuovoBunch,
  FabbricaLuoghi,
  OpzioniApertura,
  OpzioniGestore,
} from "./gestore-tipi";

export const TESTO_SENZA_BUNCH = "In questo luogo non c'è un Bunch morvel (manca morvel.json).";
const TESTO_NON_CREA = "Qui non si possono creare Bunch.";
const TESTO_NON_APERTO = "Il Bunch creato non si è aperto.";

/**
 * The opener the manager uses, which hands over the Bunch just created: it
 * is already open with its keys in memory, so the opening that registers it
 * does not derive the password a second time.
 */
class Consegna<C extends CassaforteGestita> implements ApritoreCassaforti<C> {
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

export abstract class ReplicheGestore<
  C extends CassaforteGestita = Cassaforte,
> extends AperturaGestore<C> {
  private readonly consegna: Consegna<C>;

  constructor(registro: Registro, fabbrica: FabbricaLuoghi, opzioni: OpzioniGestore<C> = {}) {
    const consegna = new Consegna<C>(
      opzioni.apritore ?? (Cassaforte as unknown as ApritoreCassaforti<C>),
    );
    super(registro, fabbrica, { ...opzioni, apritore: consegna });
    this.consegna = consegna;
  }

  /**
   * Creates a Bunch in `luogo`, registers the place as its first replica and
   * leaves the Bunch open with it in use. Answers the registry entry.
   */
  async crea(
    luogo: Luogo,
    info: InfoCopia,
    etichetta: string,
    password: string,
    opzioni: { kdf?: ParametriKdf } = {},
  ): Promise<Voce> {
    this.chiudi();
    const dati: DatiNuovoBunch = { etichetta, password, dispositivo: this.registro.dispositivo };
    if (opzioni.kdf !== undefined) dati.kdf = opzioni.kdf;
    const c = await this.consegna.crea(luogo, dati);
    try {
      const r = await this.registro.aggiungiCopia(c.testata, info);
      this.luoghi.set(r.copia.id, Promise.resolve(luogo));
      this.consegna.prepara(c);
      await this.apri(c.id, "", r.copia.id, { sottofondo: true });
      if (this.aperta !== c) throw new ErroreCassaforte(TESTO_NON_APERTO);
      this.avvisa();
      return this.registro.voce(c.id) ?? r.voce;
    } catch (e) {
      this.consegna.scarta(c);
      throw e;
    }
  }

  /**
   * Registers a place that already holds a Bunch. When the Bunch was known
   * here the place is a sister, and it is brought in line before answering;
   * `esito` says when the place was already a record (dissociated, say).
   */
  async aggiungiEsistente(
    luogo: Luogo,
    info: InfoCopia,
  ): Promise<{ voce: Voce; sorella: boolean; esito: EsitoAggiunta }> {
    const testata = await this.apritore.leggiTestata(luogo);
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
