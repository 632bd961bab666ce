// The full synchronisation of one Bunch as the manager runs it: the
// reachable replicas, the reference header, the copy of missing blocks
// (sincronia.ts), the segments no replica lists any more written back, the
// outcome recorded in the registry, and the progress record the screens show.

import { ErroreCassaforte } from "../base";
import { blocchiRicordati, motivi, segmentiPersi, type Cassaforte } from "../cassaforte";
import { testateConcordi, type Blocco, type TestataBunch } from "../formato";
import type { Luogo } from "../luoghi";
import { TempiGestore } from "./gestore-tempi";
import {
  copieDaVerificare,
  TESTO_LAPIDE_DA_VERIFICARE,
  TESTO_LAPIDE_FALSA,
  TESTO_LAPIDE_SEGNATA,
  TESTO_LAPIDI_SYNC,
  TESTO_SENZA_TESTATA,
  testataValida,
  type CassaforteGestita,
  type ProgressoSincronia,
} from "./gestore-tipi";
import {
  allineaRepliche,
  testoErrore,
  type CopiaPronta,
  type EsitoReplica,
  type RisultatoAllineamento,
} from "./sincronia";
import { causaDi, testoEsito } from "./esiti-replica";

export abstract class AllineamentoGestore<
  C extends CassaforteGestita = Cassaforte,
> extends TempiGestore<C> {
  /** Reloads the open Bunch, moving to another replica on failure (gestore-apertura.ts). */
  abstract ricaricaSicura(lascia?: boolean): Promise<void>;

  /** The full synchronisation of one Bunch; null without an id. */
  async riallinea(
    id?: string | null,
    testata?: TestataBunch | null,
  ): Promise<RisultatoAllineamento | null> {
    if (id === undefined || id === null) return null;
    const generazione = this.generazioni.get(id) ?? 0;
    this.lavoriInCorso++;
    this.disarmaDopoModifica(id);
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
      const {
        restano: pronte,
        sospese,
        respinte,
        daRigiudicare,
      } = await this.separaLapidi(id, tutte);
      // With no replica reached that still holds the Bunch, no opening here
      // could check these tombstones: they are recorded, and the Bunch
      // panel checks them with the password through the header each one
      // carries (or, with nothing but tombstones left here, takes the Bunch
      // off the list). Otherwise the open Bunch checks them.
      const daSegnare = pronte.length === 0;
      if (daSegnare) {
        for (const p of sospese) await this.segnaLapideTrovata(id, p.id, p.lapide);
      }
      // Left out of this run, reported like a replica that could not be reached.
      const inSospeso: EsitoReplica[] = sospese.map((p) => ({
        id: p.id,
        stato: "irraggiungibile",
        ricevuti: 0,
        errore: daSegnare ? TESTO_LAPIDE_SEGNATA : TESTO_LAPIDE_DA_VERIFICARE,
      }));
      inSospeso.forEach(annota);
      for (const p of respinte) {
        const voce = prog.copie.find((x) => x.id === p.id);
        if (voce !== undefined) voce.errore = TESTO_LAPIDE_FALSA;
      }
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
      const tenuti = this.registro.blocchiTenuti(id);
      // What the device remembers against replicas put back in time goes to
      // every replica that lacks it, as the blocks it holds do.
      const memoria = this.registro.memoria(id);
      const ricordati = memoria === undefined ? [] : blocchiRicordati(memoria);
      // Once a day each replica's every block is read back, in the
      // synchronisations that run in the background; never while the user
      // waits to exit.
      const daVerificare = this.inUscita
        ? new Set<string>()
        : copieDaVerificare(this.registro.copieAttive(id), Date.now());
      // A block of the replica in use that the open Bunch found damaged is
      // repaired now, whatever the day's check says.
      if (
        this.cassaforte?.id === id &&
        this.copiaInUso !== null &&
        [...(this.cassaforte.scartati?.values() ?? [])].includes(motivi.impronta)
      ) {
        daVerificare.add(this.copiaInUso.id);
      }
      const r = await allineaRepliche(rif, pronte, {
        tenuti: [...tenuti, ...ricordati],
        daVerificare,
        fase: (passo, fatto, totale) => {
          Object.assign(prog, { passo, fatto, totale });
          this.avvisa();
        },
        copia: annota,
        elenchi: (unione) => {
          elencati = unione;
        },
      });
      // Only when every replica was listed is a block missing from all of
      // them gone: one out of reach may well hold it.
      const tutteElencate =
        mancate.length === 0 &&
        inSospeso.length === 0 &&
        r.copie.every((e) => e.stato === "allineata" || e.stato === "incompleta");
      const persi =
        this.cassaforte?.id === id
          ? await this.riscriviPersi(pronte, r, elencati, [...tenuti, ...ricordati])
          : 0;
      // A replica whose tombstone was turned down fails for what it holds
      // (a tombstone, no Bunch): its outcome says why, not that a folder or
      // a file is missing.
      for (const e of r.copie) {
        if (e.stato !== "allineata" && respinte.some((p) => p.id === e.id)) {
          e.errore = TESTO_LAPIDE_FALSA;
          annota(e);
        }
      }
      r.copie.push(...mancate, ...inSospeso);
      r.completo = r.completo && mancate.length === 0 && inSospeso.length === 0;
      if (r.completo && tenuti.length > 0) {
        await this.registro.lasciaBlocchi(
          id,
          tenuti.map((b) => b.nome),
        );
      }

      prog.passo = "controllo";
      this.avvisa();
      const invariata = (this.generazioni.get(id) ?? 0) === generazione;
      await this.registro.segna(
        id,
        r.copie.map((e) => ({
          id: e.id,
          ok: e.stato === "allineata" && invariata,
          testo: testoEsito(e),
          verificata: e.verificata === true,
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
        // The open Bunch has now read what every replica brought: a
        // tombstone left out of the run is judged by who administers now.
        for (const p of await this.rigiudicaLapidi(id, daRigiudicare)) {
          const voce = prog.copie.find((x) => x.id === p.id);
          if (voce !== undefined) voce.errore = TESTO_LAPIDE_FALSA;
        }
        await this.confrontaMemoria(id, tutteElencate ? persi : 0, tutteElencate);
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
   * make an acknowledged save disappear. Answers how many segments no
   * replica listed, those the blocks kept here (`tenuti`, written by the
   * synchronisation itself) included: each is a replica gone back in time.
   */
  private async riscriviPersi(
    pronte: readonly CopiaPronta[],
    r: RisultatoAllineamento,
    elencati: ReadonlySet<string>,
    tenuti: readonly Blocco[],
  ): Promise<number> {
    const c = this.cassaforte;
    if (c === null || c.segmentiLetti === undefined || c.grezzi === undefined) return 0;
    const giaScritti = new Set(tenuti.map((b) => b.nome));
    const mancati = new Set<string>();
    for (const b of tenuti)
      if (b.nome.startsWith("seg/") && !elencati.has(b.nome)) mancati.add(b.nome);
    const persi: Blocco[] = [];
    for (const nome of c.segmentiLetti) {
      const percorso = nome.startsWith("seg/") ? nome : "seg/" + nome;
      if (elencati.has(percorso)) continue;
      mancati.add(percorso);
      if (giaScritti.has(percorso)) continue;
      const dati = c.grezzi.get(nome) ?? c.grezzi.get(percorso);
      if (dati !== undefined) persi.push({ nome: percorso, dati });
    }
    if (persi.length === 0) return mancati.size;
    await Promise.all(
      r.copie.map(async (e) => {
        if (e.stato !== "allineata" && e.stato !== "incompleta") return;
        const p = pronte.find((x) => x.id === e.id);
        if (p === undefined) return;
        try {
          e.ricevuti += await scriviBlocchi(p.luogo, persi);
        } catch (err) {
          e.stato = "irraggiungibile";
          e.errore = testoErrore(err);
        }
      }),
    );
    r.completo = r.copie.every((e) => e.stato === "allineata");
    return mancati.size;
  }

  /**
   * After a synchronisation of the open Bunch: the comparison owed since its
   * opening (did the replica in use lack blocks this device remembers? do
   * all the replicas together hold fewer segments than it had seen?), what
   * this run wrote back, and then what the device remembers, brought up to
   * date. The count of segments waits for a run that listed every replica.
   */
  private async confrontaMemoria(
    id: string,
    riscrittiOra: number,
    tutteElencate: boolean,
  ): Promise<void> {
    const c = this.cassaforte;
    if (c === null || c.id !== id) return;
    const attesa = this.memoriaDaConfrontare?.idBunch === id ? this.memoriaDaConfrontare : null;
    let riscritti = riscrittiOra;
    let descrizione: string | null = null;
    let persi = 0;
    if (attesa !== null) {
      if (attesa.riscritti > 0) {
        riscritti += attesa.riscritti;
        descrizione = attesa.descrizione;
        attesa.riscritti = 0;
      }
      if (tutteElencate) {
        const visti = attesa.memoria.visti;
        if (visti !== undefined && c.grezzi !== undefined)
          persi = segmentiPersi(visti, c.grezzi.keys());
        this.memoriaDaConfrontare = null;
      }
    }
    if (persi > 0 || riscritti > 0) {
      const prima = this.indietro?.idBunch === id ? this.indietro : null;
      this.indietro = {
        idBunch: id,
        descrizione: descrizione ?? prima?.descrizione ?? null,
        persi: persi + (prima?.persi ?? 0),
        riscritti: riscritti + (prima?.riscritti ?? 0),
      };
      this.avvisa();
    }
    await this.ricordaMemoria();
  }

  /**
   * Remembers what the open Bunch accepted that must never go back; a
   * failure waits for the next time. While the comparison owed since the
   * opening waits, the segments seen are not replaced: they are its evidence.
   */
  protected async ricordaMemoria(): Promise<void> {
    const c = this.cassaforte;
    if (c === null || c.memoriaDaTenere === undefined) return;
    try {
      const m = c.memoriaDaTenere();
      if (this.confrontoInAttesa(c.id)) delete m.visti;
      await this.registro.ricordaMemoria(c.id, m);
    } catch {
      // Remembered at the next synchronisation.
    }
  }

  /** Whether the comparison owed since the opening of this Bunch still waits. */
  protected confrontoInAttesa(id: string): boolean {
    return this.memoriaDaConfrontare?.idBunch === id;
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
}

/** Writes blocks a place may lack, all at once where it can; answers how many it took. */
export async function scriviBlocchi(luogo: Luogo, blocchi: readonly Blocco[]): Promise<number> {
  if (blocchi.length === 0) return 0;
  if (luogo.scriviMolti !== undefined) return luogo.scriviMolti(blocchi);
  let scritti = 0;
  for (const b of blocchi) if (await luogo.scriviSeNonEsiste(b.nome, b.dati)) scritti++;
  return scritti;
}
