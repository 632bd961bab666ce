// Deleting a Bunch from this device, and the tombstones that tell the other
// devices. Each replica of a deleted Bunch meets its fate once it can be
// reached: a tombstone where other devices may share it, deletion where
// none can; a folder replica is left to the user. Tombstones found in
// replicas are checked with the Bunch's own keys before anything acts on
// them.
//
// Only registered replicas are ever touched, and never one that holds data
// the deletion did not account for: a file that changed after a change of
// password carried its content away, or that holds another Bunch now, is
// left as it is and reported; neighbouring files are only listed.

import { ErroreCassaforte, type RecordLapide } from "../base";
import { Cassaforte } from "../cassaforte";
import {
  aBase64url,
  azzera,
  azzeraIdentita,
  daBase64url,
  firmaStaccata,
  type Identita,
} from "../cripto";
import { fileLapide, type TestataBunch } from "../formato";
import { FileReplica, LuogoMemoria, sorteDellaCopia, type Luogo, type Sorte } from "../luoghi";
import {
  creaLapide,
  lapideValidaAmministratori,
  type Copia,
  type CopiaDaSistemare,
  type FirmatarioLapide,
} from "../registro";
import { ReplicheGestore } from "./gestore-repliche";
import { TESTO_SCONOSCIUTO, testataValida, type CassaforteGestita } from "./gestore-tipi";
import { testoErrore } from "./sincronia";

/** What happened to one replica in a deletion. */
export interface EsitoCancellazione {
  descrizione: string;
  esito: "lapide" | "cancellata" | "a-mano" | "in-attesa";
  errore?: string;
}

export type PassoCancellazione = "sblocco" | "repliche";

export interface OpzioniCancellazione {
  progresso?: (passo: PassoCancellazione, fatto: number, totale: number) => void;
}

export const TESTO_SENZA_TESTATA_SBLOCCO =
  "Non trovo la testata del Bunch in nessuna replica raggiungibile: collega una replica e riprova.";
export const TESTO_SOLO_AMMINISTRATORI =
  "Solo chi amministra questo Bunch può cancellarlo per tutti. Puoi uscirne («Esci dal Bunch») o togliere la replica da questo dispositivo.";
export const TESTO_LAPIDE_SPARITA =
  "Non trovo più la lapide: forse la replica non è raggiungibile ora.";
export const TESTO_ANCORA_DATI =
  "Su questo dispositivo ci sono ancora repliche con i dati: verifica la lapide con la password.";
export const TESTO_CAMBIATA_DOPO =
  "ha ricevuto modifiche dopo il cambio della password: la lascio com'è.";
export const TESTO_ALTRO_BUNCH_QUI = "contiene un altro Bunch: la lascio com'è.";
export const TESTO_NON_PIU_LAPIDE = "non è più una lapide di questo Bunch: la lascio com'è.";
export const TESTO_VICINA = "file accanto con lo stesso Bunch: controllalo e cancellalo tu.";
export const TESTO_NON_PORTATE =
  "contiene modifiche che il Bunch nuovo non ha: la lascio com'è, con la password di prima, perché non vadano perse.";
export const TESTO_CAMBIATA_ORA = "il file è cambiato mentre lo sostituivo: ci riprovo.";
export const TESTO_AMMINISTRATORI_IGNOTI =
  "Questo dispositivo non sa ancora chi amministra questo Bunch: aprilo una volta con la tua password, poi riprova.";

/** The text with which a wrong password is refused. */
const PASSWORD_SBAGLIATA = "Password sbagliata.";

/** The blocks that hold a Bunch's content: what a replica must not lose. */
const BLOCCO_DI_CONTENUTO = /^(seg|dep|in|acc)\//;

/**
 * A failure that means the file is not there any more. A folder that cannot
 * be found is not one: moved away or not mounted, it still holds the file.
 */
function fileSparito(e: unknown): boolean {
  const t = testoErrore(e).toLowerCase();
  if (t.startsWith("cartella non trovata")) return false;
  return t.includes("non c'è più") || t.includes("non trovat") || t.includes("non più presente");
}

/** What unlocking a Bunch without opening it gives: the caller wipes the keys. */
export interface Sbloccata {
  chiave: Uint8Array;
  identita: Identita;
  /** The trust root (the founder's signing key) as the unlock learnt it. */
  radice: string;
  /** Whether the password was the founder's, the Bunch password. */
  fondatore: boolean;
}

/** Signs a tombstone with the user's identity; the identity stays the caller's to wipe. */
export function firmatarioDi(identita: Identita): FirmatarioLapide {
  return {
    pubblica: identita.firma.pubblica,
    firma: (m) => firmaStaccata(identita.firma.privata, m),
  };
}

export abstract class CancellazioneGestore<
  C extends CassaforteGestita = Cassaforte,
> extends ReplicheGestore<C> {
  /** Waits until no background job runs (gestore.ts). */
  abstract attendiDiffusioni(): Promise<void>;

  /**
   * The Bunch key and the user's identity from the password, without
   * opening the Bunch: the founder's (the Bunch password), else an invited
   * user's own, through the access blocks the registry remembers and then
   * those of each replica reached. The caller wipes both.
   */
  async sbloccoDalla(
    id: string,
    password: string,
    lapide: RecordLapide | null = null,
  ): Promise<Sbloccata> {
    let testata = testataValida(this.registro.voce(id)?.testata);
    if (testata === null) {
      const { pronte } = await this.copieRaggiungibili(id);
      testata = await this.testataDaUnaCopia(pronte);
    }
    if (testata === null && lapide !== null && lapide.bunch === id) {
      const t = testataValida(lapide.testata);
      if (t !== null && t.id === id) testata = t;
    }
    if (testata === null || testata.id !== id) {
      throw new ErroreCassaforte(TESTO_SENZA_TESTATA_SBLOCCO);
    }
    try {
      const { chiave, identita } = await Cassaforte.sbloccaCompleto(testata, password);
      return { chiave, identita, radice: aBase64url(identita.firma.pubblica), fondatore: true };
    } catch (e) {
      if (!(e instanceof ErroreCassaforte) || e.message !== PASSWORD_SBAGLIATA) throw e;
      const invitato = await this.sbloccoInvitato(id, testata, password);
      if (invitato === null) throw e;
      return invitato;
    }
  }

  /**
   * An invited user's unlock: the access blocks remembered here first (they
   * serve when no replica answers), then each replica reached. A result
   * under another trust root than the one remembered is wiped and ignored.
   */
  private async sbloccoInvitato(
    id: string,
    testata: TestataBunch,
    password: string,
  ): Promise<Sbloccata | null> {
    const voce = this.registro.voce(id);
    const ricordati = new LuogoMemoria("registro");
    for (const [nome, dati] of Object.entries(voce?.accessi ?? {})) {
      try {
        ricordati.file.set("acc/" + nome, daBase64url(dati));
      } catch {
        // A damaged memory is only one place less to try.
      }
    }
    const noti = new Set(Object.keys(voce?.accessi ?? {}));
    const luoghi: Luogo[] = [ricordati];
    try {
      luoghi.push(...(await this.copieRaggiungibili(id)).pronte.map((p) => p.luogo));
    } catch {
      // The remembered blocks may be enough.
    }
    for (const luogo of luoghi) {
      let trovato: Awaited<ReturnType<typeof Cassaforte.sbloccaUtente>>;
      try {
        trovato = await Cassaforte.sbloccaUtente(luogo, testata, password, noti);
      } catch {
        continue;
      }
      if (trovato === null) continue;
      if (voce?.radice !== undefined && trovato.radice !== voce.radice) {
        azzera(trovato.chiave);
        azzeraIdentita(trovato.identita);
        continue;
      }
      return {
        chiave: trovato.chiave,
        identita: trovato.identita,
        radice: trovato.radice,
        fondatore: false,
      };
    }
    return null;
  }

  /** Deletes a Bunch from this device, each replica by its fate; answers the first pass. */
  async cancellaBunch(
    id: string,
    password: string,
    opzioni: OpzioniCancellazione = {},
  ): Promise<EsitoCancellazione[]> {
    const voce = this.registro.voce(id);
    if (voce === undefined) throw new ErroreCassaforte(TESTO_SCONOSCIUTO);
    opzioni.progresso?.("sblocco", 0, 1);
    let testata: TestataBunch | null = testataValida(voce.testata);
    if (testata === null) {
      const aperta = this.cassaforte;
      if (aperta !== null && aperta.id === id) testata = aperta.testata;
      else testata = await this.testataDaUnaCopia((await this.copieRaggiungibili(id)).pronte);
      if (testata !== null) {
        try {
          await this.registro.ricordaTestata(testata);
        } catch {
          // The tombstone carries it anyway.
        }
      }
    }
    const { chiave, identita, fondatore } = await this.sbloccoDalla(id, password);
    let lapide: RecordLapide;
    try {
      const amministratori = this.amministratoriDi(id);
      if (amministratori.length > 0) {
        if (!amministratori.includes(aBase64url(identita.firma.pubblica))) {
          throw new ErroreCassaforte(TESTO_SOLO_AMMINISTRATORI);
        }
      } else if (!fondatore) {
        // An invited user whose rights this device has not read yet: a
        // tombstone of hers would replace shared replicas that the others
        // still use, whether or not she may delete the Bunch.
        throw new ErroreCassaforte(TESTO_AMMINISTRATORI_IGNOTI);
      }
      lapide = creaLapide(
        chiave,
        {
          bunch: id,
          etichetta: voce.etichetta,
          quando: new Date().toISOString(),
          dispositivo: this.registro.dispositivo,
          nomeDispositivo: this.registro.nomeDispositivo,
          ...(testata !== null ? { testata } : {}),
        },
        firmatarioDi(identita),
      );
    } finally {
      azzera(chiave);
      azzeraIdentita(identita);
    }
    await this.attendiDiffusioni();
    if (this.cassaforte?.id === id) this.chiudi();
    await this.iniziaConLapide(id, lapide);
    return this.proseguiCancellazione(id, opzioni);
  }

  /** Starts the deletion in the registry with this tombstone and each replica's fate. */
  private async iniziaConLapide(id: string, lapide: RecordLapide): Promise<void> {
    const sorti = new Map<string, Sorte>();
    for (const c of this.registro.voce(id)?.copie ?? []) sorti.set(c.id, await sorteDellaCopia(c));
    await this.registro.iniziaCancellazione(
      id,
      aBase64url(fileLapide(lapide)),
      (c) => sorti.get(c.id) ?? "lapide",
    );
    this.avvisa();
  }

  /**
   * Gives each replica left in a deletion its fate; one that cannot be
   * reached stays, and the retry comes back to it.
   */
  override async proseguiCancellazione(
    id: string,
    opzioni: OpzioniCancellazione = {},
  ): Promise<EsitoCancellazione[]> {
    const record = this.registro.cancellato(id);
    const restano = record?.restano ?? [];
    if (record?.lapide === undefined || restano.length === 0) return [];
    const file = daBase64url(record.lapide);
    const portati = record.portati === undefined ? undefined : new Set(record.portati);
    const esiti: EsitoCancellazione[] = [];
    this.inizia(null);
    try {
      let fatte = 0;
      for (const copia of restano) {
        opzioni.progresso?.("repliche", fatte++, restano.length);
        esiti.push(...(await this.sistemaReplica(id, copia, file, portati)));
      }
      opzioni.progresso?.("repliche", fatte, restano.length);
      if (esiti.some((e) => e.esito === "in-attesa") && this.timerRiprova === null) {
        this.programmaRiprova();
      }
      return esiti;
    } finally {
      this.finisci();
    }
  }

  /**
   * The fate of one replica of a deleted Bunch, and what it found beside it.
   * `portati`, for the old version a change of password left behind: the
   * blocks the change carried into the new Bunch.
   */
  protected async sistemaReplica(
    id: string,
    copia: CopiaDaSistemare,
    lapide: Uint8Array,
    portati?: ReadonlySet<string>,
  ): Promise<EsitoCancellazione[]> {
    const descrizione = copia.descrizione;
    const esiti: EsitoCancellazione[] = [];
    try {
      this.dimenticaLuogo(copia.id);
      const luogo = await this.luogoDi(copia);
      this.dimenticaLuogo(copia.id);
      if (!(luogo instanceof FileReplica)) {
        // A folder in this browser's storage no other device reaches goes whole.
        if (copia.sorte === "distruggi" && typeof luogo.distruggi === "function") {
          await luogo.distruggi();
          await this.registro.replicaSistemata(id, copia.id);
          return [{ descrizione, esito: "cancellata" }];
        }
        await this.registro.replicaLasciata(id, copia.id);
        return [{ descrizione, esito: "a-mano" }];
      }
      esiti.push(...(await this.vicineDaSegnalare(id, copia)));
      const testata = await this.testataSicura(luogo);
      if (testata !== null && testata.id !== id) {
        await this.registro.replicaLasciata(id, copia.id);
        return [...esiti, { descrizione, esito: "a-mano", errore: TESTO_ALTRO_BUNCH_QUI }];
      }
      if (portati !== undefined) {
        return [...esiti, await this.lapideSePortata(id, copia, luogo, lapide, portati)];
      }
      if (copia.lunghezzaVista !== undefined) {
        if (!(await luogo.sostituisciConLapide(lapide, copia.lunghezzaVista))) {
          await this.registro.replicaLasciata(id, copia.id);
          return [...esiti, { descrizione, esito: "a-mano", errore: TESTO_CAMBIATA_DOPO }];
        }
      } else if (copia.sorte === "lapide") {
        await luogo.sostituisciConLapide(lapide);
      } else {
        await luogo.distruggi();
      }
      await this.registro.replicaSistemata(id, copia.id);
      esiti.push({
        descrizione,
        esito:
          copia.sorte === "lapide" || copia.lunghezzaVista !== undefined ? "lapide" : "cancellata",
      });
    } catch (e) {
      esiti.push({ descrizione, esito: "in-attesa", errore: testoErrore(e) });
    }
    return esiti;
  }

  /**
   * The old version's tombstone over a replica a change of password left
   * behind, only once the file is shown to hold nothing the new Bunch
   * lacks: every block of content it holds was carried. The file is read
   * now and replaced only while it still has the length just read.
   */
  private async lapideSePortata(
    id: string,
    copia: CopiaDaSistemare,
    luogo: FileReplica,
    lapide: Uint8Array,
    portati: ReadonlySet<string>,
  ): Promise<EsitoCancellazione> {
    const descrizione = copia.descrizione;
    const stato = await luogo.stato(true);
    if (stato.lapide !== null) {
      if (stato.lapide.bunch !== id) {
        await this.registro.replicaLasciata(id, copia.id);
        return { descrizione, esito: "a-mano", errore: TESTO_ALTRO_BUNCH_QUI };
      }
      // Already this Bunch's tombstone: nothing is left in it to lose.
      await this.registro.replicaSistemata(id, copia.id);
      return { descrizione, esito: "lapide" };
    }
    const piu = [...stato.blocchi.keys()].some(
      (n) => BLOCCO_DI_CONTENUTO.test(n) && !portati.has(n),
    );
    if (stato.lunghezza > 0 && (piu || stato.illeggibile || stato.danneggiato)) {
      await this.registro.replicaLasciata(id, copia.id);
      return { descrizione, esito: "a-mano", errore: TESTO_NON_PORTATE };
    }
    // An empty or missing file holds nothing: the tombstone goes where its
    // folder is (a folder that cannot be found fails, and the retry waits).
    const scritta = await luogo.sostituisciConLapide(
      lapide,
      stato.lunghezza > 0 ? stato.lunghezza : undefined,
    );
    if (!scritta) return { descrizione, esito: "in-attesa", errore: TESTO_CAMBIATA_ORA };
    await this.registro.replicaSistemata(id, copia.id);
    return { descrizione, esito: "lapide" };
  }

  /** The header a replica file holds, or null (a tombstone or an empty file has none). */
  private async testataSicura(luogo: Luogo): Promise<TestataBunch | null> {
    try {
      return await this.apritore.leggiTestata(luogo);
    } catch {
      return null;
    }
  }

  /**
   * Files beside a replica file that hold this Bunch (a cloud client's
   * conflict copies, a copy made by hand): never deleted, only reported.
   */
  private async vicineDaSegnalare(id: string, copia: Copia): Promise<EsitoCancellazione[]> {
    const fabbrica = this.fabbrica as { vicine?(c: Copia): Promise<Luogo[]> };
    if (typeof fabbrica.vicine !== "function") return [];
    const esiti: EsitoCancellazione[] = [];
    try {
      for (const v of await fabbrica.vicine(copia)) {
        const t = await this.testataSicura(v);
        if (t?.id === id) {
          esiti.push({ descrizione: v.descrizione(), esito: "a-mano", errore: TESTO_VICINA });
        }
      }
    } catch {
      // Only a report: the replica's own fate does not wait for it.
    }
    return esiti;
  }

  /** A tombstone of this Bunch found in one of its replicas, or null. */
  async lapideDi(id: string): Promise<{ lapide: RecordLapide; copia: Copia } | null> {
    for (const copia of this.registro.voce(id)?.copie ?? []) {
      if (copia.lapide === undefined) continue;
      const tenuta = this.lapidi.get(id + "|" + copia.id);
      if (tenuta !== undefined) return { lapide: tenuta, copia };
      try {
        const luogo = await this.luogoDi(copia);
        const r = (await luogo.lapide?.(true)) ?? null;
        if (r !== null && r.bunch === id) {
          this.lapidi.set(id + "|" + copia.id, r);
          return { lapide: r, copia };
        }
      } catch {
        this.dimenticaLuogo(copia.id);
      }
    }
    return null;
  }

  /**
   * The tombstone when it is genuine: made with the Bunch key and signed by
   * an administrator, or, without administrators, by this very user. An
   * unsigned one could come from anyone who ever held the Bunch key.
   */
  async verificaLapideCon(id: string, password: string): Promise<RecordLapide | null> {
    const trovata = await this.lapideDi(id);
    if (trovata === null) throw new ErroreCassaforte(TESTO_LAPIDE_SPARITA);
    const r = trovata.lapide;
    const { chiave, identita, radice } = await this.sbloccoDalla(id, password, r);
    try {
      // Those who administer it as this device knows them; knowing none
      // yet, only the founder, whose key is the trust root the unlock gave.
      const noti = this.amministratoriDi(id);
      const amministratori = noti.length > 0 ? noti : [this.registro.voce(id)?.radice ?? radice];
      return lapideValidaAmministratori(chiave, r, amministratori) ? r : null;
    } finally {
      azzera(chiave);
      azzeraIdentita(identita);
    }
  }

  /** Deletes here a Bunch that a genuine tombstone says was deleted elsewhere. */
  async cancellaDaLapide(id: string, lapide: RecordLapide): Promise<EsitoCancellazione[]> {
    if (this.registro.voce(id) === undefined) throw new ErroreCassaforte(TESTO_SCONOSCIUTO);
    if (lapide.bunch !== id) throw new ErroreCassaforte(TESTO_LAPIDE_SPARITA);
    if (this.cassaforte?.id === id) this.chiudi();
    await this.iniziaConLapide(id, lapide);
    return this.proseguiCancellazione(id);
  }

  /** Forgets a Bunch whose every replica here is a tombstone; nothing is written. */
  async togliSoloLapidi(id: string): Promise<void> {
    const voce = this.registro.voce(id);
    if (voce === undefined) throw new ErroreCassaforte(TESTO_SCONOSCIUTO);
    if (voce.copie.some((c) => c.lapide === undefined)) {
      throw new ErroreCassaforte(TESTO_ANCORA_DATI);
    }
    if (this.cassaforte?.id === id) this.chiudi();
    await this.registro.iniziaCancellazione(id, null, () => "lapide");
    this.avvisa();
  }

  /**
   * Removes the tombstone files of a deletion. Only a file that still holds
   * a tombstone of this Bunch is deleted: one that holds data again is left.
   */
  async togliLapidi(id: string, opzioni: OpzioniCancellazione = {}): Promise<EsitoCancellazione[]> {
    const lapidi = this.registro.cancellato(id)?.lapidi ?? [];
    const esiti: EsitoCancellazione[] = [];
    this.inizia(null);
    try {
      let fatte = 0;
      for (const copia of lapidi) {
        opzioni.progresso?.("repliche", fatte++, lapidi.length);
        const descrizione = copia.descrizione;
        try {
          this.dimenticaLuogo(copia.id);
          const luogo = await this.luogoDi(copia);
          this.dimenticaLuogo(copia.id);
          const r = luogo instanceof FileReplica ? await luogo.lapide(true) : null;
          if (luogo instanceof FileReplica && r !== null && r.bunch === id) {
            await luogo.distruggi();
            esiti.push({ descrizione, esito: "cancellata" });
          } else if (luogo instanceof FileReplica && (await luogo.stato(true)).lunghezza === 0) {
            // Nothing read: gone only if its folder is there, which the
            // deletion tells (a folder not found fails it, and it waits).
            await luogo.distruggi();
            esiti.push({ descrizione, esito: "cancellata" });
          } else {
            esiti.push({ descrizione, esito: "a-mano", errore: TESTO_NON_PIU_LAPIDE });
          }
          await this.registro.lapideTolta(id, copia.id);
        } catch (e) {
          if (fileSparito(e)) {
            await this.registro.lapideTolta(id, copia.id);
            esiti.push({ descrizione, esito: "cancellata" });
          } else {
            esiti.push({ descrizione, esito: "in-attesa", errore: testoErrore(e) });
          }
        }
      }
      opzioni.progresso?.("repliche", fatte, lapidi.length);
      return esiti;
    } finally {
      this.finisci();
    }
  }
}
