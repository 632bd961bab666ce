// The manager of the page: one instance, built at start-up, that holds the
// open Bunch, makes every change through the replica in use and then spreads
// it to the other replicas, keeps all replicas of every Bunch equal, retries
// the ones that could not be reached, and says at every moment whether the
// application may exit.
//
// Everything runs on the page's one event loop; concurrency comes from the
// awaits on storage. Two synchronisations of one Bunch may overlap: blocks
// are immutable and named by their content, and every write goes through
// write-if-absent or compare-and-append, so that is safe. What is not safe
// is deciding from a stale picture: a synchronisation clears a replica's
// waiting flag only when no change of that Bunch happened since it listed
// the replicas, and a replica that waited before a spread keeps waiting.

import { Cassaforte } from "./cassaforte";
import { byteCasuali } from "./cifratura";
import { ErroreCassaforte, type RecordLapide } from "./errori";
import { fileTrasferimento } from "./file-replica";
import { testateConcordi, type TestataBunch } from "./formato";
import {
  ATTESA_DOPO_MODIFICA_MS,
  SCALA_RIPROVA_S,
  TESTO_DISSOCIATE,
  TESTO_LAPIDI_APRI,
  TESTO_LAPIDI_SYNC,
  TESTO_NESSUN_APERTO,
  TESTO_SCONOSCIUTO,
  TESTO_SENZA_TESTATA,
  TESTO_SENZA_TRASFERIMENTO,
  eErroreLapide,
  testataValida,
  type ApritoreCassaforti,
  type CassaforteGestita,
  type FabbricaLuoghi,
  type Fase,
  type OpzioniApertura,
  type OpzioniApri,
  type OpzioniGestore,
  type Origine,
  type ProgressoSincronia,
} from "./gestore-tipi";
import { identitaReplica } from "./identita-replica";
import { inApp, impostaPuoUscire } from "./luoghi-disco";
import type { Blocco, Luogo } from "./luogo";
import type { Copia, Registro } from "./registro";
import {
  allineaRepliche,
  causaDi,
  diffondiSuRepliche,
  testoErrore,
  testoEsito,
  type CopiaPronta,
  type EsitoReplica,
  type RisultatoAllineamento,
} from "./sincronia";

export * from "./gestore-tipi";

export class Gestore<C extends CassaforteGestita = Cassaforte> extends EventTarget {
  readonly registro: Registro;
  readonly fabbrica: FabbricaLuoghi;
  private readonly apritore: ApritoreCassaforti<C>;
  private readonly inviaPuoUscire: (valore: boolean) => Promise<void>;
  private readonly casuali: (n: number) => Uint8Array;

  private cassaforte: C | null = null;
  private copiaInUso: Copia | null = null;
  /** Replica id -> its place, built once and forgotten after a failure. */
  readonly luoghi = new Map<string, Promise<Luogo>>();
  lavoriInCorso = 0;
  tentativo = 0;
  private timerRiprova: ReturnType<typeof setTimeout> | null = null;
  private timerDopoModifica: ReturnType<typeof setTimeout> | null = null;
  private timerPeriodico: ReturnType<typeof setInterval> | null = null;
  /** Every Bunch changed since the post-change synchronisation was armed. */
  readonly bunchDaRiallineare = new Set<string>();
  scadenzaDopoModifica = 0;
  ultimoAllineamento: RisultatoAllineamento | null = null;
  sincronizzazione: ProgressoSincronia | null = null;
  prossimaOrigine: Origine = "automatica";
  ultimiDepositi: unknown[] = [];
  readonly diffusioni = new Set<Promise<void>>();
  readonly conflitti = new Map<string, unknown[]>();
  readonly lapidi = new Map<string, RecordLapide>();

  /** Per Bunch, how many changes this page has started: a sync compares it before and after. */
  private readonly generazioni = new Map<string, number>();
  private corsaRiprova: Promise<void> | null = null;
  private prossimaRiprova: Promise<void> | null = null;
  private ultimoPuoUscire: boolean | null = null;
  private invioPuoUscire: Promise<void> = Promise.resolve();

  constructor(registro: Registro, fabbrica: FabbricaLuoghi, opzioni: OpzioniGestore<C> = {}) {
    super();
    this.registro = registro;
    this.fabbrica = fabbrica;
    this.apritore = opzioni.apritore ?? (Cassaforte as unknown as ApritoreCassaforti<C>);
    // Outside the app there is no host to hold the window open.
    this.inviaPuoUscire =
      opzioni.impostaPuoUscire ?? ((v) => (inApp() ? impostaPuoUscire(v) : Promise.resolve()));
    this.casuali = opzioni.casuali ?? byteCasuali;
  }

  get aperta(): C | null {
    return this.cassaforte;
  }

  get copiaAttuale(): Copia | null {
    return this.copiaInUso;
  }

  /** Fires "cambio" and mirrors the can-exit state to the host when it changed. */
  avvisa(): void {
    const puo = this.puoUscire;
    if (puo !== this.ultimoPuoUscire) {
      this.ultimoPuoUscire = puo;
      // Sent in order, so the host never ends on a stale value.
      this.invioPuoUscire = this.invioPuoUscire
        .then(() => this.inviaPuoUscire(puo))
        .catch(() => undefined);
    }
    this.dispatchEvent(new Event("cambio"));
  }

  // ---- places ----

  luogoDi(copia: Copia): Promise<Luogo> {
    let l = this.luoghi.get(copia.id);
    if (l === undefined) {
      l = this.fabbrica.apri(copia);
      this.luoghi.set(copia.id, l);
      l.catch(() => {
        if (this.luoghi.get(copia.id) === l) this.luoghi.delete(copia.id);
      });
    }
    return l;
  }

  dimenticaLuogo(idCopia: string): void {
    this.luoghi.delete(idCopia);
  }

  /** The ready replicas among the active ones, and results for those whose place failed. */
  async copieRaggiungibili(
    id: string,
  ): Promise<{ pronte: CopiaPronta[]; mancate: EsitoReplica[] }> {
    const pronte: CopiaPronta[] = [];
    const mancate: EsitoReplica[] = [];
    await Promise.all(
      this.registro.copieAttive(id).map(async (c) => {
        try {
          pronte.push({ id: c.id, luogo: await this.luogoDi(c), nuova: c.daCreare === true });
        } catch (e) {
          this.dimenticaLuogo(c.id);
          mancate.push({ id: c.id, stato: "irraggiungibile", ricevuti: 0, errore: testoErrore(e) });
        }
      }),
    );
    const ordine = this.registro.copieAttive(id).map((c) => c.id);
    const pos = (x: { id: string }) => ordine.indexOf(x.id);
    pronte.sort((a, b) => pos(a) - pos(b));
    mancate.sort((a, b) => pos(a) - pos(b));
    return { pronte, mancate };
  }

  /** The first header that a ready replica yields, in order. */
  async testataDaUnaCopia(pronte: readonly CopiaPronta[]): Promise<TestataBunch | null> {
    for (const p of pronte) {
      try {
        const t = await this.apritore.leggiTestata(p.luogo);
        if (t !== null) return t;
      } catch {
        // The next replica may answer.
      }
    }
    return null;
  }

  /**
   * The header a synchronisation compares every replica with. It must be of
   * this Bunch and agree with the header the registry remembers, so that a
   * replica that took another Bunch (or a tampered header) can never become
   * the reference and pass its blocks to the real replicas.
   */
  private async testataDiRiferimento(
    id: string,
    data: TestataBunch | null | undefined,
    pronte: readonly CopiaPronta[],
  ): Promise<TestataBunch | null> {
    const ricordata = testataValida(this.registro.voce(id)?.testata);
    const buona = (t: TestataBunch | null | undefined): t is TestataBunch =>
      t !== null &&
      t !== undefined &&
      t.id === id &&
      (ricordata === null || testateConcordi(t, ricordata));
    if (buona(data)) return data;
    if (this.cassaforte?.id === id && buona(this.cassaforte.testata))
      return this.cassaforte.testata;
    if (ricordata !== null && ricordata.id === id) return ricordata;
    for (const p of pronte) {
      try {
        const t = await this.apritore.leggiTestata(p.luogo);
        if (buona(t)) return t;
      } catch {
        // The next replica may answer.
      }
    }
    return null;
  }

  // ---- opening and closing ----

  async apri(
    id: string,
    password: string,
    idPreferita: string | null = null,
    opzioni: OpzioniApri = {},
  ): Promise<C> {
    this.chiudi();
    const voce = this.registro.voce(id);
    if (voce === undefined) throw new ErroreCassaforte(TESTO_SCONOSCIUTO);
    const attive = this.registro.copieAttive(id);
    const scelta = attive.findIndex((c) => c.id === idPreferita);
    if (scelta > 0) attive.unshift(...attive.splice(scelta, 1));
    if (attive.length === 0) {
      throw new ErroreCassaforte(
        voce.copie.some((c) => c.lapide !== undefined) ? TESTO_LAPIDI_APRI : TESTO_DISSOCIATE,
      );
    }
    const ricordata = testataValida(voce.testata);
    const opzioniApertura: OpzioniApertura = {
      accessiNoti: Object.keys(voce.accessi ?? {}),
      pretendiRadice: true,
      conUtenti: (voce.amministratori?.length ?? 0) > 0,
    };
    if (voce.radice !== undefined) opzioniApertura.radiceAttesa = voce.radice;
    if (opzioni.confermaFondatore !== undefined) {
      opzioniApertura.confermaFondatore = opzioni.confermaFondatore;
    }
    const note: string[] = [];
    let aperta: C | null = null;
    let usata: Copia | null = null;
    let letta: TestataBunch | null = null;
    for (const c of attive) {
      let luogo: Luogo;
      try {
        luogo = await this.luogoDi(c);
        // A kept place may serve a cached header of a file that has gone.
        luogo.rinfresca?.();
        letta = await this.apritore.leggiTestata(luogo);
      } catch (e) {
        note.push(`${c.descrizione}: ${testoErrore(e)}`);
        this.dimenticaLuogo(c.id);
        continue;
      }
      if (letta === null) {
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
    if (aperta === null || usata === null || letta === null) {
      throw new ErroreCassaforte(["Nessuna replica raggiungibile.", ...note].join("\n"));
    }
    this.cassaforte = aperta;
    this.copiaInUso = usata;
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
    try {
      await this.registro.segnaApertura(id);
    } catch {
      // As above.
    }
    this.avvisa();

    const stessa = () => this.cassaforte === aperta;
    const dopo = async () => {
      await this.riallinea(id);
      if (!stessa()) return;
      for (const passo of [
        () => this.dopoAperturaUtenti(),
        () => this.collegaSorelleNote(),
        () => this.applicaDepositi(),
      ]) {
        try {
          await passo();
        } catch {
          // Each follow-up is independent of the others.
        }
        if (!stessa()) return;
      }
    };
    if (opzioni.sottofondo === true) {
      this.lavoriInCorso++;
      const lavoro: Promise<void> = dopo()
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

  /** Closes the open Bunch (wiping its keys). Timers and kept places stay. */
  chiudi(): void {
    this.cassaforte?.chiudi();
    this.cassaforte = null;
    this.copiaInUso = null;
    this.ultimoAllineamento = null;
    this.ultimiDepositi = [];
    this.avvisa();
  }

  // ---- changes ----

  // A change holds the exit from its first step to its end, and marks its
  // Bunch changed before anything is written, so that a synchronisation
  // running meanwhile does not clear a waiting flag on a stale picture.
  private inizia(id: string | null): void {
    this.lavoriInCorso++;
    if (id !== null) this.generazioni.set(id, (this.generazioni.get(id) ?? 0) + 1);
    this.avvisa();
  }

  private finisci(): void {
    this.lavoriInCorso--;
    this.avvisa();
  }

  /**
   * Runs a change on the open Bunch. A refusal of the change itself goes to
   * the caller; a failure of the replica in use moves the Bunch to another
   * replica and tries once more there. A tombstone met in the replica in use
   * is recorded, never written around.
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
        if (uso !== null) await this.segnaLapideTrovata(c.id, uso.id, e.lapide);
        throw e;
      }
      if (uso !== null) this.dimenticaLuogo(uso.id);
      await this.ricaricaSicura();
      if (this.cassaforte !== c || this.copiaInUso?.id === uso?.id) throw e;
      return await fn(c);
    }
  }

  private async segnaLapideTrovata(id: string, idCopia: string, r: RecordLapide): Promise<void> {
    if (r.bunch !== id) return;
    this.lapidi.set(id + "|" + idCopia, r);
    this.dimenticaLuogo(idCopia);
    try {
      await this.registro.segnaLapide(id, idCopia, {
        quando: r.quando,
        nomeDispositivo: r.nomeDispositivo,
        etichetta: r.etichetta,
      });
    } catch {
      // The next synchronisation finds it again.
    }
  }

  /** Reloads the open Bunch, moving to another replica when the one in use fails. */
  async ricaricaSicura(): Promise<void> {
    const c = this.cassaforte;
    if (c === null) return;
    try {
      await c.ricarica();
      return;
    } catch {
      // Try the other replicas.
    }
    const originale = c.luogo;
    for (const copia of this.registro.copieAttive(c.id)) {
      if (copia.id === this.copiaInUso?.id) continue;
      try {
        const luogo = await this.luogoDi(copia);
        // Only a replica holding this very Bunch may take the writes.
        const t = await this.apritore.leggiTestata(luogo);
        if (t === null || !testateConcordi(t, c.testata)) throw new Error("testata diversa");
        c.cambiaLuogo(luogo);
        await c.ricarica();
        if (this.cassaforte !== c) return;
        this.copiaInUso = copia;
        return;
      } catch {
        this.dimenticaLuogo(copia.id);
      }
    }
    if (c.luogo !== originale) c.cambiaLuogo(originale);
  }

  /** Saves one login version and spreads it; answers the record id. */
  async salva(
    rec: string | null,
    testata: unknown,
    corpo: unknown,
    unisce?: string[],
    opzioni: { sottofondo?: boolean } = {},
  ): Promise<string> {
    this.inizia(this.cassaforte?.id ?? null);
    try {
      const r = await this.conCopiaInUso((c) => c.salva(rec, testata, corpo, unisce));
      this.avvisa();
      if (opzioni.sottofondo === true) this.diffondiInSottofondo(r.segmento);
      else await this.diffondiSegmento(r.segmento);
      return r.rec;
    } finally {
      this.finisci();
    }
  }

  elimina(rec: string): Promise<void> {
    return this.cambiaESpandi((c) => c.elimina(rec));
  }

  scriviMappa(nome: string, voci: Record<string, unknown>): Promise<void> {
    return this.cambiaESpandi((c) => c.scriviMappa(nome, voci));
  }

  private async cambiaESpandi(fn: (c: C) => Promise<Blocco>): Promise<void> {
    this.inizia(this.cassaforte?.id ?? null);
    try {
      const segmento = await this.conCopiaInUso(fn);
      this.avvisa();
      await this.diffondiSegmento(segmento);
    } finally {
      this.finisci();
    }
  }

  preferenza(etichetta: string, preferita: boolean): Promise<void> {
    return this.scriviMappa("preferenze", {
      ["etichetta:" + etichetta]: { t: new Date().toISOString(), preferita },
    });
  }

  preferite(): string[] {
    const c = this.cassaforte;
    if (c === null) return [];
    const m = c.mappa("preferenze");
    const voci = m instanceof Map ? [...m.entries()] : Object.entries(m);
    return voci
      .filter(
        ([k, v]) =>
          k.startsWith("etichetta:") && (v as { preferita?: unknown } | null)?.preferita === true,
      )
      .map(([k]) => k.slice("etichetta:".length))
      .sort(new Intl.Collator("it").compare);
  }

  /** Writes a new segment of the open Bunch to every replica. */
  async diffondiSegmento(segmento: Blocco): Promise<void> {
    const c = this.cassaforte;
    if (c === null) return;
    const id = c.id;
    const uso = this.copiaInUso?.id;
    // Replicas that already lacked something stay waiting even when they
    // take this segment: only a full synchronisation brings them up to date.
    const indietro = new Set(
      (this.registro.voce(id)?.copie ?? [])
        .filter((x) => x.daAllineare || (x.id !== uso && x.ultimoEsito !== "allineata"))
        .map((x) => x.id),
    );
    this.inizia(id);
    try {
      await this.registro.segnaDaAllineare(id);
      this.programmaDopoModifica(id);
      this.avvisa();
      const { pronte, mancate } = await this.copieRaggiungibili(id);
      const esiti = [...(await diffondiSuRepliche(c.testata, segmento, pronte)), ...mancate];
      await this.registro.segna(
        id,
        esiti.map((e) => ({
          id: e.id,
          ok: e.stato === "allineata" && !indietro.has(e.id),
          testo: testoEsito(e),
        })),
      );
      for (const e of esiti) if (e.stato === "irraggiungibile") this.dimenticaLuogo(e.id);
      if (this.registro.inAttesa(id) > 0 && this.timerRiprova === null) this.programmaRiprova();
    } finally {
      this.finisci();
    }
  }

  diffondiInSottofondo(segmento: Blocco): void {
    this.lavoriInCorso++;
    const lavoro: Promise<void> = this.diffondiSegmento(segmento)
      .catch(() => undefined)
      .finally(() => {
        this.diffusioni.delete(lavoro);
        this.finisci();
      });
    this.diffusioni.add(lavoro);
  }

  /** Waits until no background job runs, taking in those that start meanwhile. */
  async attendiDiffusioni(): Promise<void> {
    while (this.diffusioni.size > 0) await Promise.all([...this.diffusioni]);
  }

  /** A transfer file of a Bunch, from the replica in use or the first ready one. */
  async fileDiTrasferimento(id: string): Promise<Uint8Array> {
    if (this.cassaforte?.id === id && this.copiaInUso !== null) {
      try {
        return await fileTrasferimento(await this.luogoDi(this.copiaInUso));
      } catch {
        // Another replica may serve.
      }
    }
    const { pronte } = await this.copieRaggiungibili(id);
    for (const p of pronte) {
      try {
        return await fileTrasferimento(p.luogo);
      } catch {
        // The next one may.
      }
    }
    throw new ErroreCassaforte(TESTO_SENZA_TRASFERIMENTO);
  }

  // ---- full synchronisation ----

  /** The full synchronisation of one Bunch; null without an id. */
  async riallinea(
    id?: string | null,
    testata?: TestataBunch | null,
  ): Promise<RisultatoAllineamento | null> {
    if (id === undefined || id === null) return null;
    const generazione = this.generazioni.get(id) ?? 0;
    this.lavoriInCorso++;
    const prog: ProgressoSincronia = {
      idBunch: id,
      etichetta: this.registro.voce(id)?.etichetta ?? "",
      iniziata: Date.now(),
      passo: "cerco",
      fatto: 0,
      totale: 0,
      origine: this.prossimaOrigine,
      copie: this.registro.copieAttive(id).map((c) => ({
        id: c.id,
        descrizione: c.descrizione,
        tipo: c.tipo,
        occasionale: c.occasionale === true,
        stato: "attesa",
        ricevuti: 0,
      })),
    };
    this.prossimaOrigine = "automatica";
    this.sincronizzazione = prog;
    this.avvisa();
    const annota = (e: EsitoReplica) => {
      const voce = prog.copie.find((x) => x.id === e.id);
      if (voce === undefined) return;
      voce.stato = e.stato;
      voce.ricevuti = e.ricevuti;
      if (e.errore !== undefined) voce.errore = e.errore;
      voce.causa = causaDi(e);
      this.avvisa();
    };
    try {
      const { pronte: tutte, mancate } = await this.copieRaggiungibili(id);
      mancate.forEach(annota);
      const pronte = await this.separaLapidi(id, tutte);
      if (
        pronte.length === 0 &&
        this.registro.voce(id)?.copie.some((c) => c.lapide !== undefined)
      ) {
        throw new ErroreCassaforte(TESTO_LAPIDI_SYNC);
      }
      const rif = await this.testataDiRiferimento(id, testata, pronte);
      if (rif === null) throw new ErroreCassaforte(TESTO_SENZA_TESTATA);
      try {
        await this.riprendiConflitti(id, pronte);
      } catch {
        // Recovering conflict copies is a bonus; the sync goes on.
      }
      let elencati: ReadonlySet<string> = new Set<string>();
      const r = await allineaRepliche(rif, pronte, {
        fase: (passo, fatto, totale) => {
          Object.assign(prog, { passo, fatto, totale });
          this.avvisa();
        },
        copia: annota,
        elenchi: (unione) => {
          elencati = unione;
        },
      });
      if (this.cassaforte?.id === id) await this.riscriviPersi(pronte, r, elencati);
      r.copie.push(...mancate);
      r.completo = r.completo && mancate.length === 0;

      prog.passo = "controllo";
      this.avvisa();
      const invariata = (this.generazioni.get(id) ?? 0) === generazione;
      await this.registro.segna(
        id,
        r.copie.map((e) => ({
          id: e.id,
          ok: e.stato === "allineata" && invariata,
          testo: testoEsito(e),
        })),
      );
      for (const e of r.copie) if (e.stato === "irraggiungibile") this.dimenticaLuogo(e.id);
      const allineate = pronte.filter((p) =>
        r.copie.some((e) => e.id === p.id && e.stato === "allineata"),
      );
      await this.identificaCopie(id, allineate);
      if (this.cassaforte?.id === id) {
        this.ultimoAllineamento = r;
        await this.ricaricaSicura();
        try {
          await this.annotaViste(id, allineate);
        } catch {
          // Sightings are refreshed at a later synchronisation.
        }
      }
      if (this.timerRiprova === null && (!r.completo || this.registro.inAttesa(id) > 0)) {
        this.programmaRiprova();
      } else if (r.completo && this.registro.inAttesa() === 0) {
        this.tentativo = 0;
      }
      prog.esito = r.completo
        ? "ok"
        : r.copie.some((e) => e.stato === "allineata")
          ? "parziale"
          : "errore";
      return r;
    } catch (e) {
      prog.esito = "errore";
      prog.errore = testoErrore(e);
      throw e;
    } finally {
      prog.passo = "fine";
      prog.finita = Date.now();
      this.lavoriInCorso--;
      this.avvisa();
    }
  }

  /**
   * Writes back every segment the open Bunch accepted that no replica lists
   * any more: a cloud client that replaced a file with an older copy must not
   * make an acknowledged save disappear.
   */
  private async riscriviPersi(
    pronte: readonly CopiaPronta[],
    r: RisultatoAllineamento,
    elencati: ReadonlySet<string>,
  ): Promise<void> {
    const c = this.cassaforte;
    if (c === null || c.segmentiLetti === undefined || c.grezzi === undefined) return;
    const persi: Blocco[] = [];
    for (const nome of c.segmentiLetti) {
      const percorso = nome.startsWith("seg/") ? nome : "seg/" + nome;
      if (elencati.has(percorso)) continue;
      const dati = c.grezzi.get(nome) ?? c.grezzi.get(percorso);
      if (dati !== undefined) persi.push({ nome: percorso, dati });
    }
    if (persi.length === 0) return;
    await Promise.all(
      r.copie.map(async (e) => {
        if (e.stato !== "allineata" && e.stato !== "incompleta") return;
        const p = pronte.find((x) => x.id === e.id);
        if (p === undefined) return;
        try {
          if (p.luogo.scriviMolti !== undefined) {
            e.ricevuti += await p.luogo.scriviMolti(persi);
          } else {
            for (const b of persi)
              if (await p.luogo.scriviSeNonEsiste(b.nome, b.dati)) e.ricevuti++;
          }
        } catch (err) {
          e.stato = "irraggiungibile";
          e.errore = testoErrore(err);
        }
      }),
    );
    r.completo = r.copie.every((e) => e.stato === "allineata");
  }

  // ---- timers ----

  /** Arms the synchronisation of a changed Bunch, 30 s after the last change. */
  programmaDopoModifica(id: string): void {
    this.bunchDaRiallineare.add(id);
    if (this.timerDopoModifica !== null) clearTimeout(this.timerDopoModifica);
    this.scadenzaDopoModifica = Date.now() + ATTESA_DOPO_MODIFICA_MS;
    this.timerDopoModifica = setTimeout(() => {
      this.timerDopoModifica = null;
      void this.sincronizzaCambiati();
    }, ATTESA_DOPO_MODIFICA_MS);
  }

  private async sincronizzaCambiati(): Promise<void> {
    const ids = [...this.bunchDaRiallineare];
    this.bunchDaRiallineare.clear();
    this.avvisa();
    for (const id of ids) {
      try {
        await this.riallinea(id);
      } catch {
        // Its replicas stay waiting; the retry comes back to them.
      }
    }
    this.avvisa();
  }

  get sincronizzazioneProgrammata(): number | null {
    return this.timerDopoModifica !== null ? this.scadenzaDopoModifica : null;
  }

  /** Arms the next retry of waiting replicas on the schedule 2, 5, 15, 30, 60, 60… s. */
  programmaRiprova(): void {
    if (this.timerRiprova !== null) clearTimeout(this.timerRiprova);
    this.timerRiprova = null;
    if (this.registro.inAttesa() === 0 && this.registro.cancellatiConLavoro().length === 0) {
      this.tentativo = 0;
      return;
    }
    const secondi = SCALA_RIPROVA_S[this.tentativo] ?? 60;
    this.tentativo++;
    this.timerRiprova = setTimeout(() => {
      this.timerRiprova = null;
      void this.riallineaInAttesa().then(() => {
        if (this.timerRiprova === null) this.programmaRiprova();
        this.avvisa();
      });
    }, secondi * 1000);
    this.avvisa();
  }

  /**
   * Synchronises every Bunch with waiting replicas, then goes on with
   * unfinished deletions. Runs never overlap: a call during a run waits for
   * it and then makes one more run (calls meanwhile share that one).
   */
  riallineaInAttesa(): Promise<void> {
    if (this.corsaRiprova === null) {
      const corsa = this.eseguiRiallineamento().finally(() => {
        if (this.corsaRiprova === corsa) this.corsaRiprova = null;
      });
      this.corsaRiprova = corsa;
      return corsa;
    }
    if (this.prossimaRiprova === null) {
      this.prossimaRiprova = this.corsaRiprova.then(() => {
        this.prossimaRiprova = null;
        return this.riallineaInAttesa();
      });
    }
    return this.prossimaRiprova;
  }

  private async eseguiRiallineamento(): Promise<void> {
    for (const v of [...this.registro.cassaforti()]) {
      if (this.registro.inAttesa(v.id) === 0) continue;
      try {
        await this.riallinea(v.id);
      } catch {
        // Retried on the schedule.
      }
    }
    for (const c of this.registro.cancellatiConLavoro()) {
      try {
        await this.proseguiCancellazione(c.id);
      } catch {
        // Retried on the schedule.
      }
    }
  }

  impostaSincroniaPeriodica(minuti: number): void {
    if (this.timerPeriodico !== null) clearInterval(this.timerPeriodico);
    this.timerPeriodico = null;
    if (minuti > 0) {
      this.timerPeriodico = setInterval(() => void this.sincronizzaTutti(), minuti * 60_000);
    }
  }

  /** Synchronises every Bunch known here, unless a job is running. */
  async sincronizzaTutti(): Promise<void> {
    if (this.lavoriInCorso > 0) return;
    for (const v of [...this.registro.cassaforti()]) {
      if (this.registro.copieAttive(v.id).length === 0) continue;
      try {
        await this.riallinea(v.id);
      } catch {
        // Each Bunch reports its own state.
      }
    }
  }

  /** Cancels every timer (at exit). */
  fermaRiprova(): void {
    if (this.timerRiprova !== null) clearTimeout(this.timerRiprova);
    if (this.timerDopoModifica !== null) clearTimeout(this.timerDopoModifica);
    if (this.timerPeriodico !== null) clearInterval(this.timerPeriodico);
    this.timerRiprova = null;
    this.timerDopoModifica = null;
    this.timerPeriodico = null;
    this.avvisa();
  }

  get fase(): Fase {
    if (this.lavoriInCorso > 0) return "in-corso";
    if (this.timerDopoModifica !== null) return "in-attesa";
    if (this.registro.inAttesa() > 0) return this.timerRiprova !== null ? "in-attesa" : "errore";
    return "ferma";
  }

  /** No job running, no post-change sync pending, no waiting replica that is not occasional. */
  get puoUscire(): boolean {
    return (
      this.lavoriInCorso === 0 &&
      this.timerDopoModifica === null &&
      this.registro.inAttesaBloccanti() === 0
    );
  }

  /** Runs now what is pending, then answers whether the application may exit. */
  async tentaPrimaDiUscire(): Promise<boolean> {
    if (this.timerDopoModifica !== null) {
      clearTimeout(this.timerDopoModifica);
      this.timerDopoModifica = null;
      await this.sincronizzaCambiati();
    }
    await this.riallineaInAttesa();
    this.avvisa();
    return this.puoUscire;
  }

  // ---- the replica lifecycle and deletion steps the synchronisation calls ----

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
