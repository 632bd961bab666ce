// A replica's whole life on this device: creating a Bunch and adding the
// places that hold one, sisters and conversions to a single file,
// dissociating, associating again and removing records, identities, the
// occasional and dead marks, and the deletion of one replica of the open
// Bunch. The seams the synchronisation calls (conflict copies, sightings,
// linking the sisters other devices saw) live in gestore-ciclo-vita.ts.

import { ErroreCassaforte } from "../base";
import { Cassaforte } from "../cassaforte";
import type { ParametriKdf } from "../cripto";
import { testateConcordi } from "../formato";
import {
  FileReplica,
  percorsoRisolto,
  rifGiaRegistrato,
  sorteDiCopia,
  type Luogo,
  type Sorte,
} from "../luoghi";
import {
  MAPPA_SORELLE,
  NOME_IDENTITA,
  PREFISSO_SCHEDA,
  avvisiFamiglia,
  copieDuplicate,
  identitaReplica,
  riassuntoDiFamiglia,
  sorelleDaMappa,
  type AvvisoFamiglia,
  type Copia,
  type DatiFamiglia,
  type EsitoAggiunta,
  type GruppoDuplicati,
  type InfoCopia,
  type Registro,
  type RiassuntoFamiglia,
  type Sorella,
  type Voce,
} from "../registro";
import { AperturaGestore } from "./gestore-apertura";
import type {
  ApritoreCassaforti,
  Avanzamento,
  CassaforteGestita,
  ConflittoRipreso,
  DatiNuovoBunch,
  FabbricaLuoghi,
  OpzioniGestore,
} from "./gestore-tipi";
import type { RisultatoAllineamento } from "./sincronia";
import { Consegna } from "./consegna-creato";
import {
  TESTO_ALTRO_BUNCH,
  TESTO_APRI_PER_CANCELLARE,
  TESTO_APRI_PER_MORTA,
  TESTO_CANCELLA_IN_USO,
  TESTO_CARTELLA_VECCHIA,
  TESTO_COPIA_DELLA_IN_USO,
  TESTO_GIA_FILE,
  TESTO_IDENTITA_NON_SCRITTA,
  TESTO_MORTA_IN_USO,
  TESTO_NESSUNA_DA_COPIARE,
  TESTO_NON_APERTO,
  TESTO_NON_CANCELLABILE,
  TESTO_NON_FILE,
  TESTO_PRIMA_DI_CANCELLARE,
  TESTO_PRIMA_DI_DISSOCIARE,
  TESTO_REPLICA_NON_TROVATA,
  TESTO_RIMUOVI_IN_USO,
  TESTO_SENZA_BUNCH,
  TESTO_SOLA_ATTIVA,
  TESTO_SOLO_FILE,
  TESTO_SOLO_FILE_CONVERTI,
  TESTO_UNICA_REPLICA,
} from "./testi-repliche";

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
    return this.comeAperta(await this.consegna.crea(luogo, dati), luogo, info);
  }

  /**
   * Registers `luogo` as the first replica of the Bunch `c`, already open
   * here, and makes it the open Bunch with that replica in use. Answers the
   * registry entry; on failure `c` is closed.
   */
  protected async comeAperta(c: C, luogo: Luogo, info: InfoCopia): Promise<Voce> {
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
   * Makes `c`, already open here on `luogo`, the open Bunch with the
   * replica `idCopia` (registered, at that place) in use: the opening takes
   * it as it stands instead of deriving the password again. Should the
   * opening settle on another replica or fail, `c` is closed.
   */
  protected async apriConsegnata(
    c: C,
    idCopia: string,
    luogo: Luogo,
    password: string,
  ): Promise<C> {
    this.luoghi.set(idCopia, Promise.resolve(luogo));
    this.consegna.prepara(c);
    try {
      return await this.apri(c.id, password, idCopia, { consegnata: true });
    } finally {
      if (this.aperta !== c) this.consegna.scarta(c);
    }
  }

  /** Creates a Bunch in `luogo` without registering it; answered open. */
  protected creaSenzaRegistrare(luogo: Luogo, dati: DatiNuovoBunch): Promise<C> {
    return this.consegna.crea(luogo, dati);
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

  // ---- sisters and conversions ----

  /**
   * Makes `luogo` a replica of Bunch `id`: a place that holds no Bunch gets
   * this one written by the synchronisation answered; a place that already
   * holds it is only registered; one holding another Bunch is refused.
   */
  async creaSorella(
    id: string,
    luogo: Luogo,
    info: InfoCopia,
    avanza?: Avanzamento,
  ): Promise<RisultatoAllineamento | null> {
    const letta = await this.apritore.leggiTestata(luogo);
    if (letta !== null && letta.id !== id) throw new ErroreCassaforte(TESTO_ALTRO_BUNCH);
    const testata =
      this.cassaforte?.id === id
        ? this.cassaforte.testata
        : await this.testataDaUnaCopia((await this.copieRaggiungibili(id)).pronte);
    if (testata === null) throw new ErroreCassaforte(TESTO_NESSUNA_DA_COPIARE);
    const r = await this.registro.aggiungiCopia(testata, {
      ...info,
      daCreare: letta === null,
    });
    this.luoghi.set(r.copia.id, Promise.resolve(luogo));
    this.avvisa();
    return this.conAvanzamento(id, avanza, () => this.riallinea(id, testata));
  }

  /**
   * Copies a folder replica into a single file, and dissociates the folder
   * only once the file ended in line: until then both stay.
   */
  async convertiInFile(
    id: string,
    idCopia: string,
    luogo: Luogo,
    info: InfoCopia,
    avanza?: Avanzamento,
  ): Promise<{ esito: RisultatoAllineamento | null; dissociata: boolean }> {
    const copia = this.registro.copia(id, idCopia);
    if (copia === undefined) throw new ErroreCassaforte(TESTO_REPLICA_NON_TROVATA);
    if (copia.formato === "file") throw new ErroreCassaforte(TESTO_GIA_FILE);
    if (info.formato !== "file") throw new ErroreCassaforte(TESTO_NON_FILE);
    const prima = new Set((this.registro.voce(id)?.copie ?? []).map((c) => c.id));
    const esito = await this.creaSorella(id, luogo, info, avanza);
    const nuova = (this.registro.voce(id)?.copie ?? []).find(
      (c) => !prima.has(c.id) && c.formato === "file",
    );
    const allineata =
      nuova !== undefined &&
      esito?.copie.some((e) => e.id === nuova.id && e.stato === "allineata") === true;
    if (!allineata) return { esito, dissociata: false };
    try {
      await this.dissocia(id, idCopia);
    } catch (e) {
      if (e instanceof ErroreCassaforte) return { esito, dissociata: false };
      throw e;
    }
    return { esito, dissociata: true };
  }

  // ---- the records ----

  /**
   * Dissociates a replica. The one in use of the open Bunch is left only
   * after a full synchronisation, for another active replica that ended in
   * line with it: dissociating it otherwise could strand writes it alone
   * holds.
   */
  async dissocia(id: string, idCopia: string): Promise<void> {
    const c = this.cassaforte;
    if (c !== null && c.id === id && this.copiaInUso?.id === idCopia) {
      const altre = this.registro
        .copieAttive(id)
        .filter((x) => x.id !== idCopia && x.morta !== true);
      if (altre.length === 0) throw new ErroreCassaforte(TESTO_SOLA_ATTIVA);
      if (!(await this.passaAdAllineata(c, idCopia))) {
        throw new ErroreCassaforte(TESTO_PRIMA_DI_DISSOCIARE);
      }
    }
    await this.registro.dissocia(id, idCopia);
    this.avvisa();
  }

  /** Syncs, then moves the open Bunch to another replica that ended in line. */
  private async passaAdAllineata(c: C, lasciata: string): Promise<boolean> {
    let r: RisultatoAllineamento | null = null;
    try {
      r = await this.riallinea(c.id);
    } catch {
      return false;
    }
    if (this.cassaforte !== c || r === null) return false;
    const originale = c.luogo;
    for (const copia of this.registro.copieAttive(c.id)) {
      if (copia.id === lasciata || copia.morta === true) continue;
      if (!r.copie.some((e) => e.id === copia.id && e.stato === "allineata")) continue;
      try {
        const luogo = await this.luogoDi(copia);
        const t = await this.apritore.leggiTestata(luogo);
        if (t === null || !testateConcordi(t, c.testata)) continue;
        c.cambiaLuogo(luogo);
        await c.ricarica();
        if (this.cassaforte !== c) return false;
        this.copiaInUso = copia;
        this.avvisa();
        return true;
      } catch {
        if (c.luogo !== originale) c.cambiaLuogo(originale);
      }
    }
    if (c.luogo !== originale) {
      c.cambiaLuogo(originale);
      try {
        await c.ricarica();
      } catch {
        // Its state says why.
      }
    }
    return false;
  }

  /** Undoes a dissociation (the replica waits) and answers a full synchronisation, or null. */
  async riassocia(id: string, idCopia: string): Promise<RisultatoAllineamento | null> {
    await this.registro.riassocia(id, idCopia);
    this.avvisa();
    try {
      return await this.riallinea(id);
    } catch {
      return null;
    }
  }

  /** Forgets a replica record; nothing in the place is touched. */
  async rimuovi(id: string, idCopia: string): Promise<void> {
    if (this.cassaforte?.id === id && this.copiaInUso?.id === idCopia) {
      throw new ErroreCassaforte(TESTO_RIMUOVI_IN_USO);
    }
    await this.registro.rimuoviCopia(id, idCopia);
    this.dimenticaLuogo(idCopia);
    this.avvisa();
  }

  /** A new identity for a replica file copied by hand, which carried its original's. */
  async nuovaIdentita(id: string, idCopia: string): Promise<string> {
    const copia = this.registro.copia(id, idCopia);
    if (copia === undefined) throw new ErroreCassaforte(TESTO_REPLICA_NON_TROVATA);
    if (copia.formato !== "file") throw new ErroreCassaforte(TESTO_SOLO_FILE_CONVERTI);
    const luogo = await this.luogoDi(copia);
    if (!(luogo instanceof FileReplica)) throw new ErroreCassaforte(TESTO_SOLO_FILE);
    let nuova: string | null = null;
    try {
      await luogo.riscriviSenza([NOME_IDENTITA]);
      luogo.rinfresca();
      nuova = await identitaReplica(luogo, id, true, this.casuali);
    } catch {
      nuova = null;
    }
    if (nuova === null) throw new ErroreCassaforte(TESTO_IDENTITA_NON_SCRITTA);
    await this.registro.impostaIdentita(id, idCopia, nuova);
    this.avvisa();
    return nuova;
  }

  // ---- marks shared through the sister map ----

  /** Marks a replica occasional here, and in its card for every device. */
  async impostaOccasionale(id: string, idCopia: string, si: boolean): Promise<void> {
    await this.registro.impostaOccasionale(id, idCopia, si);
    const copia = this.registro.copia(id, idCopia);
    if (this.cassaforte?.id === id && copia?.idGlobale !== undefined) {
      await this.scriviScheda(copia.idGlobale, {
        tipo: copia.tipo,
        descrizione: copia.descrizione,
        t: new Date().toISOString(),
        occasionale: si,
      });
    }
    this.avvisa();
  }

  /**
   * Declares a replica dead (or alive again) for every device: it is no
   * longer waited for nor synchronised. Bringing it back synchronises.
   */
  async dichiaraMorta(idGlobale: string, si: boolean): Promise<void> {
    const c = this.cassaforte;
    if (c === null) throw new ErroreCassaforte(TESTO_APRI_PER_MORTA);
    // The record of the replica in use as it is now: its identity may be newer than the opening.
    const uso =
      this.copiaInUso === null ? undefined : this.registro.copia(c.id, this.copiaInUso.id);
    if (uso?.idGlobale === idGlobale) throw new ErroreCassaforte(TESTO_MORTA_IN_USO);
    const ora = new Date().toISOString();
    await this.scriviScheda(idGlobale, { t: ora, morta: si ? ora : "" });
    await this.registro.segnaMorta(c.id, idGlobale, si);
    this.avvisa();
    if (!si) {
      try {
        await this.riallinea(c.id);
      } catch {
        // The replica reports its own state.
      }
    }
  }

  private async scriviScheda(idGlobale: string, campi: Record<string, unknown>): Promise<void> {
    const c = this.cassaforte;
    if (c === null) return;
    const chiave = PREFISSO_SCHEDA + idGlobale;
    const m = c.mappa(MAPPA_SORELLE);
    const prima = m instanceof Map ? m.get(chiave) : (m as Record<string, unknown>)[chiave];
    const base =
      typeof prima === "object" && prima !== null ? (prima as Record<string, unknown>) : {};
    await this.scriviMappa(MAPPA_SORELLE, { [chiave]: { ...base, ...campi } });
  }

  // ---- views for the screens ----

  /** The sisters of the open Bunch; none without one. */
  sorelle(): Sorella[] {
    const c = this.cassaforte;
    return c === null ? [] : sorelleDaMappa(c.mappa(MAPPA_SORELLE));
  }

  /** The blocks brought back from conflict copies and old revisions since the page started. */
  conflittiRipresi(id: string): ConflittoRipreso[] {
    return [...((this.conflitti.get(id) ?? []) as ConflittoRipreso[])];
  }

  /** The family warnings of the open Bunch; none for another. */
  statoFamiglia(id: string): AvvisoFamiglia[] {
    const d = this.datiFamiglia(id);
    return d === null ? [] : avvisiFamiglia(d);
  }

  /** The family summary of the open Bunch, or null. */
  riassuntoFamiglia(id: string): RiassuntoFamiglia | null {
    const d = this.datiFamiglia(id);
    return d === null ? null : riassuntoDiFamiglia(d);
  }

  /** The groups of records here that hold one replica identity. */
  duplicati(id: string): GruppoDuplicati[] {
    return copieDuplicate(this.registro.voce(id)?.copie ?? []);
  }

  private datiFamiglia(id: string): DatiFamiglia | null {
    const voce = this.registro.voce(id);
    if (this.cassaforte?.id !== id || voce === undefined) return null;
    const d: DatiFamiglia = {
      sorelle: this.sorelle(),
      qui: voce.copie,
      dispositivo: this.registro.dispositivo,
    };
    if (voce.nonQui !== undefined) d.nonQui = voce.nonQui;
    return d;
  }

  // ---- deleting one replica ----

  /** What deleting the Bunch here does to a replica: destroyed, or a tombstone for the others. */
  sorteReplica(copia: Copia): Sorte {
    return sorteDiCopia(copia);
  }

  /** The names of the other devices that see the open Bunch only through this replica. */
  dispositiviSoloSu(idGlobale: string | undefined): string[] {
    if (idGlobale === undefined || idGlobale === "") return [];
    const perDispositivo = new Map<string, { nome: string; viste: Set<string> }>();
    for (const s of this.sorelle()) {
      if (s.morta !== undefined) continue;
      for (const v of s.viste) {
        if (v.dispositivo === this.registro.dispositivo) continue;
        let d = perDispositivo.get(v.dispositivo);
        if (d === undefined) {
          d = { nome: v.nomeDispositivo, viste: new Set() };
          perDispositivo.set(v.dispositivo, d);
        }
        d.viste.add(s.id);
      }
    }
    return [...perDispositivo.values()]
      .filter((d) => d.viste.size === 1 && d.viste.has(idGlobale))
      .map((d) => d.nome);
  }

  /**
   * Why deleting this replica would be refused before any synchronisation,
   * or null when only the synchronisation is left to judge it: the screens
   * ask this before the slow confirmation, so the user never confirms a
   * deletion the manager was always going to refuse.
   */
  rifiutoCancellaReplica(id: string, idCopia: string): string | null {
    const c = this.cassaforte;
    if (c === null || c.id !== id) return TESTO_APRI_PER_CANCELLARE;
    const copia = this.registro.copia(id, idCopia);
    if (copia === undefined) return TESTO_REPLICA_NON_TROVATA;
    const uso = this.copiaInUso?.id;
    if (uso === idCopia) return TESTO_CANCELLA_IN_USO;
    if (copia.formato !== "file") return TESTO_CARTELLA_VECCHIA;
    // A file copied by hand carries the identity of the replica in use:
    // declaring it dead, as the deletion does, would strike that one.
    const inUso = uso === undefined ? undefined : this.registro.copia(id, uso);
    if (copia.idGlobale !== undefined && inUso?.idGlobale === copia.idGlobale) {
      return TESTO_COPIA_DELLA_IN_USO;
    }
    // The replica in use alone would be left: one place holding the whole
    // Bunch, which is what deleting replicas must never lead to.
    const altre = this.registro
      .copieAttive(id)
      .filter((x) => x.id !== idCopia && x.id !== uso && x.morta !== true);
    if (altre.length === 0) return TESTO_UNICA_REPLICA;
    const soli = this.dispositiviSoloSu(copia.idGlobale);
    if (soli.length > 0) {
      return `«${soli.join("», «")}» usa soltanto questa replica: collegalo prima a un'altra, altrimenti resta senza dati.`;
    }
    return null;
  }

  /**
   * Deletes one single-file replica of the open Bunch, once it and another
   * replica are in line and no other device depends on it alone: it is
   * declared dead first, so every device stops waiting for it.
   */
  async cancellaReplica(
    id: string,
    idCopia: string,
  ): Promise<{ descrizione: string; esito: "cancellata" }> {
    const rifiuto = this.rifiutoCancellaReplica(id, idCopia);
    if (rifiuto !== null) throw new ErroreCassaforte(rifiuto);
    const copia = this.registro.copia(id, idCopia)!;
    let r: RisultatoAllineamento | null = null;
    try {
      r = await this.riallinea(id);
    } catch {
      r = null;
    }
    const inLinea = (x: string) =>
      r?.copie.some((e) => e.id === x && e.stato === "allineata") === true;
    if (!inLinea(idCopia) || !(r?.copie ?? []).some((e) => e.id !== idCopia && inLinea(e.id))) {
      throw new ErroreCassaforte(TESTO_PRIMA_DI_CANCELLARE);
    }
    if (copia.idGlobale !== undefined) {
      await this.dichiaraMorta(copia.idGlobale, true);
      try {
        await this.riallinea(id);
      } catch {
        // The death reaches the others at their next synchronisation.
      }
    }
    const luogo = await this.luogoDi(copia);
    if (!(luogo instanceof FileReplica)) throw new ErroreCassaforte(TESTO_NON_CANCELLABILE);
    await luogo.distruggi();
    await this.registro.rimuoviCopia(id, idCopia);
    this.dimenticaLuogo(idCopia);
    this.avvisa();
    return { descrizione: copia.descrizione, esito: "cancellata" };
  }

  /** Runs `fn`, telling `avanza` the steps of this Bunch's synchronisation meanwhile. */
  private async conAvanzamento<T>(
    id: string,
    avanza: Avanzamento | undefined,
    fn: () => Promise<T>,
  ): Promise<T> {
    if (avanza === undefined) return fn();
    const ascolta = () => {
      const s = this.sincronizzazione;
      if (s?.idBunch === id) avanza(s.passo, s.fatto, s.totale);
    };
    this.addEventListener("cambio", ascolta);
    try {
      return await fn();
    } finally {
      this.removeEventListener("cambio", ascolta);
    }
  }
}
