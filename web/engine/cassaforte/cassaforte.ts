// The open Bunch: one object per Bunch that the page holds open, built on the
// place of the replica in use, with the Bunch key and the opener's identity
// in memory. It is born open (created, or opened with the password or a
// recovery code) and ends closed, every key it held wiped; it is never
// reopened. Its state, and the seams where users, access blocks and sharing
// add their rules (answering for a Bunch of the founder alone), live in
// stato-cassaforte.ts; reading, writing and deposits in the modules beside
// it, which work on that state. This class composes them.

import { ErroreCassaforte, ErroreCifratura, formati, kdfMinimo, misure } from "../base";
import {
  aBase64url,
  apriBloccoRecuperoAsincrono,
  azzera,
  azzeraIdentita,
  byteCasuali,
  cifra,
  codiceRecuperoValido,
  creaBloccoRecuperoAsincrono,
  daBase64url,
  decifra,
  decodificaUtf8,
  derivaChiaveAsincrona,
  formattaCodiceRecupero,
  identitaDa,
  jsonBlocco,
  kdfPredefinito,
  kdfRecupero,
  leggiBloccoRecupero,
  normalizzaCodiceRecupero,
  nuovoCodiceRecupero,
  ripulisciPila,
  robustezza,
  type BloccoRecupero,
  type Identita,
  type ParametriKdf,
} from "../cripto";
import {
  datiAssociati,
  nomeTestata,
  nuovoIdBunch,
  validaTestata,
  type Blocco,
  type ChiaveAttributo,
  type CorpoLogin,
  type TestataBunch,
  type TestataLogin,
} from "../formato";
import type { Luogo } from "../luoghi";
import { idUtenteDa } from "../utenti";
import {
  PRIMI_CANDIDATI_RECUPERO,
  ordinaCandidatiRecupero,
  stimaSecondi,
  ultimoSegmentoDaNomi,
  type ConfermaAltriRecuperi,
} from "./candidati-recupero";
import * as lettura from "./cassaforte-lettura";
import * as storia from "./storia-record";
import { mappa as mappaRecord } from "./mappa-record";
import * as scrittura from "./cassaforte-scrittura";
import * as chiaveDeposito from "./chiave-deposito";
import { preparaDepositi } from "./chiave-deposito";
import * as depositi from "./depositi";
import * as giro from "./giro-depositi";
import type { Esito } from "./deposito-formato";
import { type OpSegmento, type OpzioniCassaforte } from "./stato-cassaforte";
import { CassafortePrivati } from "./cassaforte-privati";
import { accogliAnticipata, leggiInAnticipo, type LetturaAnticipata } from "./lettura-anticipata";
import * as invitati from "./apertura-invitati";
import { comeScritta } from "./testi-testata";
import { blocchiRicordati, type MemoriaBunch } from "./memoria";

export interface OpzioniApertura extends invitati.OpzioniAccessi {
  conUtenti?: boolean;
  accessiNoti?: unknown;
  radiceAttesa?: string;
  pretendiRadice?: boolean;
  /** Asked with the founder's fingerprint at an invited user's first opening here. */
  confermaFondatore?: boolean | invitati.ConfermaFondatore;
  /** Asked before the recovery blocks past the first sixteen are tried. */
  confermaAltriRecuperi?: ConfermaAltriRecuperi;
}

export interface DatiCreazione {
  etichetta: string;
  password: string;
  dispositivo: string;
  kdf?: ParametriKdf;
}

const testoPasswordSbagliata = "Password sbagliata.";
const testoNessunBunch = "In questo luogo non c'è un Bunch morvel.";

function testoAltriRecuperi(restano: number): string {
  return (
    "Questa chiave di recupero non ha aperto i " +
    PRIMI_CANDIDATI_RECUPERO +
    " blocchi di recupero più probabili; ne restano altri " +
    restano +
    " da provare (alcuni potrebbero essere stati aggiunti da altri): riprova e conferma di provarli tutti."
  );
}

export class Cassaforte extends CassafortePrivati {
  // ---- Life: reading the header, creating, opening, closing.

  /** The checked header of a place, or null when it has none. */
  static async leggiTestata(luogo: Luogo): Promise<TestataBunch | null> {
    const dati = await luogo.leggi(nomeTestata);
    if (dati === null) return null;
    let grezza: unknown;
    try {
      grezza = JSON.parse(decodificaUtf8(dati));
    } catch {
      throw new ErroreCassaforte("Il file morvel.json non è leggibile.");
    }
    return validaTestata(grezza);
  }

  static async crea(
    luogo: Luogo,
    dati: DatiCreazione,
    opzioni: OpzioniCassaforte = {},
  ): Promise<Cassaforte> {
    if (!robustezza(dati.password).forte) {
      throw new ErroreCassaforte(
        "La password non è abbastanza forte: almeno 12 caratteri e robustezza ≥ 60 bit.",
      );
    }
    if ((await luogo.leggi(nomeTestata)) !== null)
      throw new ErroreCassaforte("In questo luogo c'è già un Bunch.");
    if ((await luogo.elenca("seg")).length > 0) throw new ErroreCassaforte("Il luogo non è vuoto.");

    const { ops, mem } = dati.kdf ?? kdfPredefinito;
    const id = nuovoIdBunch();
    const sale = byteCasuali(misure.sale);
    const chiave = byteCasuali(misure.chiave);
    let identita: Identita | null = null;
    let avvolta: Uint8Array;
    const kek = await derivaChiaveAsincrona(dati.password.normalize("NFC"), sale, ops, mem);
    try {
      avvolta = cifra(kek, chiave, datiAssociati.chiaveCassaforte(id));
      identita = identitaDa(kek);
    } finally {
      azzera(kek);
    }
    const adesso = opzioni.adesso ?? Date.now;
    const testata: TestataBunch = {
      formato: formati.bunch,
      id,
      etichetta: dati.etichetta.trim() || "Bunch",
      creata: new Date(adesso()).toISOString(),
      kdf: { alg: formati.algoritmoKdf, ops, mem, sale: aBase64url(sale) },
      chiave: aBase64url(avvolta),
    };
    let c: Cassaforte | null = null;
    try {
      if (!(await luogo.scriviSeNonEsiste(nomeTestata, jsonBlocco(testata)))) {
        throw new ErroreCassaforte("Un altro Bunch è stato creato qui nel frattempo.");
      }
      c = new Cassaforte(testata, luogo, chiave, dati.dispositivo, true, opzioni);
      c.identita = identita;
      c.radice = aBase64url(identita.firma.pubblica);
      await preparaDepositi(c);
      return c;
    } catch (e) {
      if (c) c.chiudi();
      else {
        azzera(chiave);
        azzeraIdentita(identita);
      }
      throw e;
    }
  }

  /** The Bunch key and the opener's identity, trying the password's NFC form first. */
  static async sbloccaCompleto(
    testata: TestataBunch,
    password: string,
  ): Promise<{ chiave: Uint8Array; identita: Identita }> {
    if (testata.kdf.ops < kdfMinimo.ops || testata.kdf.mem < kdfMinimo.mem) {
      throw new ErroreCassaforte("Parametri della testata non accettabili.");
    }
    const nfc = password.normalize("NFC");
    if (nfc !== password) {
      try {
        return await Cassaforte.sbloccaCompleto(testata, nfc);
      } catch (e) {
        if (!(e instanceof ErroreCassaforte)) throw e;
      }
    }
    const kek = await derivaChiaveAsincrona(
      password,
      daBase64url(testata.kdf.sale),
      testata.kdf.ops,
      testata.kdf.mem,
    );
    try {
      return Cassaforte.sbloccaDaKek(testata, kek);
    } finally {
      azzera(kek);
    }
  }

  static sbloccaDaKek(
    testata: TestataBunch,
    kek: Uint8Array,
  ): { chiave: Uint8Array; identita: Identita } {
    let chiave: Uint8Array;
    try {
      chiave = decifra(
        kek,
        daBase64url(testata.chiave),
        datiAssociati.chiaveCassaforte(testata.id),
      );
    } catch (e) {
      if (e instanceof ErroreCifratura) throw new ErroreCassaforte(testoPasswordSbagliata);
      throw e;
    }
    return { chiave, identita: identitaDa(kek) };
  }

  /** The Bunch key alone; the identity is wiped at once. */
  static async sblocca(testata: TestataBunch, password: string): Promise<Uint8Array> {
    const { chiave, identita } = await Cassaforte.sbloccaCompleto(testata, password);
    azzeraIdentita(identita);
    return chiave;
  }

  /** The key-encryption key of a password that unwraps the header's key. */
  static async kekDa(testata: TestataBunch, password: string): Promise<Uint8Array> {
    const candidate = [...new Set([password.normalize("NFC"), password])];
    for (const candidata of candidate) {
      const kek = await derivaChiaveAsincrona(
        candidata,
        daBase64url(testata.kdf.sale),
        testata.kdf.ops,
        testata.kdf.mem,
      );
      try {
        azzera(
          decifra(kek, daBase64url(testata.chiave), datiAssociati.chiaveCassaforte(testata.id)),
        );
        return kek;
      } catch (e) {
        azzera(kek);
        if (!(e instanceof ErroreCifratura)) throw e;
      }
    }
    throw new ErroreCassaforte(testoPasswordSbagliata);
  }

  /**
   * An invited user's Bunch key, identity, user id and trust root from the
   * user's own password, without opening the Bunch; null when the password
   * opens none of the place's access blocks. The caller wipes the keys.
   */
  static sbloccaUtente(
    luogo: Luogo,
    testata: TestataBunch,
    password: string,
    noti: ReadonlySet<string> = new Set(),
  ): Promise<invitati.Candidato | null> {
    return invitati.sbloccaUtente(luogo, testata, password, noti);
  }

  static async apri(
    luogo: Luogo,
    password: string,
    dispositivo: string,
    opzioni: OpzioniApertura & OpzioniCassaforte = {},
  ): Promise<Cassaforte> {
    const testata = await Cassaforte.leggiTestata(luogo);
    if (testata === null) throw new ErroreCassaforte(testoNessunBunch);
    let sbloccata: { chiave: Uint8Array; identita: Identita };
    // The derivation starts first; what needs no key is read while it runs.
    const sblocco = Cassaforte.sbloccaCompleto(testata, password);
    const anticipata = leggiInAnticipo(luogo);
    try {
      sbloccata = await sblocco;
    } catch (e) {
      // Not the Bunch password: perhaps an invited user's own, which opens an access block.
      if (!(e instanceof ErroreCassaforte) || e.message !== testoPasswordSbagliata) throw e;
      // The manager passes the names; a record of name -> block serves too.
      const dati = opzioni.accessiNoti ?? {};
      const noti = new Set(Array.isArray(dati) ? dati.map(String) : Object.keys(dati));
      const candidati = await invitati.sbloccaCandidati(luogo, testata, password, noti, opzioni);
      if (candidati.length === 0) throw e;
      return Cassaforte.apriCandidati(testata, luogo, candidati, dispositivo, opzioni);
    }
    const c = new Cassaforte(testata, luogo, sbloccata.chiave, dispositivo, true, opzioni);
    c.identita = sbloccata.identita;
    c.radice = aBase64url(sbloccata.identita.firma.pubblica);
    c.conUtenti = opzioni.conUtenti ?? false;
    const letta = await anticipata;
    accogliAnticipata(c, letta);
    return Cassaforte.completaApertura(c, letta.depositi);
  }

  /** Opens as the invited user of the candidates (an access block gave their keys). */
  private static async apriCandidati(
    testata: TestataBunch,
    luogo: Luogo,
    candidati: invitati.Candidato[],
    dispositivo: string,
    opzioni: OpzioniApertura & OpzioniCassaforte,
    kekRecupero?: Uint8Array,
  ): Promise<Cassaforte> {
    const c = await invitati.apriComeInvitato(
      candidati,
      async (k) => {
        const c = new Cassaforte(testata, luogo, k.chiave, dispositivo, false, opzioni);
        c.identita = k.identita;
        c.idUtente = k.idUtente;
        c.radice = k.radice;
        c.conUtenti = true;
        try {
          await c.ricarica();
        } catch (errore) {
          c.identita = null; // the caller wipes the shared identity
          c.chiudi();
          throw errore;
        }
        return c;
      },
      opzioni,
    );
    if (kekRecupero) c.kekRecupero = kekRecupero.slice();
    try {
      await preparaDepositi(c);
    } catch {
      // deposits wait for the next opening
    }
    return c;
  }

  /** Reads the segments and loads the deposit keys; a failed reading closes the Bunch. */
  private static async completaApertura(
    c: Cassaforte,
    chiaviLette?: LetturaAnticipata["depositi"],
  ): Promise<Cassaforte> {
    try {
      await c.ricarica();
    } catch (e) {
      c.chiudi();
      throw e;
    }
    try {
      await preparaDepositi(c, chiaviLette);
    } catch {
      // deposits wait for the next opening; the Bunch itself opened
    }
    return c;
  }

  static async apriConRecupero(
    luogo: Luogo,
    codice: string,
    dispositivo: string,
    opzioni: OpzioniApertura & OpzioniCassaforte = {},
  ): Promise<Cassaforte> {
    if (!codiceRecuperoValido(codice)) {
      throw new ErroreCassaforte(
        "Codice di recupero scritto male: controlla le lettere (il gruppo finale fa da controllo).",
      );
    }
    const testata = await Cassaforte.leggiTestata(luogo);
    if (testata === null) throw new ErroreCassaforte(testoNessunBunch);
    const numero = normalizzaCodiceRecupero(codice).slice(-4);
    const adesso = (opzioni.adesso ?? Date.now)();
    let nomiSegmenti: string[];
    try {
      nomiSegmenti = await luogo.elenca("seg");
    } catch {
      nomiSegmenti = [];
    }
    const candidati = ordinaCandidatiRecupero(
      (await Cassaforte.recuperiIn(luogo, testata.id)).filter((r) => r.blocco.numero === numero),
      adesso,
      ultimoSegmentoDaNomi(nomiSegmenti, adesso),
    );
    let codiceGiusto = false;
    let provati = 0;
    let derivati = 0;
    let tempoDerivazioni = 0;
    for (const { blocco } of candidati) {
      if (provati === PRIMI_CANDIDATI_RECUPERO) {
        // Planted blocks may fill the first places: the user chooses
        // whether to wait for the rest, and is never told the code is wrong.
        const restano = candidati.length - provati;
        const domanda = {
          restano,
          secondiStimati: stimaSecondi(tempoDerivazioni / Math.max(1, derivati), restano),
        };
        const conferma = opzioni.confermaAltriRecuperi;
        if (conferma === undefined || !(await conferma(domanda))) {
          throw new ErroreCassaforte(testoAltriRecuperi(restano));
        }
      }
      provati++;
      const inizio = Date.now();
      const kek = await apriBloccoRecuperoAsincrono(blocco, codice);
      tempoDerivazioni += Date.now() - inizio;
      derivati++;
      if (kek === null) continue;
      try {
        if (blocco.utente !== undefined) {
          // An invited user's recovery gives back that user's identity,
          // which opens the user's access blocks.
          const identita = identitaDa(kek);
          if (idUtenteDa(aBase64url(identita.firma.pubblica)) !== blocco.utente) {
            // The block names someone the code's key is not: not this user's code.
            azzeraIdentita(identita);
            continue;
          }
          const propri = (await invitati.blocchiAccessoInvitati(luogo, testata)).filter(
            (b) => b.blocco.id === blocco.utente,
          );
          const candidati = invitati.candidatiDi(propri, identita);
          if (candidati.length === 0) {
            // The code is hers; what is missing is the block that hands her the keys.
            codiceGiusto = true;
            azzeraIdentita(identita);
            continue;
          }
          return await Cassaforte.apriCandidati(
            testata,
            luogo,
            candidati,
            dispositivo,
            opzioni,
            kek,
          );
        }
        let sbloccata: { chiave: Uint8Array; identita: Identita };
        try {
          sbloccata = Cassaforte.sbloccaDaKek(testata, kek);
        } catch (e) {
          if (e instanceof ErroreCassaforte && e.message === testoPasswordSbagliata) continue;
          throw e;
        }
        const c = new Cassaforte(testata, luogo, sbloccata.chiave, dispositivo, true, opzioni);
        c.identita = sbloccata.identita;
        c.radice = aBase64url(sbloccata.identita.firma.pubblica);
        c.conUtenti = opzioni.conUtenti ?? false;
        c.kekRecupero = kek.slice();
        return await Cassaforte.completaApertura(c);
      } finally {
        azzera(kek);
      }
    }
    if (codiceGiusto) {
      throw new ErroreCassaforte(
        "La chiave di recupero è giusta, ma in questa replica non c'è il tuo blocco d'accesso (non è ancora arrivato, o chi amministra ti ha tolto). Sincronizza e riprova.",
      );
    }
    throw new ErroreCassaforte(
      "Questa chiave di recupero non apre questo Bunch (forse è di un altro Bunch, o è stata sostituita da una più nuova, o la password è stata cambiata dopo averla stampata).",
    );
  }

  /** The usable recovery blocks of the place, newest first. */
  static async recuperiIn(
    luogo: Luogo,
    idBunch: string,
  ): Promise<{ nome: string; blocco: BloccoRecupero }[]> {
    let nomi: string[];
    try {
      nomi = await luogo.elenca("rec");
    } catch {
      nomi = [];
    }
    const trovati: { nome: string; blocco: BloccoRecupero }[] = [];
    for (const nome of nomi) {
      let dati: Uint8Array | null;
      try {
        dati = await luogo.leggi("rec/" + nome);
      } catch {
        dati = null;
      }
      if (dati === null) continue;
      const blocco = leggiBloccoRecupero(nome, dati, idBunch);
      if (blocco) trovati.push({ nome: "rec/" + nome, blocco });
    }
    return trovati.sort((a, b) =>
      a.blocco.creata < b.blocco.creata ? 1 : a.blocco.creata > b.blocco.creata ? -1 : 0,
    );
  }

  async mieiRecuperi(): Promise<{ nome: string; blocco: BloccoRecupero }[]> {
    this.controllaAperta();
    return (await Cassaforte.recuperiIn(this.luogo, this.id)).filter(
      (r) => (r.blocco.utente ?? "fondatore") === this.idUtente,
    );
  }

  async chiaviFondatore(password?: string): Promise<{ chiave: Uint8Array; identita: Identita }> {
    this.controllaAperta();
    if (password) return Cassaforte.sbloccaCompleto(this.testata, password);
    if (this.kekRecupero && this.idUtente === "fondatore")
      return Cassaforte.sbloccaDaKek(this.testata, this.kekRecupero);
    throw new ErroreCassaforte("Serve la password.");
  }

  async kekDiChiHaAperto(password?: string): Promise<Uint8Array> {
    this.controllaAperta();
    if (!password) {
      if (this.kekRecupero) return this.kekRecupero.slice();
      throw new ErroreCassaforte("Serve la password.");
    }
    if (this.idUtente === "fondatore") return Cassaforte.kekDa(this.testata, password);
    return this.kekInvitato(password);
  }

  async creaRecupero(
    password?: string,
    parametri: ParametriKdf = kdfRecupero,
    codice?: string,
  ): Promise<{ codice: string; segmento: { nome: string; dati: Uint8Array }; vecchi: string[] }> {
    const kek = await this.kekDiChiHaAperto(password);
    try {
      const vecchi = (await this.mieiRecuperi()).map((r) => r.nome);
      const scelto = codice !== undefined ? formattaCodiceRecupero(codice) : nuovoCodiceRecupero();
      const utente = this.idUtente === "fondatore" ? undefined : this.idUtente;
      const { nome, dati } = await creaBloccoRecuperoAsincrono(
        this.id,
        kek,
        scelto,
        parametri,
        utente,
      );
      await this.luogo.scriviSeNonEsiste(nome, dati);
      return { codice: scelto, segmento: { nome, dati }, vecchi };
    } finally {
      azzera(kek);
    }
  }

  cambiaLuogo(luogo: Luogo): void {
    this.luogo = luogo;
  }

  /** Wipes every key the Bunch holds. Harmless when called again. */
  chiudi(): void {
    azzeraIdentita(this.identita);
    this.identita = null;
    azzera(this.kekRecupero);
    this.kekRecupero = null;
    if (this.chiusa) return;
    this.chiudiAccessi();
    azzera(this.chiave);
    for (const k of this.chiaviLogin.values()) azzera(k);
    for (const coppia of this.coppie) azzera(coppia.privata);
    for (const { k } of this.chiavi) azzera(k);
    for (const chiavi of this.chiaviPerRec.values()) for (const k of chiavi) azzera(k);
    azzera(this.scelta);
    this.coppie = [];
    this.chiaviLogin.clear();
    this.cacheTestate.clear();
    this.chiavi = [];
    this.scelta = null;
    this.accessi = [];
    this.blocchiAltrui.clear();
    this.grezzi.clear();
    this.opsPerRec.clear();
    this.autoreDi.clear();
    this.segDi.clear();
    this.chiaviPerRec.clear();
    this.accessiGrezzi.clear();
    this.metaSeg.clear();
    this.segmentiInSospeso.clear();
    this.cacheUtenti = null;
    // the kept list holds decrypted headers: nothing of it outlives the lock
    this.invalidaElenco();
    this.illeggibili.clear();
    this.chiusa = true;
    ripulisciPila();
  }

  // ---- Reading (cassaforte-lettura.ts).

  ricarica(): Promise<lettura.EsitoRicarica> {
    return lettura.ricarica(this);
  }
  /**
   * Reads the place as `ricarica` does, with the blocks this device
   * remembers (`memoriaDaTenere`) taken in where the place lacks them;
   * answers those, which the place should be given back.
   */
  async ripristina(memoria: MemoriaBunch): Promise<Blocco[]> {
    return (await lettura.ricarica(this, blocchiRicordati(memoria))).mancanti;
  }
  elabora(): void {
    lettura.elabora(this);
  }
  accogliSegmento(nome: string, dati: Uint8Array): string | null {
    return lettura.accogliSegmento(this, nome, dati);
  }
  azzeraStato(): void {
    lettura.azzeraStato(this);
  }
  get scartati(): ReadonlyMap<string, string> {
    return this.segmentiScartati;
  }
  get inSospeso(): ReadonlyMap<string, string> {
    return new Map([...this.segmentiInSospeso].map(([n, s]) => [n, s.motivo]));
  }
  get numeroSegmenti(): number {
    return this.segmentiLetti.size;
  }
  get loginNascosti(): number {
    // the count comes with the list, which is kept until the Bunch changes
    if (!this.chiusa) lettura.elenco(this);
    return this.nascosti;
  }
  /**
   * The Bunch keys this device trusts (its own and those of trusted epochs),
   * which alone may prove a tombstone. Owned by the Bunch: never wipe them.
   */
  chiaviFidate(): Uint8Array[] {
    this.controllaAperta();
    return this.chiavi.filter((k) => k.fidata).map((k) => k.k);
  }

  chiaviDecifratura(): Uint8Array[] {
    return lettura.chiaviDecifratura(this);
  }
  epocheDi(chiave: Uint8Array): number[] {
    return lettura.epocheDi(this, chiave);
  }
  ordinate(rec: string): OpSegmento[] {
    this.controllaAperta();
    return lettura.ordinate(this, rec).map((op) => comeScritta(this, op));
  }
  stato(rec: string): lettura.StatoRecord | null {
    this.controllaAperta();
    return lettura.stato(this, rec);
  }
  elenco(includiEliminati = false): lettura.VoceElenco[] {
    return lettura.elenco(this, includiEliminati);
  }
  versioni(rec: string): storia.VoceVersione[] {
    return storia.versioni(this, rec);
  }
  storiaAttributo(rec: string, chiave: ChiaveAttributo): storia.VoceStoria[] {
    return storia.storiaAttributo(this, rec, chiave);
  }
  attributiCambiati(rec: string): Map<string, ChiaveAttributo[]> {
    return storia.attributiCambiati(this, rec);
  }
  testataLogin(rec: string, opId?: string): TestataLogin | null {
    return lettura.testataLogin(this, rec, opId);
  }
  corpo(rec: string, opId?: string): CorpoLogin | null {
    return lettura.corpo(this, rec, opId);
  }
  trovaOp(rec: string, opId?: string): OpSegmento | null {
    const op = lettura.trovaOp(this, rec, opId);
    return op === null ? null : comeScritta(this, op);
  }
  chiaveDi(op: OpSegmento): Uint8Array {
    return lettura.chiaveDi(this, op);
  }
  trovaCodice(codice: string): string | null {
    return lettura.trovaCodice(this, codice);
  }
  codici(): Set<string> {
    return lettura.codici(this);
  }
  mappa(nome: string): Map<string, Record<string, unknown>> {
    return mappaRecord(this, nome);
  }

  // ---- Writing (cassaforte-scrittura.ts).

  salva(
    rec: string | null,
    testata: TestataLogin,
    corpo: CorpoLogin,
    unisce?: string[],
  ): Promise<{ rec: string; segmento: scrittura.Segmento }> {
    return scrittura.salva(this, rec, testata, corpo, unisce);
  }
  salvaMolti(
    voci: readonly scrittura.VoceDaSalvare[],
  ): Promise<{ rec: string; segmento: scrittura.Segmento }[]> {
    return scrittura.salvaMolti(this, voci);
  }
  preparaOp(
    rec: string | null,
    testata: unknown,
    corpo: unknown,
    unisce?: readonly string[],
    opzioni?: scrittura.OpzioniOp,
  ): OpSegmento {
    return scrittura.preparaOp(this, rec, testata, corpo, unisce, opzioni);
  }
  scriviOperazioni(ops: OpSegmento[]): Promise<scrittura.Segmento> {
    return scrittura.scriviOperazioni(this, ops);
  }
  preparaMolti(voci: readonly scrittura.VoceDaSalvare[]): OpSegmento[] {
    return scrittura.preparaMolti(this, voci);
  }
  scriviSenzaAccogliere(ops: OpSegmento[]): Promise<scrittura.Segmento> {
    return scrittura.scriviSenzaAccogliere(this, ops);
  }
  segmentoNonScritto(
    ops: OpSegmento[],
    posa?: (nome: string, impronta: string, lunghezza: number) => Uint8Array,
  ): scrittura.Segmento {
    return scrittura.segmentoNonScritto(this, ops, posa);
  }
  elimina(rec: string): Promise<scrittura.Segmento> {
    return scrittura.elimina(this, rec);
  }
  opElimina(rec: string): OpSegmento {
    return scrittura.opElimina(this, rec);
  }
  opMappa(nome: string, cambi: Record<string, Record<string, unknown>>): OpSegmento {
    return scrittura.opMappa(this, nome, cambi);
  }
  scriviMappa(
    nome: string,
    cambi: Record<string, Record<string, unknown>>,
  ): Promise<scrittura.Segmento> {
    return scrittura.scriviMappa(this, nome, cambi);
  }

  // ---- Deposits (chiave-deposito.ts, depositi.ts, giro-depositi.ts).

  preparaDepositi(): Promise<void> {
    return preparaDepositi(this);
  }
  /** Checks the place's deposit key against the remembered one; writes the Bunch's back if needed. */
  verificaChiaveDeposito(
    ricordata?: chiaveDeposito.ChiaveDepositoRicordata | null,
  ): Promise<chiaveDeposito.VerificaChiave> {
    return chiaveDeposito.verificaChiaveDeposito(this, ricordata);
  }
  depositiInAttesa(): Promise<string[]> {
    return depositi.depositiInAttesa(this);
  }
  depositiApplicati(): Esito[] {
    return depositi.depositiApplicati(this);
  }
  applicaDepositi(limiti?: giro.LimitiGiro): Promise<giro.RisultatoDepositi | null> {
    return giro.applicaDepositi(this, limiti);
  }
  attesaDepositi(limiti?: giro.LimitiGiro): Promise<giro.AttesaDepositi> {
    return giro.attesaDepositi(this, limiti);
  }
  async depositiDaConfermare(): Promise<giro.DepositoDaConfermare[]> {
    return (await giro.attesaDepositi(this)).daConfermare;
  }
  confermaDeposito(nome: string): Promise<{ esito: Esito; segmenti: scrittura.Segmento[] }> {
    return giro.confermaDeposito(this, nome);
  }
  rifiutaDeposito(nome: string): Promise<{ esito: Esito; segmenti: scrittura.Segmento[] }> {
    return giro.rifiutaDeposito(this, nome);
  }
  importaVoci(
    voci: readonly unknown[],
    etichetta: string,
  ): Promise<{ esito: Esito; segmento?: scrittura.Segmento }> {
    return depositi.importaVoci(this, voci, etichetta);
  }
  /** Whether this opener may apply, confirm and refuse deposits. */
  puoAccogliereDepositi(): boolean {
    return chiaveDeposito.puoAccogliereDepositi(this);
  }
}
