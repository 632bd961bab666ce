// The open Bunch's side of users and access blocks: the resolution of the
// user map gathered from the accepted versions, the intake's policy and
// signers, the access blocks read from the place, which keys are trusted
// for which epoch, and the key new segments are written with. Everything
// here answers from what the Bunch has read; nothing writes.

import { ErroreCassaforte } from "../base";
import { aBase64url, azzera, daBase64url, decifra, decodificaUtf8, stessiByte } from "../cripto";
import { datiAssociati, type Blocco, type Firmatario } from "../formato";
import {
  ID_FONDATORE,
  aggiungiVoci,
  amministratori as elencoAmministratori,
  apriBloccoAccesso,
  bloccoAccessoFirmato,
  bloccoFidato,
  epocaAttuale,
  improntaChiave,
  improntaChiaveBreve,
  leggiBloccoAccesso,
  multiutente as eMultiutente,
  permessiDi,
  risolviFirmatario as firmatarioDi,
  risolviUtenti,
  segmentiUsciti,
  utentiAttivi as attivi,
  type AccessoAperto,
  type BloccoAccesso,
  type Origine,
  type Permessi,
  type Pool,
  type StatoUtenti,
  type UtenteRisolto,
} from "../utenti";
import { chiaviDecifratura, epocheDi } from "./cassaforte-lettura";
import { firmaFiducia, ricominciaFiducia } from "./fiducia";
import { inMemoria, riassuntoSegmenti, type MemoriaBunch } from "./memoria";
import { StatoCassaforte, type OpSegmento, type PoliticaSegmenti } from "./stato-cassaforte";

export const testoSenzaChiaveAttuale =
  "Non hai la chiave attuale del Bunch: chi amministra ti ha tolto, o il tuo blocco d'accesso non è ancora arrivato in questa replica (sincronizza e riapri).";

export const testoFuori = "Non fai più parte di questo Bunch: non puoi più scriverci.";

/** One own access block, opened: its keys stay until the Bunch closes. */
export interface AccessoMio {
  nome: string;
  blocco: BloccoAccesso;
  aperto: AccessoAperto;
}

interface CacheUtenti {
  stato: StatoUtenti;
  pool: Pool;
}

const statoVuoto = (): StatoUtenti => ({
  utenti: [],
  esclusi: new Map(),
  epoca: 0,
  revoche: [],
  uscite: [],
});

export class StatoCassaforteUtenti extends StatoCassaforte {
  /** Every usable access block read, whoever it is for. */
  blocchiLetti = new Map<string, BloccoAccesso>();
  mieiAccessi: AccessoMio[] = [];
  /** The epoch of `scelta`, the key this device drew for the last epoch it made. */
  epocaScelta: number | undefined;
  /** Signs a segment before users count (the founder entry's own segment). */
  firmaForzata = false;
  private calcoloInCorso = false;

  // ---- The resolution.

  /** The resolved users, cached until the user map, the keys or the read state change. */
  statoUtenti(): StatoUtenti {
    this.controllaAperta();
    return this.cacheCompleta().stato;
  }

  private cacheCompleta(): CacheUtenti {
    const c = this.cacheUtenti as CacheUtenti | null;
    if (c) return c;
    // Decrypting the map's versions asks the seams again; they see no users meanwhile.
    if (this.calcoloInCorso) return { stato: statoVuoto(), pool: new Map() };
    this.calcoloInCorso = true;
    try {
      const pool: Pool = new Map();
      for (const op of this.opsPerRec.get("~utenti") ?? []) {
        if (op.tipo !== "scrivi") continue;
        const seg = this.segDi.get(op);
        const meta = seg === undefined ? undefined : this.metaSeg.get(seg);
        if (seg === undefined || !meta) continue;
        const testata = this.testataMappa(op);
        if (testata === undefined) continue;
        const voci = (testata as { voci?: unknown }).voci ?? {};
        aggiungiVoci(pool, voci, {
          segmento: seg,
          ...(meta.chiaveFirma !== null ? { chiave: meta.chiaveFirma } : {}),
          epoche: epocheDi(this, meta.chiaveBunch),
        });
      }
      const stato = risolviUtenti(this.id, pool.values(), this.radice ?? undefined);
      const nuova: CacheUtenti = { stato, pool };
      this.cacheUtenti = nuova;
      return nuova;
    } finally {
      this.calcoloInCorso = false;
    }
  }

  private testataMappa(op: OpSegmento): unknown {
    for (const k of chiaviDecifratura(this)) {
      let chiaveLogin: Uint8Array;
      try {
        chiaveLogin = decifra(
          k,
          daBase64url(op.chiave),
          datiAssociati.chiaveLogin(this.id, op.rec),
        );
      } catch {
        continue;
      }
      try {
        const chiaro = decifra(
          chiaveLogin,
          daBase64url(op.testata ?? ""),
          datiAssociati.testataLogin(op.rec, op.id),
        );
        return JSON.parse(decodificaUtf8(chiaro)) as unknown;
      } catch {
        return undefined;
      } finally {
        azzera(chiaveLogin);
      }
    }
    return undefined;
  }

  private utente(id: string): UtenteRisolto | undefined {
    return this.statoUtenti().utenti.find((u) => u.id === id);
  }

  // ---- The seams.

  override utentiAttivi(): boolean {
    return attivi(this.statoUtenti());
  }
  override multiutente(): boolean {
    return eMultiutente(this.statoUtenti());
  }
  get sigillaNuovi(): boolean {
    return this.identita !== null && this.multiutente();
  }
  override calcolaPolitica(): PoliticaSegmenti {
    const s = this.statoUtenti();
    return { prima: s.prima ?? null, esclusi: s.esclusi, usciti: segmentiUsciti(s) };
  }
  override risolviFirmatario(chiave: string): string | undefined {
    return firmatarioDi(this.statoUtenti(), this.radice ?? undefined, chiave)?.id;
  }
  override autoreAmministra(autore: string): boolean {
    if (autore === ID_FONDATORE) return true;
    return this.utente(autore)?.permessi.amministra === true;
  }
  override amministraOra(autore: string): boolean {
    return permessiDi(this.statoUtenti(), autore).amministra;
  }
  /** In a shared Bunch, what belongs to everyone is changed by the founder and administrators only. */
  override versioneAutorizzata(_rec: string, op: OpSegmento): boolean {
    if (!this.multiutente()) return true;
    return this.autoreAmministra(this.autoreDi.get(op) ?? "");
  }
  override puoModificare(_rec: string): boolean {
    if (this.fuori) return false;
    return !this.multiutente() || this.mieiPermessi().amministra;
  }

  /** Revoked and departed users. */
  partiti(): Set<string> {
    return new Set(
      this.statoUtenti()
        .utenti.filter((u) => u.revocato || u.uscito)
        .map((u) => u.id),
    );
  }

  /** New versions of the caller's private logins without the given users; none without sharing. */
  opsRotazionePrivati(_esclusi: ReadonlySet<string>): OpSegmento[] {
    return [];
  }

  mieiPermessi(): Permessi {
    return permessiDi(this.statoUtenti(), this.idUtente);
  }
  utenti(): UtenteRisolto[] {
    return this.statoUtenti().utenti.map((u) => ({ ...u, permessi: { ...u.permessi } }));
  }
  /** The resolved user behind a signing key, revoked and departed ones included. */
  utenteDaChiave(chiave: string): UtenteRisolto | undefined {
    const u = firmatarioDi(this.statoUtenti(), this.radice ?? undefined, chiave);
    return u && { ...u, permessi: { ...u.permessi } };
  }
  /** The signing keys of those who administer, the trust root first: the device registry keeps them. */
  amministratori(): string[] {
    return elencoAmministratori(this.statoUtenti(), this.radice ?? undefined);
  }
  get improntaFondatore(): string {
    return this.radice === null ? "" : improntaChiave(this.radice);
  }
  get io(): { id: string; nome: string; fondatore: boolean; permessi: Permessi; impronta: string } {
    return {
      id: this.idUtente,
      nome: this.utente(this.idUtente)?.nome ?? "",
      fondatore: this.idUtente === ID_FONDATORE,
      permessi: this.mieiPermessi(),
      impronta: this.identita ? improntaChiave(aBase64url(this.identita.firma.pubblica)) : "",
    };
  }

  override firmatario(): Firmatario | null {
    return this.identita !== null && (this.firmaForzata || this.utentiAttivi())
      ? { id: this.idUtente, identita: this.identita }
      : null;
  }

  /** The signer of what this Bunch writes; fails without a password-derived identity. */
  firmatarioRichiesto(): Firmatario {
    this.controllaAperta();
    if (this.identita === null) {
      throw new ErroreCassaforte("Identità non disponibile: riapri il Bunch con la password.");
    }
    return { id: this.idUtente, identita: this.identita };
  }

  // ---- Access blocks and keys.

  /**
   * Reads the place's access blocks not read yet, then those of `ricordati`
   * (name inside `acc/` → bytes, as the device remembers them) that the
   * place lacks; answers the names of the latter that were taken in.
   */
  override async caricaAccessi(
    ricordati: ReadonlyMap<string, Uint8Array> = new Map(),
  ): Promise<string[]> {
    if (this.identita === null || this.chiusa) return [];
    let nomi: string[];
    try {
      nomi = await this.luogo.elenca("acc");
    } catch {
      nomi = [];
    }
    for (const nome of nomi) {
      if (this.accessiVisti.has(nome)) continue;
      let dati: Uint8Array | null;
      try {
        dati = await this.luogo.leggi("acc/" + nome);
      } catch {
        dati = null;
      }
      if (dati === null || this.chiusa) continue;
      this.prendiAccesso(nome, dati);
    }
    const presi: string[] = [];
    for (const [nome, dati] of ricordati) {
      if (this.accessiVisti.has(nome) || this.chiusa) continue;
      if (this.prendiAccesso(nome, dati)) presi.push(nome);
    }
    return presi;
  }

  /** Takes in one access block read; answers whether it was usable. */
  private prendiAccesso(nome: string, dati: Uint8Array): boolean {
    const identita = this.identita!;
    this.accessiVisti.add(nome);
    const blocco = leggiBloccoAccesso(nome, dati, this.id);
    if (!blocco) return false;
    this.blocchiLetti.set(nome, blocco);
    this.blocchiAltrui.set(nome, dati);
    if (blocco.chiaveDa === this.radice && bloccoAccessoFirmato(blocco)) this.conUtenti = true;
    if (blocco.pubBox !== aBase64url(identita.box.pubblica)) return true;
    const aperto = apriBloccoAccesso(blocco, identita.box);
    if (!aperto) return true;
    if (aperto.radice !== this.radice) {
      for (const { k } of aperto.tutte) azzera(k);
      return true;
    }
    this.mieiAccessi.push({ nome, blocco, aperto });
    this.accessiGrezzi.set(nome, dati);
    return true;
  }

  override aggiornaChiavi(): boolean {
    const stato = this.statoUtenti();
    const radice = this.radice ?? undefined;
    let cambiato = false;
    for (const { blocco, aperto } of this.mieiAccessi) {
      for (const { epoca, k } of aperto.tutte) {
        if (this.idUtente === ID_FONDATORE && epoca === 0) continue;
        if (bloccoFidato(stato, radice, blocco, epoca)) {
          if (this.chiavi.some((x) => x.fidata && x.epoca === epoca && stessiByte(x.k, k)))
            continue;
          const ignota = this.chiavi.find((x) => !x.fidata && stessiByte(x.k, k));
          if (ignota) {
            ignota.fidata = true;
            ignota.epoca = epoca;
          } else this.chiavi.push({ epoca, k: k.slice(), fidata: true });
          cambiato = true;
        } else if (this.idUtente !== ID_FONDATORE && !this.chiavi.some((x) => stessiByte(x.k, k))) {
          this.chiavi.push({ epoca, k: k.slice(), fidata: false });
          cambiato = true;
        }
      }
    }
    if (cambiato) this.cacheUtenti = null;
    return cambiato;
  }

  /**
   * The epoch of the key this device drew, while it still counts: only
   * while the caller administers. A revocation of hers that the others
   * refuse (she was demoted or taken out meanwhile) leaves a key nobody else
   * trusts; writing on with it would hide her writes from everyone.
   */
  private epocaSceltaInVigore(): number | undefined {
    if (this.scelta === null || this.epocaScelta === undefined) return undefined;
    if (this.idUtente !== ID_FONDATORE && !this.mieiPermessi().amministra) return undefined;
    return this.epocaScelta;
  }

  /** The current key epoch. */
  get epoca(): number {
    return epocaAttuale(
      this.statoUtenti(),
      this.radice ?? undefined,
      this.epocaSceltaInVigore(),
      this.blocchiLetti.values(),
    );
  }

  /** Whether a key is committed for an epoch: someone entitled has written with it. */
  impegnata(k: Uint8Array, epoca: number): boolean {
    if (epoca === 0) {
      if (this.idUtente === ID_FONDATORE) return stessiByte(k, this.chiave);
      for (const m of this.metaSeg.values()) {
        if (m.chiaveFirma === this.radice && stessiByte(m.chiaveBunch, k)) return true;
      }
      return false;
    }
    return this.impegnanti(k, epoca).length > 0;
  }

  /** The revokers whose accepted revocations of a later epoch were written with the key. */
  private impegnanti(k: Uint8Array, epoca: number): string[] {
    const { stato, pool } = this.cacheCompleta();
    const firme = new Set(
      stato.revoche.filter((r) => r.epoca === epoca).map((r) => r.chiaveDa + " " + r.firma),
    );
    const autori: string[] = [];
    for (const v of pool.values()) {
      const r = v.valore as { tipo?: unknown; chiaveDa?: unknown; firma?: unknown; da?: unknown };
      if (r.tipo !== "revoca" || !firme.has(String(r.chiaveDa) + " " + String(r.firma))) continue;
      for (const o of v.origini) {
        const m = this.metaSeg.get(o.segmento);
        if (m && m.chiaveFirma === r.chiaveDa && stessiByte(m.chiaveBunch, k)) {
          autori.push(String(r.da));
          break;
        }
      }
    }
    return autori;
  }

  /** Epoch → the distinct trusted keys, in the order of the key list. */
  mappaChiavi(): Map<number, Uint8Array[]> {
    const m = new Map<number, Uint8Array[]>();
    for (const { epoca, k, fidata } of this.chiavi) {
      if (!fidata) continue;
      const lista = m.get(epoca) ?? [];
      if (!lista.some((x) => stessiByte(x, k))) lista.push(k);
      m.set(epoca, lista);
    }
    if (this.idUtente === ID_FONDATORE && !m.has(0)) m.set(0, [this.chiave]);
    return m;
  }

  /** Whether this opener was taken out of the Bunch or left it. */
  get fuori(): boolean {
    if (this.idUtente === ID_FONDATORE) return false;
    const u = this.utente(this.idUtente);
    return u !== undefined && (u.revocato || u.uscito);
  }

  override firmaFiducia(): string {
    return firmaFiducia(this);
  }
  override ricominciaFiducia(): void {
    ricominciaFiducia(this);
  }

  override controllaDentro(): void {
    if (this.fuori) throw new ErroreCassaforte(testoFuori);
  }

  /** Revoked user id → the earliest epoch of an accepted revocation of hers. */
  private revocatiDal(): Map<string, number> {
    const m = new Map<string, number>();
    for (const r of this.statoUtenti().revoche)
      m.set(r.id, Math.min(r.epoca, m.get(r.id) ?? r.epoca));
    return m;
  }

  /**
   * Whether a key of an epoch may be in the hands of someone taken out in
   * that epoch or before. Honest revocations never allow it; two
   * administrators acting at once do: one hands the epoch to the user the
   * other is taking out (a validly signed block of that epoch or a later
   * one, addressed to her, from a signer still in: which keys it holds
   * cannot be seen from outside, so every key of the epoch counts as
   * reached), or each takes the other out (each key was drawn by someone
   * taken out).
   */
  chiaveTrapelata(k: Uint8Array, epoca: number): boolean {
    if (epoca === 0) return false;
    const revocati = this.revocatiDal();
    if (revocati.size === 0) return false;
    const fuoriDa = (id: string) => (revocati.get(id) ?? Infinity) <= epoca;
    const stato = this.statoUtenti();
    for (const b of this.blocchiLetti.values()) {
      if (!fuoriDa(b.id) || b.epoca < epoca) continue;
      const s = firmatarioDi(stato, this.radice ?? undefined, b.chiaveDa);
      if (!s || s.id !== b.da || fuoriDa(s.id)) continue;
      if (bloccoAccessoFirmato(b)) return true;
    }
    const autori = this.impegnanti(k, epoca);
    return autori.length > 0 && autori.every(fuoriDa);
  }

  /**
   * The number of the next epoch this device makes: one past the current,
   * or past every epoch that a block addressed to someone taken out
   * already claims (a revocation of hers that was lost, or that raced the
   * one that took her out). A key of such an epoch would count as reached
   * by her the moment it was drawn, and nobody could ever write with it.
   */
  epocaNuova(): number {
    let n = this.epoca;
    const revocati = this.revocatiDal();
    if (revocati.size > 0) {
      const stato = this.statoUtenti();
      for (const b of this.blocchiLetti.values()) {
        if (b.epoca <= n || !revocati.has(b.id)) continue;
        const s = firmatarioDi(stato, this.radice ?? undefined, b.chiaveDa);
        if (!s || s.id !== b.da || revocati.has(s.id) || !bloccoAccessoFirmato(b)) continue;
        n = b.epoca;
      }
    }
    return n + 1;
  }

  /** Whether a committed key of the epoch may have reached someone taken out. */
  epocaTrapelata(epoca: number): boolean {
    return this.chiavi.some(
      (x) =>
        x.fidata &&
        x.epoca === epoca &&
        this.impegnata(x.k, epoca) &&
        this.chiaveTrapelata(x.k, epoca),
    );
  }

  /** Whether the pool holds a revocation of that epoch signed by this user. */
  private revocaMiaLetta(epoca: number): boolean {
    for (const v of this.cacheCompleta().pool.values()) {
      const r = v.valore as { tipo?: unknown; epoca?: unknown; da?: unknown };
      if (r.tipo === "revoca" && r.epoca === epoca && r.da === this.idUtente) return true;
    }
    return false;
  }

  /** The trusted keys of the current epoch that are committed, the drawn one included. */
  private chiaviAttuali(e: number): { k: Uint8Array }[] {
    const candidate: { k: Uint8Array }[] = this.chiavi.filter(
      (x) => x.fidata && x.epoca === e && this.impegnata(x.k, e),
    );
    // The key this device drew counts as committed for its own epoch while
    // its revocation is being written with it; once read, the revocation
    // commits it only if it counts (a revocation of a user who no longer
    // counts leaves a key nobody else trusts). Another administrator's key
    // for the same epoch may still win, so every device writes with the same one.
    if (this.scelta !== null && this.epocaSceltaInVigore() === e && !this.revocaMiaLetta(e)) {
      candidate.push({ k: this.scelta });
    }
    return candidate;
  }

  /** Whether this device holds a trusted key of the epoch, committed or not. */
  private haChiaveFidata(e: number): boolean {
    return this.chiavi.some((x) => x.fidata && x.epoca === e);
  }

  /**
   * Fails unless this device holds a key of the current epoch: a committed
   * one, reached or not, or one an administrator's block handed it (whoever
   * made the epoch kept this user in). An administrator who may have been
   * taken out without knowing it yet makes no epoch of her own.
   */
  controllaChiaveAttuale(): void {
    if (this.fuori) throw new ErroreCassaforte(testoFuori);
    const e = this.epoca;
    if (e === 0 && this.idUtente === ID_FONDATORE) return;
    if (this.haChiaveFidata(e) || this.chiaviAttuali(e).length > 0) return;
    throw new ErroreCassaforte(testoSenzaChiaveAttuale);
  }

  /**
   * Whether the current epoch's keys reached this device but nobody ever
   * committed one: its revocation was taken out of the folder (or put back
   * to before it), and no write key will come from it again.
   */
  epocaSenzaImpegno(): boolean {
    if (this.fuori) return false;
    const e = this.epoca;
    return e >= 1 && this.haChiaveFidata(e) && this.chiaviAttuali(e).length === 0;
  }

  override chiaveScrittura(): Uint8Array {
    if (this.fuori) throw new ErroreCassaforte(testoFuori);
    const e = this.epoca;
    // A key that may have reached someone taken out writes nothing more: an
    // administrator's next merge makes a new epoch without her.
    const candidate = this.chiaviAttuali(e).filter((x) => !this.chiaveTrapelata(x.k, e));
    if (candidate.length === 0 && e === 0 && this.idUtente === ID_FONDATORE) return this.chiave;
    if (candidate.length === 0) throw new ErroreCassaforte(testoSenzaChiaveAttuale);
    return candidate
      .map((x) => ({ k: x.k, f: improntaChiaveBreve(x.k) }))
      .sort((a, b) => (a.f < b.f ? -1 : a.f > b.f ? 1 : 0))[0]!.k;
  }

  /**
   * What this device must remember so that a replica put back in time
   * cannot undo it: for every entry that makes the users what they are (the
   * founder's, each user's chosen one, the earlier-segments lists, every
   * accepted revocation and exit) the smallest segment that proves it (an
   * entry counts only through a segment its own signer wrote, and a
   * revocation's must be sealed with the key of the epoch it opened), the
   * access blocks of the highest epoch, and the segments seen.
   */
  memoriaDaTenere(): MemoriaBunch {
    const { stato, pool } = this.cacheCompleta();
    const scelti = new Map<string, Blocco>();
    const piuPiccolo = (nomi: readonly string[]): void => {
      let scelto: Blocco | undefined;
      for (const nome of nomi) {
        const dati = this.grezzi.get(nome);
        if (dati !== undefined && (scelto === undefined || dati.length < scelto.dati.length)) {
          scelto = { nome: "seg/" + nome, dati };
        }
      }
      if (scelto !== undefined) scelti.set(scelto.nome, scelto);
    };
    const firmati = (origini: readonly Origine[], chiave: unknown, epoca?: number): string[] =>
      origini
        .filter((o) => o.chiave === chiave && (epoca === undefined || o.epoche.includes(epoca)))
        .map((o) => o.segmento);
    const revoche = new Map(stato.revoche.map((r) => [r.firma, r]));
    const uscite = new Map(stato.uscite.map((x) => [x.firma, x]));
    const voci = new Set(stato.utenti.map((u) => u.voce));
    for (const v of pool.values()) {
      const valore = v.valore as { tipo?: unknown; firma?: unknown; chiaveDa?: unknown };
      if (voci.has(v.chiave)) {
        const firmatario = valore.tipo === "utente" ? valore.chiaveDa : this.radice;
        piuPiccolo(firmati(v.origini, firmatario));
      }
      if (valore.tipo === "prima" && stato.prima !== undefined) {
        piuPiccolo(firmati(v.origini, this.radice));
      }
      if (typeof valore.firma !== "string") continue;
      const r = valore.tipo === "revoca" ? revoche.get(valore.firma) : undefined;
      if (r !== undefined) piuPiccolo(firmati(v.origini, r.chiaveDa, r.epoca));
      const x = valore.tipo === "uscita" ? uscite.get(valore.firma) : undefined;
      if (x !== undefined) piuPiccolo(firmati(v.origini, x.chiave));
    }
    const blocchi = [...scelti.values()];
    if (stato.epoca >= 1) {
      for (const [nome, b] of this.blocchiLetti) {
        const dati = this.blocchiAltrui.get(nome);
        if (b.epoca < stato.epoca || dati === undefined) continue;
        const s = firmatarioDi(stato, this.radice ?? undefined, b.chiaveDa);
        if (s && s.id === b.da && !s.revocato && bloccoAccessoFirmato(b)) {
          blocchi.push({ nome: "acc/" + nome, dati });
        }
      }
    }
    const m: MemoriaBunch = { epoca: stato.epoca, blocchi: inMemoria(blocchi) };
    const visti = riassuntoSegmenti(this.grezzi.keys());
    if (visti !== undefined) m.visti = visti;
    return m;
  }

  /** File name → base64url bytes of the own opened blocks for an invited user. */
  blocchiAccessoMiei(): Map<string, string> {
    const m = new Map<string, string>();
    for (const a of this.mieiAccessi) {
      const dati = this.accessiGrezzi.get(a.nome);
      if (a.blocco.id !== ID_FONDATORE && dati) m.set(a.nome, aBase64url(dati));
    }
    return m;
  }

  /** Wipes the opened blocks' keys; the Bunch is closing. */
  chiudiAccessi(): void {
    for (const a of this.mieiAccessi) {
      for (const { k } of a.aperto.tutte) azzera(k);
      for (const k of a.aperto.chiavi.values()) azzera(k);
    }
    this.mieiAccessi = [];
    this.blocchiLetti.clear();
    this.epocaScelta = undefined;
  }
}
