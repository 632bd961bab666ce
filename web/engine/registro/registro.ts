// The device registry: what this device (browser profile or web view) knows
// of its Bunches and of the replicas through which it reaches them.
//
// It holds no password and no key in clear: where the replicas are, which of
// them wait for changes, the outcome of their last synchronisation, and a few
// public things remembered from each Bunch (header, trust root,
// administrators, this user's encrypted access blocks, its deposit key, and
// the signed, encrypted blocks that a replica put back in time must be given
// back).
//
// Every change goes through `modifica`: inside the page the changes run one
// after another, across pages they take the named lock, and each one is made
// on a copy of the freshly stored record inside one storage transaction. The
// live record is replaced by that copy only once it is stored, so a failed
// save never leaves in memory a state that the store does not hold, and no
// page ever overwrites another page's change.

import { eReplicaDanneggiata } from "../base";
import { leggiMemoria, unisciMemoria, type MemoriaBunch, type VistiSegmenti } from "../cassaforte";
import { daBase64url } from "../cripto";
import { nuovoIdDispositivo, type Blocco } from "../formato";
import { stessaVoceDi, type Copia, type SegnoLapide, type Sorte } from "../luoghi";
import type { ArchivioDati, RecordRegistro } from "./archivio-registro";
import {
  controllaDati,
  TESTO_SCONOSCIUTO,
  type Cancellato,
  type CopiaDaSistemare,
  type DatiRegistro,
  type EsitoCopia,
  type FonteCasuale,
  type InfoCopia,
  type Intestazione,
  type OltreCancellazione,
  type RisultatoAggiunta,
  type TestataRicordata,
  type Voce,
} from "./dati-registro";
import {
  attiva,
  daAllineare,
  inAttesaCopia,
  lascia,
  segnaEsiti,
  spostaPreferenza,
  stessaTestata,
  tieni,
} from "./voce-registro";

function testoCancellato(c: Cancellato): string {
  if (c.sostituitoDa !== undefined) {
    return (
      "Questa è la vecchia versione di «" +
      c.etichetta +
      "», lasciata da un cambio di password: il Bunch nuovo è quello in uso. Non la riaggiungo; se ti serve davvero (per riprendere modifiche rimaste solo qui), togli prima la vecchia versione dall'elenco dei Bunch cancellati, in fondo al pannello."
    );
  }
  return (
    "Il Bunch «" +
    c.etichetta +
    "» è stato cancellato da questo dispositivo: non lo riaggiungo. Se vuoi davvero recuperarlo, usa «Permetti di riaggiungerlo…» fra i Bunch cancellati."
  );
}

export class Registro {
  private dati: DatiRegistro;
  private readonly archivio: ArchivioDati;
  private readonly casuali: FonteCasuale;
  private readonly adesso: () => number;
  // Changes of this page run one after another: the next starts when the
  // previous one has been stored or has failed.
  private catena: Promise<unknown> = Promise.resolve();

  constructor(
    dati: DatiRegistro,
    archivio: ArchivioDati,
    casuali: FonteCasuale,
    adesso: () => number = Date.now,
  ) {
    this.dati = dati;
    this.archivio = archivio;
    this.casuali = casuali;
    this.adesso = adesso;
  }

  /**
   * Loads the registry, or makes a new one with a fresh device id. Either way
   * it is saved at once, inside a change: when two pages start together on a
   * fresh profile, the second one takes the record the first stored, and both
   * end with one device id.
   */
  static async carica(
    archivio: ArchivioDati,
    casuali: FonteCasuale,
    adesso: () => number = Date.now,
  ): Promise<Registro> {
    const letto = await archivio.carica();
    const dati: DatiRegistro =
      letto === null
        ? { v: 1, dispositivo: nuovoIdDispositivo(casuali), cassaforti: [] }
        : controllaDati(letto);
    const r = new Registro(dati, archivio, casuali, adesso);
    await r.salva();
    return r;
  }

  // ---- readers of the live record ----

  get dispositivo(): string {
    return this.dati.dispositivo;
  }

  get nomeDispositivo(): string {
    return this.dati.nomeDispositivo ?? this.dati.dispositivo;
  }

  /** The live record; read it, never change it (changes go through `modifica`). */
  get record(): Readonly<DatiRegistro> {
    return this.dati;
  }

  cassaforti(): Voce[] {
    return this.dati.cassaforti;
  }

  voce(id: string): Voce | undefined {
    return this.dati.cassaforti.find((v) => v.id === id);
  }

  copia(id: string, idCopia: string): Copia | undefined {
    return this.voce(id)?.copie.find((c) => c.id === idCopia);
  }

  copiaDaIdentita(id: string, idGlobale: string): Copia | undefined {
    return this.voce(id)?.copie.find((c) => c.idGlobale === idGlobale);
  }

  /** The active replicas: the preferred one first, then the others in their order. */
  copieAttive(id: string): Copia[] {
    const v = this.voce(id);
    if (v === undefined) return [];
    const attive = v.copie.filter(attiva);
    const i = attive.findIndex((c) => c.id === v.copiaPreferita);
    if (i > 0) attive.unshift(...attive.splice(i, 1));
    return attive;
  }

  /**
   * The disk paths of every replica this device knows, in use or not, and of
   * those left behind by a deletion: writing over any of them would destroy
   * a replica's blocks.
   */
  percorsiRepliche(): string[] {
    const copie = [
      ...this.dati.cassaforti.flatMap((v) => v.copie),
      ...(this.dati.cancellati ?? []).flatMap((c) => [...(c.restano ?? []), ...(c.lapidi ?? [])]),
    ];
    return copie
      .filter((c) => c.tipo === "disco" && typeof c.rif === "string")
      .map((c) => c.rif as string);
  }

  /** The blocks kept for a Bunch until every active replica holds them. */
  blocchiTenuti(id: string): Blocco[] {
    const tenuti = this.voce(id)?.tenuti ?? {};
    const blocchi: Blocco[] = [];
    for (const [nome, testo] of Object.entries(tenuti)) {
      try {
        blocchi.push({ nome, dati: daBase64url(testo) });
      } catch {
        // A damaged entry is worth nothing; the replicas decide.
      }
    }
    return blocchi;
  }

  /** Keeps blocks of a Bunch until `lasciaBlocchi` says every active replica holds them. */
  tieniBlocchi(id: string, blocchi: readonly Blocco[]): Promise<void> {
    return this.suVoce(id, (v) => tieni(v, blocchi));
  }

  lasciaBlocchi(id: string, nomi: Iterable<string>): Promise<void> {
    const via = new Set(nomi);
    const tenuti = this.voce(id)?.tenuti;
    if (tenuti === undefined || !Object.keys(tenuti).some((n) => via.has(n))) {
      return Promise.resolve();
    }
    return this.suVoce(id, (v) => lascia(v, via));
  }

  /**
   * The record of one spread segment, in a single store: every active replica
   * marked to align, the block kept, the outcomes written, and the block let
   * go when `lasciaBlocco` says every replica holds it. The same record as
   * `segnaDaAllineare`, `tieniBlocchi`, `segna` and `lasciaBlocchi` in turn.
   */
  registraDiffusione(
    id: string,
    blocco: Blocco,
    esiti: EsitoCopia[],
    lasciaBlocco: boolean,
    visti?: VistiSegmenti,
  ): Promise<void> {
    return this.suVoce(id, (v) => {
      daAllineare(v);
      tieni(v, [blocco]);
      segnaEsiti(v, esiti, this.ora());
      if (lasciaBlocco) lascia(v, new Set([blocco.nome]));
      // The save just spread counts among the segments seen: a replica put
      // back to before it is noticed even with no synchronisation between.
      if (visti !== undefined) {
        const m = leggiMemoria(v.memoria) ?? { epoca: 0, blocchi: {} };
        v.memoria = { ...m, visti };
      }
    });
  }

  cancellato(id: string): Cancellato | undefined {
    return this.dati.cancellati?.find((c) => c.id === id);
  }

  cancellatiConLavoro(): Cancellato[] {
    return (this.dati.cancellati ?? []).filter((c) => (c.restano?.length ?? 0) > 0);
  }

  cancellatiTutti(): Cancellato[] {
    return structuredClone(this.dati.cancellati ?? []);
  }

  /** Waiting replicas of one Bunch, or of all. */
  inAttesa(id?: string): number {
    const voci = id === undefined ? this.dati.cassaforti : [this.voce(id)];
    let n = 0;
    for (const v of voci) for (const c of v?.copie ?? []) if (inAttesaCopia(c)) n++;
    return n;
  }

  /** Waiting replicas, over all Bunches, that hold back the exit (not occasional). */
  inAttesaBloccanti(): number {
    let n = 0;
    for (const v of this.dati.cassaforti)
      for (const c of v.copie) {
        // A replica that only the user can repair would hold the exit for ever.
        if (eReplicaDanneggiata(c.ultimoEsito)) continue;
        if (inAttesaCopia(c) && c.occasionale !== true) n++;
      }
    return n;
  }

  // ---- the change protocol ----

  /**
   * Reloads, applies `cambia` to a copy of the fresh record, stores it and
   * only then makes it the live record; answers what `cambia` answered.
   * `cambia` is synchronous. When it throws or the store fails, nothing is
   * stored and the live record is the freshly loaded one.
   */
  modifica<T>(cambia: (dati: DatiRegistro) => T): Promise<T> {
    const lavoro = this.catena.then(() => this.archivio.conBlocco(() => this.applica(cambia)));
    this.catena = lavoro.catch(() => undefined);
    return lavoro;
  }

  private async applica<T>(cambia: (dati: DatiRegistro) => T): Promise<T> {
    let ricaricato: DatiRegistro | null = null;
    let nuovo: DatiRegistro | null = null;
    let risultato: T | undefined;
    try {
      await this.archivio.aggiorna((attuale: RecordRegistro | null) => {
        ricaricato = attuale === null ? this.dati : controllaDati(attuale);
        nuovo = structuredClone(ricaricato);
        risultato = cambia(nuovo);
        return nuovo;
      });
    } catch (e) {
      if (ricaricato !== null) this.dati = ricaricato;
      throw e;
    }
    if (nuovo !== null) this.dati = nuovo;
    return risultato as T;
  }

  /** Replaces the live record with the stored one, when one is stored. */
  async ricarica(): Promise<void> {
    const letto = await this.archivio.carica();
    if (letto !== null) this.dati = controllaDati(letto);
  }

  salva(): Promise<void> {
    return this.modifica(() => undefined);
  }

  /** Calls `fn` when another page changed the registry. */
  suCambioAltrove(fn: () => void): () => void {
    return this.archivio.suCambioAltrove(fn);
  }

  private ora(): string {
    return new Date(this.adesso()).toISOString();
  }

  // ---- changes ----

  /**
   * The replica of this Bunch already registered for the same picked file or
   * folder, reached through another handle: a browser hands out a new handle
   * at every pick, so only the browser can tell that two name one entry.
   */
  private async copiaConStessaVoce(id: string, info: InfoCopia): Promise<string | null> {
    if (typeof info.rif !== "object" || info.rif === null) return null;
    const maniglia = info.rif as Parameters<typeof stessaVoceDi>[0];
    for (const c of this.voce(id)?.copie ?? []) {
      if (c.tipo !== info.tipo || (c.formato ?? null) !== (info.formato ?? null)) continue;
      if (await stessaVoceDi(maniglia, [c.rif])) return c.id;
    }
    return null;
  }

  async aggiungiCopia(testata: Intestazione, info: InfoCopia): Promise<RisultatoAggiunta> {
    const stessaVoce = await this.copiaConStessaVoce(testata.id, info);
    return this.modifica((d) => {
      const cancellato = d.cancellati?.find((c) => c.id === testata.id);
      if (cancellato !== undefined) throw new Error(testoCancellato(cancellato));
      const ora = this.ora();
      let voce = d.cassaforti.find((v) => v.id === testata.id);
      const nuovaCassaforte = voce === undefined;
      if (voce === undefined) {
        voce = {
          id: testata.id,
          etichetta: String(testata.etichetta ?? ""),
          copie: [],
          aggiunta: ora,
        };
        d.cassaforti.push(voce);
      }
      if (voce.testata === undefined) voce.testata = structuredClone(testata) as TestataRicordata;
      if (typeof info.rif === "string" || stessaVoce !== null) {
        const presente = voce.copie.find(
          (c) =>
            c.id === stessaVoce ||
            (c.tipo === info.tipo &&
              (c.formato ?? null) === (info.formato ?? null) &&
              c.rif === info.rif),
        );
        if (presente !== undefined) {
          return {
            voce,
            copia: presente,
            nuovaCassaforte,
            esito:
              presente.lapide !== undefined
                ? "lapide"
                : presente.dissociata
                  ? "dissociata"
                  : "presente",
          };
        }
      }
      const copia: Copia = {
        id: nuovoIdDispositivo(this.casuali),
        tipo: info.tipo,
        descrizione: info.descrizione,
        rif: info.rif,
        dissociata: false,
        daAllineare: !(nuovaCassaforte && voce.copie.length === 0),
        aggiunta: ora,
      };
      if (info.formato !== undefined) copia.formato = info.formato;
      if (info.account !== undefined) copia.account = info.account;
      if (info.daCreare === true) copia.daCreare = true;
      voce.copie.push(copia);
      if (voce.copiaPreferita === undefined) voce.copiaPreferita = copia.id;
      return { voce, copia, nuovaCassaforte, esito: "nuova" };
    });
  }

  impostaNomeDispositivo(nome: string): Promise<void> {
    const pulito = nome.trim();
    if (pulito === "") return Promise.resolve();
    return this.modifica((d) => {
      d.nomeDispositivo = pulito;
    });
  }

  rinomina(id: string, etichetta: string): Promise<void> {
    const pulita = etichetta.trim();
    return this.suVoce(id, (v) => {
      if (pulita !== "") v.etichetta = pulita;
    });
  }

  impostaPreferita(id: string, idCopia: string): Promise<void> {
    return this.suVoce(id, (v) => {
      if (v.copie.some((c) => c.id === idCopia)) v.copiaPreferita = idCopia;
    });
  }

  dissocia(id: string, idCopia: string): Promise<void> {
    return this.suCopia(id, idCopia, (c, v) => {
      c.dissociata = true;
      c.daAllineare = false;
      spostaPreferenza(v, idCopia);
    });
  }

  riassocia(id: string, idCopia: string): Promise<void> {
    return this.suCopia(id, idCopia, (c, v) => {
      c.dissociata = false;
      c.daAllineare = true;
      if (v.copiaPreferita === undefined) v.copiaPreferita = idCopia;
    });
  }

  rimuoviCopia(id: string, idCopia: string): Promise<void> {
    return this.suVoce(id, (v, d) => {
      spostaPreferenza(v, idCopia);
      v.copie = v.copie.filter((c) => c.id !== idCopia);
      if (v.copie.length === 0) d.cassaforti = d.cassaforti.filter((x) => x.id !== id);
    });
  }

  impostaOccasionale(id: string, idCopia: string, si: boolean): Promise<void> {
    return this.suCopia(id, idCopia, (c) => {
      c.occasionale = si;
    });
  }

  segnaMorta(id: string, idGlobale: string, si: boolean): Promise<void> {
    return this.suVoce(id, (v) => {
      for (const c of v.copie) {
        if (c.idGlobale !== idGlobale) continue;
        c.morta = si;
        c.dissociata = si;
        c.daAllineare = !si;
      }
    });
  }

  impostaIdentita(id: string, idCopia: string, idGlobale: string): Promise<void> {
    return this.suCopia(id, idCopia, (c) => {
      c.idGlobale = idGlobale;
    });
  }

  impostaNonQui(id: string, idGlobale: string, si: boolean): Promise<void> {
    return this.suVoce(id, (v) => {
      const lista = (v.nonQui ?? []).filter((x) => x !== idGlobale);
      if (si) lista.push(idGlobale);
      v.nonQui = lista;
    });
  }

  segnaProceduraVista(id: string): Promise<void> {
    return this.suVoce(id, (v) => {
      v.proceduraVista = this.ora();
    });
  }

  segnaApertura(id: string): Promise<void> {
    return this.suVoce(id, (v) => {
      v.ultimaApertura = this.ora();
    });
  }

  /** Records the outcome of a synchronisation, one stamp for every replica in sync. */
  segna(id: string, esiti: EsitoCopia[]): Promise<void> {
    return this.suVoce(id, (v) => segnaEsiti(v, esiti, this.ora()));
  }

  segnaDaAllineare(id: string): Promise<void> {
    return this.suVoce(id, daAllineare);
  }

  segnaLapide(id: string, idCopia: string, segno: SegnoLapide | null): Promise<void> {
    return this.suCopia(id, idCopia, (c) => {
      if (segno === null) {
        delete c.lapide;
      } else {
        c.lapide = { ...segno };
        c.daAllineare = false;
      }
    });
  }

  impostaRevisioneVista(id: string, idCopia: string, quando: string): Promise<void> {
    return this.suCopia(id, idCopia, (c) => {
      if (c.revisioneVista === undefined || quando > c.revisioneVista) c.revisioneVista = quando;
    });
  }

  /** Remembers the header read from a replica; writes only when it changed. */
  async ricordaTestata(testata: Intestazione): Promise<void> {
    const v = this.voce(testata.id);
    if (v === undefined || stessaTestata(v.testata, testata)) return;
    await this.suVoce(testata.id, (fresca) => {
      if (!stessaTestata(fresca.testata, testata)) {
        fresca.testata = structuredClone(testata) as TestataRicordata;
      }
    });
  }

  /** Remembers the trust root once; a root already stored never changes. */
  async ricordaRadice(id: string, radice: string): Promise<void> {
    const v = this.voce(id);
    if (v === undefined || v.radice !== undefined) return;
    await this.suVoce(id, (fresca) => {
      if (fresca.radice === undefined) fresca.radice = radice;
    });
  }

  /**
   * Remembers the administrators and merges the access blocks (new ones win).
   * The merge is made on the record reloaded inside the change, so blocks that
   * another page remembered meanwhile are kept.
   */
  async ricordaUtenti(
    id: string,
    amministratori: string[],
    accessi: Record<string, string>,
  ): Promise<void> {
    const cambia = (v: Voce): boolean => {
      const uniti = { ...(v.accessi ?? {}), ...accessi };
      return (
        !stessaTestata(v.amministratori ?? [], amministratori) ||
        !stessaTestata(v.accessi ?? {}, uniti)
      );
    };
    const v = this.voce(id);
    if (v === undefined || !cambia(v)) return;
    await this.suVoce(id, (fresca) => {
      fresca.amministratori = [...amministratori];
      fresca.accessi = { ...(fresca.accessi ?? {}), ...accessi };
    });
  }

  /** Remembers the Bunch's deposit key; writes only when it changed. */
  async ricordaChiaveDeposito(
    id: string,
    chiave: { pubblica: string; file?: string },
  ): Promise<void> {
    const v = this.voce(id);
    if (v === undefined || stessaTestata(v.chiaveDeposito, chiave)) return;
    await this.suVoce(id, (fresca) => {
      fresca.chiaveDeposito = { ...chiave };
    });
  }

  /** What this device remembers of a Bunch against replicas put back in time, checked. */
  memoria(id: string): MemoriaBunch | undefined {
    return leggiMemoria(this.voce(id)?.memoria);
  }

  /**
   * Remembers what the open Bunch accepted that must never go back, merged
   * over what was remembered (see `unisciMemoria`) on the record reloaded
   * inside the change; nothing is written when that changes nothing.
   */
  async ricordaMemoria(id: string, memoria: MemoriaBunch): Promise<void> {
    const v = this.voce(id);
    if (v === undefined) return;
    const attuale = leggiMemoria(v.memoria);
    if (attuale !== undefined && stessaTestata(unisciMemoria(attuale, memoria), attuale)) return;
    await this.suVoce(id, (fresca) => {
      fresca.memoria = unisciMemoria(leggiMemoria(fresca.memoria), memoria);
    });
  }

  /**
   * Starts deleting a Bunch from this device: it leaves the Bunches and its
   * replicas that are not tombstones wait for their fate.
   */
  iniziaCancellazione(
    id: string,
    lapide: string | null,
    sorte: (c: Copia) => Sorte,
    lunghezze: ReadonlyMap<string, number> = new Map(),
    oltre: OltreCancellazione = {},
  ): Promise<Cancellato> {
    return this.modifica((d) => {
      const v = d.cassaforti.find((x) => x.id === id);
      const gia = d.cancellati?.find((x) => x.id === id);
      if (v === undefined) {
        if (gia !== undefined) return gia;
        throw new Error(TESTO_SCONOSCIUTO);
      }
      const record: Cancellato = {
        id,
        etichetta: v.etichetta,
        quando: this.ora(),
        restano: v.copie
          .filter((c) => c.lapide === undefined)
          .map((c) => {
            const x: CopiaDaSistemare = { ...structuredClone(c), sorte: sorte(c) };
            const n = lunghezze.get(c.id);
            if (n !== undefined) x.lunghezzaVista = n;
            return x;
          }),
      };
      // Without a tombstone there is nothing to write: the replicas are only forgotten.
      if (lapide !== null) record.lapide = lapide;
      else delete record.restano;
      if (oltre.sostituitoDa !== undefined) record.sostituitoDa = oltre.sostituitoDa;
      if (oltre.portati !== undefined) record.portati = [...oltre.portati];
      d.cassaforti = d.cassaforti.filter((x) => x.id !== id);
      d.cancellati = [...(d.cancellati ?? []).filter((x) => x.id !== id), record];
      return record;
    });
  }

  replicaSistemata(id: string, idCopia: string): Promise<void> {
    return this.suCancellato(id, (r) => {
      const c = r.restano?.find((x) => x.id === idCopia);
      if (c === undefined) return;
      if (c.sorte === "lapide") {
        const senzaSorte: Copia & { sorte?: Sorte } = { ...c };
        delete senzaSorte.sorte;
        r.lapidi = [...(r.lapidi ?? []).filter((x) => x.id !== idCopia), senzaSorte];
      }
      r.restano = (r.restano ?? []).filter((x) => x.id !== idCopia);
      if (r.restano.length === 0) {
        delete r.restano;
        delete r.lapide;
        delete r.portati;
      }
    });
  }

  /**
   * A replica leaves a deletion without becoming one of its tombstones: it
   * was rewritten with another Bunch, or left as it is for the user.
   */
  replicaLasciata(id: string, idCopia: string): Promise<void> {
    return this.suCancellato(id, (r) => {
      if (r.restano === undefined) return;
      r.restano = r.restano.filter((x) => x.id !== idCopia);
      if (r.restano.length === 0) {
        delete r.restano;
        delete r.lapide;
        delete r.portati;
      }
    });
  }

  /**
   * Puts back a Bunch as it was before a deletion began (an undone change of
   * password): its deleted record goes, and its entry returns as kept.
   */
  ripristinaVoce(voce: Voce, posizione = Number.MAX_SAFE_INTEGER): Promise<void> {
    return this.modifica((d) => {
      if (d.cancellati !== undefined) {
        d.cancellati = d.cancellati.filter((x) => x.id !== voce.id);
        if (d.cancellati.length === 0) delete d.cancellati;
      }
      const altre = d.cassaforti.filter((x) => x.id !== voce.id);
      altre.splice(Math.max(0, posizione), 0, structuredClone(voce));
      d.cassaforti = altre;
    });
  }

  lapideTolta(id: string, idCopia: string): Promise<void> {
    return this.suCancellato(id, (r) => {
      if (r.lapidi === undefined) return;
      r.lapidi = r.lapidi.filter((x) => x.id !== idCopia);
      if (r.lapidi.length === 0) delete r.lapidi;
    });
  }

  dimenticaCancellato(id: string): Promise<void> {
    return this.modifica((d) => {
      if (d.cancellati === undefined) return;
      d.cancellati = d.cancellati.filter((x) => x.id !== id);
      if (d.cancellati.length === 0) delete d.cancellati;
    });
  }

  // A change of one Bunch; a Bunch unknown in the fresh record is left alone.
  private suVoce(id: string, fn: (v: Voce, d: DatiRegistro) => void): Promise<void> {
    return this.modifica((d) => {
      const v = d.cassaforti.find((x) => x.id === id);
      if (v !== undefined) fn(v, d);
    });
  }

  private suCopia(id: string, idCopia: string, fn: (c: Copia, v: Voce) => void): Promise<void> {
    return this.suVoce(id, (v) => {
      const c = v.copie.find((x) => x.id === idCopia);
      if (c !== undefined) fn(c, v);
    });
  }

  private suCancellato(id: string, fn: (r: Cancellato) => void): Promise<void> {
    return this.modifica((d) => {
      const r = d.cancellati?.find((x) => x.id === id);
      if (r !== undefined) fn(r);
    });
  }
}
