// The open Bunch: one object per Bunch that the page holds open, built on the
// place of the replica in use, with the Bunch key and the opener's identity
// in memory. It is born open (created, or opened with the password or a
// recovery code) and ends closed, every key it held wiped; it is never
// reopened. Reading and writing live in the two modules beside this one;
// users, access blocks and sharing add their rules through the seams marked
// below, which answer for a Bunch of the founder alone.

import * as lettura from "./cassaforte-lettura";
import * as scrittura from "./cassaforte-scrittura";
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
  robustezza,
  type BloccoRecupero,
  type CoppiaChiavi,
  type Identita,
  type ParametriKdf,
} from "./cifratura";
import { formati, kdfMinimo, misure } from "./costanti";
import { preparaDepositi } from "./depositi";
import { ErroreCassaforte, ErroreCifratura } from "./errori";
import {
  Orologio,
  datiAssociati,
  nomeTestata,
  nuovoIdBunch,
  validaTestata,
  type Firmatario,
  type Operazione,
  type TestataBunch,
} from "./formato";
import type { ChiaveAttributo, CorpoLogin, TestataLogin } from "./login";
import type { Luogo } from "./luogo";

/** An operation as accepted from a segment. */
export type OpSegmento = Operazione;

/** Which segments count once the Bunch has users. */
export interface PoliticaSegmenti {
  prima: Set<string> | null;
  esclusi: Map<string, Set<string>>;
}

export interface MetaSegmento {
  autore: string;
  firmato: boolean;
  chiaveFirma: string | null;
  chiaveBunch: Uint8Array;
}

export interface ChiaveEpoca {
  epoca: number;
  k: Uint8Array;
  fidata: boolean;
}

export interface OpzioniApertura {
  conUtenti?: boolean;
  accessiNoti?: unknown;
  radiceAttesa?: string;
  pretendiRadice?: boolean;
  confermaFondatore?: boolean;
}

export interface OpzioniCassaforte {
  /** Time source in milliseconds for the clock and the future-date window (tests inject one). */
  adesso?: () => number;
}

export interface DatiCreazione {
  etichetta: string;
  password: string;
  dispositivo: string;
  kdf?: ParametriKdf;
}

const testoPasswordSbagliata = "Password sbagliata.";
const testoNessunBunch = "In questo luogo non c'è un Bunch morvel.";
const massimiCandidatiRecupero = 16;

export class Cassaforte {
  testata: TestataBunch;
  luogo: Luogo;
  chiave: Uint8Array;
  dispositivo: string;
  opsPerRec = new Map<string, OpSegmento[]>();
  segmentiLetti = new Set<string>();
  segmentiScartati = new Map<string, string>();
  chiaviLogin = new Map<string, Uint8Array>();
  cacheTestate = new WeakMap<OpSegmento, TestataLogin>();
  coppie: CoppiaChiavi[] = [];
  orologio: Orologio;
  chiusa = false;
  illeggibili = new Set<string>();
  identita: Identita | null = null;
  idUtente = "fondatore";
  radice: string | null = null;
  kekRecupero: Uint8Array | null = null;
  segmentiInSospeso = new Map<string, { dati: Uint8Array; motivo: string }>();
  grezzi = new Map<string, Uint8Array>();
  definitivi = new Set<string>();
  metaSeg = new Map<string, MetaSegmento>();
  segDi = new WeakMap<OpSegmento, string>();
  autoreDi = new WeakMap<OpSegmento, string>();
  chiavi: ChiaveEpoca[];
  scelta: Uint8Array | null = null;
  conUtenti = false;
  trapelate = new Set<string>();
  accessi: unknown[] = [];
  accessiVisti = new Set<string>();
  accessiGrezzi = new Map<string, Uint8Array>();
  blocchiAltrui = new Map<string, Uint8Array>();
  politica: PoliticaSegmenti = { prima: null, esclusi: new Map() };
  cacheUtenti: unknown = null;
  chiaviPerRec = new Map<string, Uint8Array[]>();
  nascosti = 0;
  apreCache = new WeakMap<OpSegmento, boolean>();
  originiRevoche = new Map<string, string[]>();
  /** The last reading did not settle: saves are refused until a reload settles it. */
  instabile = false;

  constructor(
    testata: TestataBunch,
    luogo: Luogo,
    chiave: Uint8Array,
    dispositivo: string,
    fidata = true,
    opzioni: OpzioniCassaforte = {},
  ) {
    this.testata = testata;
    this.luogo = luogo;
    this.chiave = chiave;
    this.dispositivo = dispositivo;
    this.orologio = new Orologio(dispositivo, opzioni.adesso);
    this.chiavi = [{ epoca: 0, k: chiave, fidata }];
  }

  get id(): string {
    return this.testata.id;
  }
  get radiceFiducia(): string | null {
    return this.radice;
  }
  get apertaConRecupero(): boolean {
    return this.kekRecupero !== null;
  }
  get titolareRecupero(): string {
    return this.idUtente || "fondatore";
  }
  get aperta(): boolean {
    return !this.chiusa;
  }

  // ---- Seams for users, access blocks and sharing. For a Bunch of the
  // founder alone: users are not active, segments are unsigned, every
  // version is visible and every login may be changed.

  utentiAttivi(): boolean {
    return false;
  }
  multiutente(): boolean {
    return false;
  }
  calcolaPolitica(): PoliticaSegmenti {
    return { prima: null, esclusi: new Map() };
  }
  /** The user id of a signing key: only the founder's key is known here. */
  risolviFirmatario(chiave: string): string | undefined {
    return this.radice !== null && chiave === this.radice ? "fondatore" : undefined;
  }
  autoreAmministra(autore: string): boolean {
    return autore === "fondatore";
  }
  versioneAutorizzata(_rec: string, _op: OpSegmento): boolean {
    return true;
  }
  puoModificare(_rec: string): boolean {
    return true;
  }
  /** A private record's login key comes from this user's envelope, which needs the users' keys. */
  chiavePrivata(_op: OpSegmento): Uint8Array {
    throw new ErroreCifratura();
  }
  async caricaAccessi(): Promise<void> {}
  aggiornaChiavi(): boolean {
    return false;
  }
  /** Segments are signed once the users are active. */
  firmatario(): Firmatario | null {
    return this.identita !== null && this.utentiAttivi()
      ? { id: this.idUtente, identita: this.identita }
      : null;
  }
  /** The key new segments are written with: the current epoch's, or the Bunch key. */
  chiaveScrittura(): Uint8Array {
    return this.scelta ?? this.chiave;
  }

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

  static async apri(
    luogo: Luogo,
    password: string,
    dispositivo: string,
    opzioni: OpzioniApertura & OpzioniCassaforte = {},
  ): Promise<Cassaforte> {
    const testata = await Cassaforte.leggiTestata(luogo);
    if (testata === null) throw new ErroreCassaforte(testoNessunBunch);
    // "Password sbagliata." is where an invited user's own password will be
    // tried on the access blocks; with no invited users there is no
    // candidate, and the founder's refusal stands.
    const sbloccata = await Cassaforte.sbloccaCompleto(testata, password);
    const c = new Cassaforte(testata, luogo, sbloccata.chiave, dispositivo, true, opzioni);
    c.identita = sbloccata.identita;
    c.radice = aBase64url(sbloccata.identita.firma.pubblica);
    c.conUtenti = opzioni.conUtenti ?? false;
    return Cassaforte.completaApertura(c);
  }

  /** Reads the segments and loads the deposit keys; a failed reading closes the Bunch. */
  private static async completaApertura(c: Cassaforte): Promise<Cassaforte> {
    try {
      await c.ricarica();
    } catch (e) {
      c.chiudi();
      throw e;
    }
    try {
      await preparaDepositi(c);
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
    const candidati = (await Cassaforte.recuperiIn(luogo, testata.id))
      .filter((r) => r.blocco.numero === numero)
      .slice(0, massimiCandidatiRecupero);
    for (const { blocco } of candidati) {
      // An invited user's block opens through that user's access blocks,
      // which arrive with the users; only the founder's blocks open here.
      if (blocco.utente !== undefined) continue;
      const kek = await apriBloccoRecuperoAsincrono(blocco, codice);
      if (kek === null) continue;
      try {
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
    throw new ErroreCassaforte("Identità non disponibile: riapri il Bunch con la password.");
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
    azzera(this.chiave);
    for (const k of this.chiaviLogin.values()) azzera(k);
    for (const coppia of this.coppie) azzera(coppia.privata);
    for (const { k } of this.chiavi) azzera(k);
    for (const chiavi of this.chiaviPerRec.values()) for (const k of chiavi) azzera(k);
    azzera(this.scelta);
    this.coppie = [];
    this.chiaviLogin.clear();
    this.cacheTestate = new WeakMap();
    this.chiavi = [];
    this.scelta = null;
    this.accessi = [];
    this.blocchiAltrui.clear();
    this.grezzi.clear();
    this.opsPerRec.clear();
    this.chiaviPerRec.clear();
    this.accessiGrezzi.clear();
    this.metaSeg.clear();
    this.segmentiInSospeso.clear();
    this.cacheUtenti = null;
    this.chiusa = true;
  }

  controllaAperta(): void {
    if (this.chiusa) throw new ErroreCassaforte("Il Bunch è chiuso.");
  }

  // ---- Reading (cassaforte-lettura.ts).

  ricarica(): Promise<{ nuovi: number; scartati: number }> {
    return lettura.ricarica(this);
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
    return this.nascosti;
  }
  chiaviDecifratura(): Uint8Array[] {
    return lettura.chiaviDecifratura(this);
  }
  epocheDi(chiave: Uint8Array): number[] {
    return lettura.epocheDi(this, chiave);
  }
  ordinate(rec: string): OpSegmento[] {
    return lettura.ordinate(this, rec);
  }
  stato(rec: string): lettura.StatoRecord | null {
    return lettura.stato(this, rec);
  }
  elenco(includiEliminati = false): lettura.VoceElenco[] {
    return lettura.elenco(this, includiEliminati);
  }
  versioni(rec: string): lettura.VoceVersione[] {
    return lettura.versioni(this, rec);
  }
  storiaAttributo(rec: string, chiave: ChiaveAttributo): lettura.VoceStoria[] {
    return lettura.storiaAttributo(this, rec, chiave);
  }
  attributiCambiati(rec: string): Map<string, ChiaveAttributo[]> {
    return lettura.attributiCambiati(this, rec);
  }
  testataLogin(rec: string, opId?: string): TestataLogin | null {
    return lettura.testataLogin(this, rec, opId);
  }
  corpo(rec: string, opId?: string): CorpoLogin | null {
    return lettura.corpo(this, rec, opId);
  }
  trovaOp(rec: string, opId?: string): OpSegmento | null {
    return lettura.trovaOp(this, rec, opId);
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
    return lettura.mappa(this, nome);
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

  preparaDepositi(): Promise<void> {
    return preparaDepositi(this);
  }
}
