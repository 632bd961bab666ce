// Opening and closing a Bunch through the manager, and moving it to another
// replica when the one in use fails: a change runs on the replica in use,
// and a failure of that replica (not a refusal of the change) moves the
// Bunch to the next replica that holds this very Bunch and tries once more.

import { ErroreCassaforte, eReplicaDanneggiata, type RecordLapide } from "../base";
import type { Cassaforte } from "../cassaforte";
import {
  anticipaDerivazione,
  daBase64url,
  preparaCripto,
  preparaDerivazione,
  type DerivazioneAnticipata,
} from "../cripto";
import { testateConcordi, type Blocco, type TestataBunch } from "../formato";
import type { Luogo } from "../luoghi";
import type { Copia } from "../registro";
import { AllineamentoGestore, scriviBlocchi } from "./gestore-allineamento";
import {
  TESTO_APERTURA_ANNULLATA,
  TESTO_DISSOCIATE,
  TESTO_LAPIDI_APRI,
  TESTO_NESSUN_APERTO,
  TESTO_SCONOSCIUTO,
  eErroreLapide,
  testataValida,
  type CassaforteGestita,
  type OpzioniApertura,
  type OpzioniApri,
  type PassoDopoApertura,
} from "./gestore-tipi";
import { testoErrore } from "./sincronia";

/**
 * Starts deriving the password's key from the header the registry remembers,
 * while the replica's own header is read: the opening takes that key only
 * when the header it reads has the same salt and parameters, and derives
 * again otherwise.
 */
function anticipaDa(testata: TestataBunch | null, password: string): DerivazioneAnticipata | null {
  if (testata === null) return null;
  try {
    const { sale, ops, mem } = testata.kdf;
    return anticipaDerivazione(password.normalize("NFC"), daBase64url(sale), ops, mem);
  } catch {
    return null;
  }
}

export abstract class AperturaGestore<
  C extends CassaforteGestita = Cassaforte,
> extends AllineamentoGestore<C> {
  /**
   * How many segments the reloads of the open Bunches have taken in since
   * this manager started: what came from the replicas, never what this
   * session wrote, as a write takes its own segment in as it is written and
   * a reload finds it already known. It only grows: the screens compare two
   * readings of it to tell a list changed from outside from one changed by
   * the user's own saves.
   */
  segmentiArrivati = 0;

  /**
   * Readies the key derivation of an unlock of the Bunch `id` while its
   * password is asked for, at the memory of the header the registry
   * remembers (the worker only, when none is remembered), and the page's
   * own cryptography that runs once the key arrives. Answers the function
   * to call when the asking ends, telling whether the Bunch was opened:
   * without an opening the memory it took is given back at once.
   */
  preparaApertura(id: string): (aperto: boolean) => void {
    const testata = testataValida(this.registro.voce(id)?.testata);
    const annullaCripto = preparaCripto();
    const fine = preparaDerivazione(testata?.kdf.mem ?? null);
    return (aperto) => {
      annullaCripto();
      fine(aperto);
    };
  }

  async apri(
    id: string,
    password: string,
    idPreferita: string | null = null,
    opzioni: OpzioniApri = {},
  ): Promise<C> {
    const voce = this.registro.voce(id);
    const attive = voce === undefined ? [] : this.registro.copieAttive(id);
    const ricordata = testataValida(voce?.testata);
    // The key's derivation is what an unlock waits for: it starts before
    // anything else, even the closing of the Bunch open now and the redraw
    // that follows it. A Bunch handed over already open needs no key.
    const anticipata =
      attive.length > 0 && opzioni.recupero === undefined && opzioni.consegnata !== true
        ? anticipaDa(ricordata, password)
        : null;
    this.chiudi();
    if (voce === undefined) throw new ErroreCassaforte(TESTO_SCONOSCIUTO);
    const scelta = attive.findIndex((c) => c.id === idPreferita);
    if (scelta > 0) attive.unshift(...attive.splice(scelta, 1));
    if (attive.length === 0) {
      throw new ErroreCassaforte(
        voce.copie.some((c) => c.lapide !== undefined) ? TESTO_LAPIDI_APRI : TESTO_DISSOCIATE,
      );
    }
    const opzioniApertura: OpzioniApertura = {
      accessiNoti: Object.keys(voce.accessi ?? {}),
      pretendiRadice: true,
      conUtenti: (voce.amministratori?.length ?? 0) > 0,
    };
    if (voce.radice !== undefined) opzioniApertura.radiceAttesa = voce.radice;
    if (voce.chiaveDeposito !== undefined) opzioniApertura.chiaveDeposito = voce.chiaveDeposito;
    if (opzioni.confermaAltriRecuperi !== undefined) {
      opzioniApertura.confermaAltriRecuperi = opzioni.confermaAltriRecuperi;
    }
    if (opzioni.confermaFondatore !== undefined) {
      opzioniApertura.confermaFondatore = opzioni.confermaFondatore;
    }
    if (opzioni.tuttiGliAccessi === true) opzioniApertura.tuttiGliAccessi = true;
    const annullata = (): boolean => opzioni.segnale?.aborted === true;
    const note: string[] = [];
    /** Replicas found holding a tombstone of this Bunch in place of it. */
    const conLapide: { copia: Copia; lapide: RecordLapide }[] = [];
    let aperta: C | null = null;
    let usata: Copia | null = null;
    let letta: TestataBunch | null = null;
    try {
      // A replica damaged in its middle is opened only when no sound one can be.
      const coda = [...attive];
      const rinviate = new Set<string>();
      for (let c = coda.shift(); c !== undefined; c = coda.shift()) {
        if (annullata()) throw new ErroreCassaforte(TESTO_APERTURA_ANNULLATA);
        let luogo: Luogo;
        try {
          luogo = await this.luogoDi(c);
          // A kept place may serve a cached header of a file that has gone.
          luogo.rinfresca?.();
          letta = await this.apritore.leggiTestata(luogo);
          if (!rinviate.has(c.id)) {
            const danno = (await luogo.danno?.()) ?? null;
            if (danno !== null) {
              note.push(`${c.descrizione}: ${danno}`);
              rinviate.add(c.id);
              coda.push(c);
              continue;
            }
          }
        } catch (e) {
          note.push(`${c.descrizione}: ${testoErrore(e)}`);
          this.dimenticaLuogo(c.id);
          continue;
        }
        if (letta === null) {
          const r = await luogo.lapide?.().catch(() => null);
          if (r?.bunch === id) conLapide.push({ copia: c, lapide: r });
          note.push(`${c.descrizione}: nessun Bunch trovato`);
          continue;
        }
        if (letta.id !== id) {
          note.push(`${c.descrizione}: contiene un altro Bunch`);
          continue;
        }
        if (ricordata !== null && !testateConcordi(letta, ricordata)) {
          note.push(`${c.descrizione}: stesso Bunch ma testata diversa`);
          continue;
        }
        // A failure of the opening itself (wrong password, a founder to
        // confirm) is the user's answer: the other replicas are not tried.
        aperta =
          opzioni.recupero !== undefined
            ? await this.apritore.apriConRecupero(
                luogo,
                opzioni.recupero,
                this.registro.dispositivo,
                opzioniApertura,
              )
            : await this.apritore.apri(luogo, password, this.registro.dispositivo, opzioniApertura);
        usata = c;
        break;
      }
    } finally {
      // A key derived early that the opening did not take is wiped.
      void anticipata?.scarta();
    }
    if (aperta !== null && annullata()) {
      // The key was derived while the user was already gone: wipe it.
      aperta.chiudi();
      throw new ErroreCassaforte(TESTO_APERTURA_ANNULLATA);
    }
    if (aperta === null || usata === null || letta === null) {
      if (conLapide.length > 0) {
        // Nothing reached holds the Bunch, and in its place are tombstones:
        // no opening can check them, so they are recorded, and the Bunch
        // panel shows them and checks them with the password through the
        // header each one carries.
        for (const { copia, lapide } of conLapide) {
          await this.segnaLapideTrovata(id, copia.id, lapide);
        }
        this.avvisa();
        throw new ErroreCassaforte(TESTO_LAPIDI_APRI);
      }
      throw new ErroreCassaforte(["Nessuna replica raggiungibile.", ...note].join("\n"));
    }
    this.cassaforte = aperta;
    this.copiaInUso = usata;
    await this.riprendiMemoria(id, aperta, usata);
    try {
      // The root of a Bunch with users is remembered once, so that a later
      // opening can tell a substituted founder from the real one.
      const radice = aperta.radiceFiducia;
      if (aperta.multiutente?.() === true && typeof radice === "string") {
        await this.registro.ricordaRadice(id, radice);
      }
    } catch {
      // Remembering is a convenience; the opening stands.
    }
    try {
      await this.registro.ricordaTestata(letta);
    } catch {
      // Remembering is a convenience; the opening stands.
    }
    // The date of this opening is for the Bunch's card only: its write does
    // not hold up the opening, and the registry keeps its changes in order.
    void this.registro.segnaApertura(id).catch(() => undefined);
    this.avvisa();

    const stessa = () => this.cassaforte === aperta;
    // Each step is independent of the others: one that fails is told to the
    // user (it would otherwise fail again, unseen, at every opening) and the
    // next one runs all the same.
    const passi: [PassoDopoApertura, () => Promise<unknown>][] = [
      ["sincronizzazione", () => this.riallinea(id)],
      ["utenti", () => this.dopoAperturaUtenti()],
      ["sorelle", () => this.collegaSorelleNote()],
      ["chiave-deposito", () => this.controllaChiaveDeposito()],
      ["depositi", () => this.applicaDepositi()],
    ];
    const dopo = async () => {
      for (const [passo, fai] of passi) {
        try {
          await fai();
        } catch (e) {
          if (stessa())
            this.problemiDopoApertura.push({ passo, genere: "errore", messaggio: testoErrore(e) });
        }
        if (!stessa()) return;
      }
    };
    if (opzioni.sottofondo === true) {
      this.lavoriInCorso++;
      const lavoro: Promise<void> = Promise.resolve(opzioni.avvio)
        .catch(() => undefined)
        .then(() => (stessa() ? dopo() : undefined))
        .catch(() => undefined)
        .finally(() => {
          this.diffusioni.delete(lavoro);
          this.lavoriInCorso--;
          this.avvisa();
          if (stessa()) opzioni.dopo?.();
        });
      this.diffusioni.add(lavoro);
    } else {
      try {
        await dopo();
      } catch {
        // The Bunch is open; its replicas report their own state.
      }
    }
    return aperta;
  }

  /**
   * Reads the Bunch just opened with what this device remembers of it, and
   * gives the replica in use back the remembered blocks it lacks: a
   * revocation or an exit is never undone by a replica put back in time,
   * and the epoch never goes down, from before anyone can save. A replica
   * that was in sync lacking them was put back; one still waiting may only
   * be behind, and is not blamed. The count of segments seen is compared
   * after the first synchronisation, once every replica has had its say.
   */
  private async riprendiMemoria(id: string, aperta: C, usata: Copia): Promise<void> {
    this.indietro = null;
    this.memoriaDaConfrontare = null;
    const memoria = this.registro.memoria(id);
    if (memoria === undefined) return;
    let mancanti: Blocco[] = [];
    if (Object.keys(memoria.blocchi).length > 0 && aperta.ripristina !== undefined) {
      try {
        mancanti = await aperta.ripristina(memoria);
        await scriviBlocchi(aperta.luogo, mancanti);
      } catch {
        // What was read stands; the synchronisation offers them to every replica.
      }
    }
    this.memoriaDaConfrontare = {
      idBunch: id,
      descrizione: usata.descrizione,
      memoria,
      riscritti: usata.daAllineare ? 0 : mancanti.length,
    };
  }

  /** Closes the open Bunch (wiping its keys). Timers and kept places stay. */
  chiudi(): void {
    this.cassaforte?.chiudi();
    this.cassaforte = null;
    this.copiaInUso = null;
    this.indietro = null;
    this.memoriaDaConfrontare = null;
    this.ultimoAllineamento = null;
    this.ultimiDepositi = [];
    this.depositiDaConfermare = [];
    this.altriDepositiInAttesa = 0;
    this.problemiDopoApertura = [];
    this.avvisa();
  }

  /**
   * Takes the open Bunch out of use without closing it, for a change that
   * may have to give it back: `riprendi` makes it the open Bunch again as
   * it was (unless another was opened meanwhile, when it is closed),
   * `chiudi` closes it. Exactly one of the two is called.
   */
  protected sospendi(): { riprendi(): void; chiudi(): void } {
    const c = this.cassaforte;
    const { copiaInUso, ultimoAllineamento, ultimiDepositi, depositiDaConfermare } = this;
    const { altriDepositiInAttesa, problemiDopoApertura, indietro, memoriaDaConfrontare } = this;
    this.cassaforte = null;
    this.chiudi();
    return {
      riprendi: () => {
        if (c === null) return;
        if (this.cassaforte !== null) {
          c.chiudi();
          return;
        }
        this.cassaforte = c;
        this.copiaInUso = copiaInUso;
        this.ultimoAllineamento = ultimoAllineamento;
        this.ultimiDepositi = ultimiDepositi;
        this.depositiDaConfermare = depositiDaConfermare;
        this.altriDepositiInAttesa = altriDepositiInAttesa;
        this.problemiDopoApertura = problemiDopoApertura;
        this.indietro = indietro;
        this.memoriaDaConfrontare = memoriaDaConfrontare;
        this.avvisa();
      },
      chiudi: () => c?.chiudi(),
    };
  }

  /**
   * Runs a change on the open Bunch. A refusal of the change itself goes to
   * the caller; a failure of the replica in use moves the Bunch to another
   * replica and tries once more there. A genuine tombstone met in the
   * replica in use is recorded, never written around.
   */
  async conCopiaInUso<T>(fn: (c: C) => Promise<T>): Promise<T> {
    const c = this.cassaforte;
    if (c === null) throw new ErroreCassaforte(TESTO_NESSUN_APERTO);
    const uso = this.copiaInUso;
    try {
      return await fn(c);
    } catch (e) {
      if (e instanceof ErroreCassaforte) throw e;
      if (eErroreLapide(e)) {
        // Only a tombstone proven with the Bunch's keys stops the replica;
        // a forged one is reported, ignored, and the change tried again.
        const giudizio = uso === null ? "ignota" : this.giudicaLapide(c.id, e.lapide);
        if (giudizio === "vera" && uso !== null) {
          await this.segnaLapideTrovata(c.id, uso.id, e.lapide);
        } else if (giudizio === "falsa" && uso !== null) {
          this.respingiLapide(c.id, uso.id, c.luogo, e.lapide);
          if (this.cassaforte === c) return await fn(c);
        }
        throw e;
      }
      if (uso !== null) this.dimenticaLuogo(uso.id);
      // A replica damaged in its middle still reads, but takes no write:
      // the Bunch moves to a sound one.
      await this.ricaricaSicura(e instanceof Error && eReplicaDanneggiata(e.message));
      if (this.cassaforte !== c || this.copiaInUso?.id === uso?.id) throw e;
      return await fn(c);
    }
  }

  /**
   * Reloads the open Bunch, moving to another replica when the one in use
   * fails or is damaged in its middle (`lascia`: it is known to be).
   */
  async ricaricaSicura(lascia = false): Promise<void> {
    const c = this.cassaforte;
    if (c === null) return;
    let danneggiata = lascia;
    if (!danneggiata) {
      try {
        danneggiata = ((await c.luogo.danno?.()) ?? null) !== null;
      } catch {
        // The reload below meets the same failure.
      }
    }
    if (!danneggiata) {
      try {
        await this.ricaricaContando(c);
        return;
      } catch {
        // Try the other replicas.
      }
    }
    const originale = c.luogo;
    for (const copia of this.registro.copieAttive(c.id)) {
      if (copia.id === this.copiaInUso?.id) continue;
      try {
        const luogo = await this.luogoDi(copia);
        // Only a replica holding this very Bunch may take the writes.
        const t = await this.apritore.leggiTestata(luogo);
        if (t === null || !testateConcordi(t, c.testata)) throw new Error("testata diversa");
        if (((await luogo.danno?.()) ?? null) !== null) throw new Error("danneggiata");
        c.cambiaLuogo(luogo);
        await this.ricaricaContando(c);
        if (this.cassaforte !== c) return;
        this.copiaInUso = copia;
        return;
      } catch {
        this.dimenticaLuogo(copia.id);
      }
    }
    if (c.luogo !== originale) c.cambiaLuogo(originale);
    if (danneggiata) {
      // No sound replica: the damaged one still serves the reading.
      try {
        await this.ricaricaContando(c);
      } catch {
        // Its state says why.
      }
    }
  }

  /**
   * Reloads `c`, adding what it took in to `segmentiArrivati`. A reload that
   * does not say, or fails part way, counts as bringing something: the
   * screens then compare the list itself.
   */
  private async ricaricaContando(c: C): Promise<void> {
    let nuovi = 1;
    try {
      const r = (await c.ricarica()) as { nuovi?: unknown } | null | undefined;
      if (typeof r?.nuovi === "number") nuovi = r.nuovi;
    } finally {
      this.segmentiArrivati += nuovi;
    }
  }
}
