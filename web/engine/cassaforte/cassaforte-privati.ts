// The members of the open Bunch for private and shared logins: which
// versions of a private record count, its login key from the caller's
// envelope, who may write, who sees a login, sharing and unsharing, making
// every shared login private, the new keys after revocations, and leaving.
// The rules themselves are pure (../utenti/buste.ts); this class feeds them
// what the Bunch has read and keeps their caches until it closes.

import { ErroreCassaforte } from "../base";
import { azzera, daBase64url, decifra, stessiByte } from "../cripto";
import {
  datiAssociati,
  nuovoIdRecordPrivato,
  type CorpoLogin,
  type TestataLogin,
} from "../formato";
import {
  ID_FONDATORE,
  aclGrezza,
  apriBustaLogin,
  creaUscita,
  filtraPrivate,
  improntaChiaveBreve,
  leggiAcl,
  puoScrivere,
  sigillaChiaveLogin,
  type Acl,
  type Livello,
} from "../utenti";
import { chiaveDi, corpo, elenco, ePrivato, stato, testataLogin } from "./cassaforte-lettura";
import {
  opElimina,
  opMappa,
  preparaOp,
  scriviOperazioni,
  type Segmento,
} from "./cassaforte-scrittura";
import { CassaforteUtenti } from "./cassaforte-utenti";
import type { OpSegmento } from "./stato-cassaforte";

export const testiPrivati = Object.freeze({
  nonCondiviso: "Questo login non è condiviso con te.",
  diTutti: "Questo login è di tutto il Bunch: rendilo privato prima di condividerlo.",
  soloProprietario: "Solo il proprietario decide chi vede questo login.",
  soloUtenti: "Puoi condividere solo con utenti del Bunch.",
  accessoNonValido: "Accesso non valido.",
  senzaContenuto: "Login senza contenuto.",
  soloFondatore: "Solo il fondatore rende privati i login di tutti.",
  primaUtenti: "Prima attiva gli utenti.",
  fondatoreResta: "Il fondatore non esce dal suo Bunch: può cancellarlo.",
  senzaUtenti: "I login privati richiedono gli utenti del Bunch, non ancora attivi qui.",
  avviso:
    "Una versione di questo login non si apre con la tua chiave: gli altri la vedono, tu no. Salvalo per rimettere tutti d'accordo.",
});

export interface PersonaLogin {
  id: string;
  nome: string;
}

export interface ChiLoVede {
  privato: boolean;
  proprietario: PersonaLogin;
  accesso: (PersonaLogin & { accesso: Livello; tolto: boolean })[];
  mio: boolean;
  posso: "tutti" | "proprietario" | "modifica" | "lettura";
  avviso?: string;
}

interface FiltroRecord {
  ops: OpSegmento[];
  n: number;
  utenti: unknown;
  valide: Set<OpSegmento>;
}

function confronta(a: OpSegmento, b: OpSegmento): number {
  if (a.hlc !== b.hlc) return a.hlc < b.hlc ? -1 : 1;
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

export class CassafortePrivati extends CassaforteUtenti {
  /** Records where a version the others read does not open with the owner's own envelope. */
  nonMiAprono = new Set<string>();
  private filtri = new Map<string, FiltroRecord>();
  private chiaveVersione = new WeakMap<OpSegmento, Uint8Array>();
  private cercate = new Set<string>();

  // ---- Which versions count.

  private autore(op: OpSegmento): string {
    return this.autoreDi.get(op) || ID_FONDATORE;
  }

  /** The versions of a record that count, among the given ones in order. */
  soloAutorizzate(rec: string, versioni: readonly OpSegmento[]): OpSegmento[] {
    if (!ePrivato(rec)) return versioni.filter((op) => super.versioneAutorizzata(rec, op));
    const esito = filtraPrivate(versioni, {
      rec,
      autore: (op) => this.autore(op),
      partiti: this.partiti(),
      io: this.idUtente,
      apreLaMia: (op) => this.apreLaMia(op),
    });
    if (esito.trapelata) this.trapelate.add(rec);
    else this.trapelate.delete(rec);
    if (esito.nonMiApre) this.nonMiAprono.add(rec);
    else this.nonMiAprono.delete(rec);
    return esito.valide;
  }

  override versioneAutorizzata(rec: string, op: OpSegmento): boolean {
    if (!ePrivato(rec)) return super.versioneAutorizzata(rec, op);
    const ops = this.opsPerRec.get(rec) ?? [];
    const utenti = this.cacheUtenti;
    let f = this.filtri.get(rec);
    if (!f || f.ops !== ops || f.n !== ops.length || f.utenti !== utenti) {
      const valide = this.soloAutorizzate(rec, [...ops].sort(confronta));
      f = { ops, n: ops.length, utenti: this.cacheUtenti, valide: new Set(valide) };
      this.filtri.set(rec, f);
    }
    return f.valide.has(op);
  }

  /** The login key in the caller's own envelope text, opened once. */
  private chiaveDaBusta(rec: string, busta: string): Uint8Array | undefined {
    const nota = this.chiaviLogin.get(busta);
    if (nota) return nota;
    if (this.identita === null) return undefined;
    const k = apriBustaLogin(this.id, rec, busta, this.identita.box);
    if (!k) return undefined;
    this.chiaviLogin.set(busta, k);
    this.aggiungiChiave(rec, k);
    return k;
  }

  private aggiungiChiave(rec: string, k: Uint8Array): void {
    const lista = this.chiaviPerRec.get(rec) ?? [];
    if (!lista.some((x) => stessiByte(x, k))) lista.push(k);
    this.chiaviPerRec.set(rec, lista);
  }

  private bustaMia(op: OpSegmento): string | undefined {
    const buste = op.buste;
    return buste && Object.hasOwn(buste, this.idUtente) ? buste[this.idUtente] : undefined;
  }

  private apreTestata(k: Uint8Array, op: OpSegmento): boolean {
    try {
      azzera(decifra(k, daBase64url(op.testata ?? ""), datiAssociati.testataLogin(op.rec, op.id)));
      return true;
    } catch {
      return false;
    }
  }

  /** Whether the caller's own envelope in a version opens a key that decrypts its header. */
  apreLaMia(op: OpSegmento): boolean {
    const nota = this.apreCache.get(op);
    if (nota !== undefined) return nota;
    const busta = this.bustaMia(op);
    const k = busta === undefined ? undefined : this.chiaveDaBusta(op.rec, busta);
    const apre = k !== undefined && (op.tipo !== "scrivi" || this.apreTestata(k, op));
    this.apreCache.set(op, apre);
    return apre;
  }

  /** The login key of a private version, from the caller's envelope or one received in another version. */
  chiaveSigillata(op: OpSegmento): Uint8Array {
    const nota = this.chiaveVersione.get(op);
    if (nota) return nota;
    const busta = this.bustaMia(op);
    if (busta !== undefined) this.chiaveDaBusta(op.rec, busta);
    let k = this.provaChiavi(op);
    if (!k && !this.cercate.has(op.rec)) {
      this.cercate.add(op.rec);
      for (const altra of this.opsPerRec.get(op.rec) ?? []) {
        const b = this.bustaMia(altra);
        if (b !== undefined) this.chiaveDaBusta(op.rec, b);
      }
      k = this.provaChiavi(op);
    }
    if (!k) throw new ErroreCassaforte(testiPrivati.nonCondiviso);
    this.chiaveVersione.set(op, k);
    return k;
  }

  private provaChiavi(op: OpSegmento): Uint8Array | undefined {
    const lista = this.chiaviPerRec.get(op.rec) ?? [];
    if (op.testata === undefined) return lista[0];
    return lista.find((k) => this.apreTestata(k, op));
  }

  override chiavePrivata(op: OpSegmento): Uint8Array {
    return this.chiaveSigillata(op);
  }

  // ---- Who may write, and what a new version carries.

  /** The access list of the record's current version. */
  aclCorrente(rec: string): Acl | undefined {
    if (!ePrivato(rec)) return undefined;
    return leggiAcl(stato(this, rec)?.corrente.acl);
  }

  override puoModificare(rec: string): boolean {
    if (this.fuori) return false;
    const s = rec === "" ? null : stato(this, rec);
    if (s === null) return true;
    if (ePrivato(rec)) return puoScrivere(leggiAcl(s.corrente.acl), this.idUtente);
    return super.puoModificare(rec);
  }

  override idNuovo(privato: boolean | undefined): string {
    const puoSigillare = this.identita !== null && this.utentiAttivi();
    // Whoever does not administer a shared Bunch writes only logins of her own.
    const obbligato = this.multiutente() && !this.mieiPermessi().amministra;
    const scelto = obbligato || (privato ?? this.sigillaNuovi);
    if (!scelto) return super.idNuovo(false);
    if (!puoSigillare) throw new ErroreCassaforte(testiPrivati.senzaUtenti);
    return nuovoIdRecordPrivato(this.idUtente);
  }

  override materialePrivato(
    rec: string,
    chiaveLogin: Uint8Array,
    grezza: unknown,
  ): {
    buste: Record<string, string>;
    acl: { proprietario: string; accesso: Record<string, string> };
  } {
    this.firmatarioRichiesto();
    let acl: Acl | undefined = { proprietario: this.idUtente, accesso: new Map() };
    if (grezza !== undefined) acl = leggiAcl(grezza);
    if (!acl) throw new ErroreCassaforte(testiPrivati.accessoNonValido);
    const buste = this.busteDi(rec, chiaveLogin, acl);
    const mia = buste[this.idUtente];
    if (mia !== undefined) this.chiaviLogin.set(mia, chiaveLogin);
    this.aggiungiChiave(rec, chiaveLogin);
    return { buste, acl: aclGrezza(acl) };
  }

  /**
   * A private login's next version draws a new key when its key was handed
   * on (its owner's save), and whenever its access list still names someone
   * revoked or departed: she kept the key of the versions she could read,
   * and would read this one with it, envelope or not.
   */
  override daRichiavare(rec: string): boolean {
    if (!ePrivato(rec)) return false;
    const acl = this.aclCorrente(rec);
    if (this.trapelate.has(rec) && (acl?.proprietario ?? this.idUtente) === this.idUtente) {
      return true;
    }
    if (acl === undefined || acl.accesso.size === 0) return false;
    const partiti = this.partiti();
    return [...acl.accesso.keys()].some((id) => partiti.has(id));
  }

  /**
   * The versions that count for the others but not for the owner, whose own
   * envelope in them is wrong: her next version takes them in, so that every
   * device is back on one version without a conflict.
   */
  override daUnire(rec: string): string[] {
    if (!ePrivato(rec) || !this.nonMiAprono.has(rec)) return [];
    const perGliAltri = filtraPrivate([...(this.opsPerRec.get(rec) ?? [])].sort(confronta), {
      rec,
      autore: (op) => this.autore(op),
      partiti: this.partiti(),
      io: "",
      apreLaMia: () => true,
    }).valide;
    const linea = stato(this, rec)?.linea ?? new Set<string>();
    return [...new Set(perGliAltri.filter((o) => !linea.has(o.id)).map((o) => o.id))];
  }

  /** The envelopes of a new version: the owner and every listed user still in the Bunch. */
  busteDi(rec: string, chiaveLogin: Uint8Array, acl: Acl): Record<string, string> {
    const utenti = this.statoUtenti().utenti;
    const buste: Record<string, string> = {};
    for (const id of [acl.proprietario, ...acl.accesso.keys()]) {
      const u = utenti.find((x) => x.id === id);
      if (u) {
        if (!u.revocato && !u.uscito)
          buste[id] = sigillaChiaveLogin(this.id, rec, chiaveLogin, daBase64url(u.box));
      } else if (id === this.idUtente && this.identita !== null) {
        buste[id] = sigillaChiaveLogin(this.id, rec, chiaveLogin, this.identita.box.pubblica);
      }
    }
    return buste;
  }

  // ---- Who sees a login.

  private nome(id: string): string {
    return this.statoUtenti().utenti.find((u) => u.id === id)?.nome || id;
  }

  chiLoVede(rec: string): ChiLoVede {
    this.controllaAperta();
    const acl = this.aclCorrente(rec);
    if (!acl) {
      const fondatore = this.statoUtenti().utenti.find((u) => u.id === ID_FONDATORE);
      return {
        privato: false,
        proprietario: { id: ID_FONDATORE, nome: fondatore?.nome ?? "" },
        accesso: [],
        mio: this.idUtente === ID_FONDATORE,
        posso: this.puoModificare(rec) ? "tutti" : "lettura",
      };
    }
    const partiti = this.partiti();
    const io = this.idUtente;
    const livello = acl.accesso.get(io);
    return {
      privato: true,
      proprietario: { id: acl.proprietario, nome: this.nome(acl.proprietario) },
      accesso: [...acl.accesso].map(([id, accesso]) => ({
        id,
        nome: this.nome(id),
        accesso,
        tolto: partiti.has(id),
      })),
      mio: acl.proprietario === io,
      posso: acl.proprietario === io ? "proprietario" : (livello ?? "lettura"),
      ...(this.nonMiAprono.has(rec) ? { avviso: testiPrivati.avviso } : {}),
    };
  }

  /** The short fingerprint of the current version's login key, so two people can compare it aloud. */
  improntaChiaveLogin(rec: string): string | undefined {
    const s = stato(this, rec);
    if (!s) return undefined;
    try {
      return improntaChiaveBreve(chiaveDi(this, s.corrente));
    } catch {
      return undefined;
    }
  }

  /** The record's latest written contents. */
  private contenuto(rec: string): { testata: TestataLogin; corpo: CorpoLogin } {
    const s = stato(this, rec);
    const ultima = s?.ops.findLast((o) => o.tipo === "scrivi");
    const t = ultima && testataLogin(this, rec, ultima.id);
    const b = ultima && corpo(this, rec, ultima.id);
    if (!t || !b) throw new ErroreCassaforte(testiPrivati.senzaContenuto);
    return { testata: t, corpo: b };
  }

  // ---- Sharing.

  /** A new version of a private login with a new access list, not yet written. */
  opCondividi(rec: string, accesso: unknown, nuovaChiave = false): OpSegmento {
    this.controllaAperta();
    const attuale = this.aclCorrente(rec);
    if (!attuale) throw new ErroreCassaforte(testiPrivati.diTutti);
    if (attuale.proprietario !== this.idUtente)
      throw new ErroreCassaforte(testiPrivati.soloProprietario);
    if (typeof accesso !== "object" || accesso === null || Array.isArray(accesso))
      throw new ErroreCassaforte(testiPrivati.accessoNonValido);
    const utenti = this.statoUtenti().utenti;
    const nuovo = new Map<string, Livello>();
    for (const [id, livello] of Object.entries(accesso)) {
      if (id === this.idUtente) continue;
      const u = utenti.find((x) => x.id === id);
      if (!u || u.revocato || u.uscito) throw new ErroreCassaforte(testiPrivati.soloUtenti);
      if (livello !== "lettura" && livello !== "modifica")
        throw new ErroreCassaforte(testiPrivati.accessoNonValido);
      nuovo.set(id, livello);
    }
    // Someone taken off must not read what is written from now on: a key she never had.
    const tolti = [...attuale.accesso.keys()].some((id) => !nuovo.has(id));
    const { testata, corpo: c } = this.contenuto(rec);
    const acl = aclGrezza({ proprietario: this.idUtente, accesso: nuovo });
    return preparaOp(this, rec, testata, c, undefined, { acl, nuovaChiave: nuovaChiave || tolti });
  }

  condividi(rec: string, accesso: unknown): Promise<Segmento> {
    return scriviOperazioni(this, [this.opCondividi(rec, accesso)]);
  }

  /** The same contents under a new login key. */
  opRuota(rec: string): OpSegmento {
    const { testata, corpo: c } = this.contenuto(rec);
    return preparaOp(this, rec, testata, c, undefined, { nuovaChiave: true });
  }

  /** The founder turns every shared login into a private one of her own. */
  async rendiPrivati(): Promise<Segmento | undefined> {
    this.controllaAperta();
    if (this.idUtente !== ID_FONDATORE) throw new ErroreCassaforte(testiPrivati.soloFondatore);
    if (!this.utentiAttivi() || this.identita === null)
      throw new ErroreCassaforte(testiPrivati.primaUtenti);
    const ops: OpSegmento[] = [];
    for (const v of elenco(this)) {
      if (ePrivato(v.rec)) continue;
      const { testata, corpo: c } = this.contenuto(v.rec);
      ops.push(preparaOp(this, null, testata, c, undefined, { privato: true }));
      ops.push(opElimina(this, v.rec));
    }
    return ops.length === 0 ? undefined : scriviOperazioni(this, ops);
  }

  /** New versions of the caller's private logins without the given users, under new keys. */
  override opsRotazionePrivati(esclusi: ReadonlySet<string>): OpSegmento[] {
    if (esclusi.size === 0 || this.identita === null) return [];
    const ops: OpSegmento[] = [];
    for (const v of elenco(this)) {
      const acl = this.aclCorrente(v.rec);
      if (!acl || acl.proprietario !== this.idUtente) continue;
      if (![...acl.accesso.keys()].some((id) => esclusi.has(id))) continue;
      const resta = Object.fromEntries([...acl.accesso].filter(([id]) => !esclusi.has(id)));
      try {
        ops.push(this.opCondividi(v.rec, resta, true));
      } catch (e) {
        // One login that cannot be rewritten holds back neither the others nor a revocation.
        if (!(e instanceof ErroreCassaforte)) throw e;
      }
    }
    return ops;
  }

  /** After revocations and exits: the caller's private logins no longer go to whoever left. */
  async ruotaDopoRevoche(): Promise<Segmento | undefined> {
    if (!this.multiutente() || this.identita === null || this.fuori) return undefined;
    try {
      const ops = this.opsRotazionePrivati(this.partiti());
      return ops.length === 0 ? undefined : await scriviOperazioni(this, ops);
    } catch {
      return undefined;
    }
  }

  /** The caller's own private logins. */
  loginMiei(): { rec: string; testata: TestataLogin; corpo: CorpoLogin }[] {
    const miei: { rec: string; testata: TestataLogin; corpo: CorpoLogin }[] = [];
    for (const v of elenco(this)) {
      if (this.aclCorrente(v.rec)?.proprietario !== this.idUtente) continue;
      const c = corpo(this, v.rec);
      if (c) miei.push({ rec: v.rec, testata: v.testata, corpo: c });
    }
    return miei;
  }

  /** The caller leaves the Bunch, taking her own logins out of it. */
  async esci(): Promise<Segmento> {
    this.controllaAperta();
    if (this.idUtente === ID_FONDATORE) throw new ErroreCassaforte(testiPrivati.fondatoreResta);
    const { identita } = this.firmatarioRichiesto();
    const ops = this.loginMiei().map((l) => opElimina(this, l.rec));
    const segmenti = [...this.metaSeg]
      .filter(([, m]) => m.firmato && m.autore === this.idUtente)
      .map(([nome]) => nome);
    const t = new Date(this.orologio.adesso()).toISOString();
    const uscita = creaUscita(this.id, { t, id: this.idUtente, segmenti }, identita.firma);
    ops.push(opMappa(this, "utenti", { [uscita.chiave]: { ...uscita.valore } }));
    return scriviOperazioni(this, ops);
  }

  override chiudiAccessi(): void {
    super.chiudiAccessi();
    this.filtri.clear();
    this.cercate.clear();
    this.nonMiAprono.clear();
    this.trapelate.clear();
    this.chiaveVersione = new WeakMap();
    this.apreCache = new WeakMap();
  }
}
