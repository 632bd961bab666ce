// Changing the password of a Bunch. The Bunch key is not rewrapped in place:
// the logins are carried into a new Bunch (new id, key and password), which
// is written over every single-file replica, and the old Bunch becomes a
// tombstone where a replica could not be rewritten.
//
// Nothing the old Bunch holds may be lost on the way. So the change is
// refused, with nothing written, while a login cannot be read or a replica
// is behind; each rewrite is compare-and-replace against the length the
// file had when its content was read for the new Bunch, so a writer that
// appends meanwhile keeps its file (and its tombstone compares that length
// too); and a change that rewrote nothing puts the registry back as it was.

import { ErroreCassaforte, type ParametriKdf } from "../base";
import { Cassaforte } from "../cassaforte";
import { aBase64url, azzera, azzeraIdentita } from "../cripto";
import { fileLapide, type Blocco, type TestataBunch } from "../formato";
import { FileReplica } from "../luoghi";
import { creaLapide, type Copia, type Voce } from "../registro";
import {
  CancellazioneGestore,
  firmatarioDi,
  type EsitoCancellazione,
} from "./gestore-cancellazione";
import { bloccoIntegro } from "./gestore-ciclo-vita";
import type { CassaforteGestita } from "./gestore-tipi";
import { testoErrore } from "./sincronia";
import {
  loginDaPortare,
  trascodificaBunch,
  type LoginDaPortare,
  type OpzioniTrascodifica,
  type RisultatoTrascodifica,
} from "./trascodifica";

export type PassoCambioPassword = "controllo" | "sincronizzo" | "trascodifico" | "riscrivo";

/** Told as a long call goes on: the step, and how far it is. */
export type ProgressoLungo<P extends string = string> = (
  passo: P,
  fatto: number,
  totale: number,
) => void;

export interface OpzioniCambioPassword {
  kdf?: ParametriKdf;
  progresso?: ProgressoLungo<PassoCambioPassword>;
}

/**
 * One replica's outcome in a change of password: rewritten with the new
 * Bunch; left to the old Bunch's deletion, which gives it the tombstone
 * once it can be reached; or, for one the change did not rewrite (not in
 * use here), its tombstone already ("lapide"), or left as it is because it
 * holds what the new Bunch lacks ("a-mano", the reason in `errore`).
 */
export interface EsitoRiscrittura {
  descrizione: string;
  esito: "sostituita" | "lapide-in-attesa" | "lapide" | "a-mano";
  errore?: string;
}

export interface RisultatoCambioPassword {
  idNuovo: string;
  login: number;
  eliminatiLasciati: number;
  repliche: EsitoRiscrittura[];
}

export const TESTO_CAMBIO_APRI = "Apri il Bunch prima di cambiarne la password.";
export const TESTO_CAMBIO_MULTIUTENTE =
  "Questo Bunch ha più utenti: il cambio password con più utenti arriva in una versione successiva (D-056). Ognuno ha la sua password.";
export const TESTO_CAMBIO_UGUALE = "La password nuova è uguale a quella di adesso.";
export const TESTO_CAMBIO_NESSUNA =
  "Nessuna replica raggiungibile: il cambio password non è stato fatto. Collega una replica e riprova.";
export const TESTO_CAMBIO_DEPOSITI =
  "Ci sono depositi da confermare: confermali o scartali prima di cambiare la password.";
export const TESTO_RISCRITTURA_CARTELLA =
  "replica a cartella (formato di prima): non si riscrive sul posto, diventerà lapide";
export const TESTO_RISCRITTURA_CAMBIATO = "il file è cambiato mentre lo riscrivevo";
export const TESTO_APRI_PRIMA = "Apri il Bunch prima.";
export const TESTO_RECUPERO_CARTELLA =
  "(replica a cartella: i blocchi vecchi restano, ma il foglio vecchio apre solo se è lo stesso codice)";
export const TESTO_RECUPERO_NUOVO_ASSENTE =
  "il blocco nuovo non c'è ancora, i vecchi restano finché non arriva";

export function testoCambioIlleggibili(n: number): string {
  return `${n} login o modifiche non si leggono: col cambio password andrebbero persi. Non ho cambiato nulla; usa «Verifica e ripara».`;
}

export function testoCambioNonAllineate(descrizioni: readonly string[]): string {
  return `Per cambiare la password servono tutte le repliche allineate; non lo è: ${descrizioni.join(", ")}. Collegala o toglila dall'elenco.`;
}

/** The founder's Bunch key and identity, as derived from a password. */
type ChiaviFondatore = Awaited<ReturnType<typeof Cassaforte.sbloccaCompleto>>;

/** The folders whose blocks make a Bunch's content. */
const CARTELLE_DATI = ["seg", "dep", "in", "acc", "rec"] as const;

/** The folders whose blocks a replica not in use here may hold and the one in use lack. */
const CARTELLE_DA_RIPRENDERE = ["seg", "dep", "in", "acc"] as const;

/** A deletion's outcome for a replica the change did not rewrite, as the change reports it. */
function esitoNonRiscritta(e: EsitoCancellazione): EsitoRiscrittura {
  const esito =
    e.esito === "in-attesa" ? "lapide-in-attesa" : e.esito === "a-mano" ? "a-mano" : "lapide";
  return e.errore === undefined
    ? { descrizione: e.descrizione, esito }
    : { descrizione: e.descrizione, esito, errore: e.errore };
}

/** A replica file that now holds the new Bunch: its new record, and the place that wrote it. */
interface ReplicaRiscritta {
  copia: Copia;
  luogo: FileReplica;
}

/** A replica as it stood when its content fed the new Bunch. */
interface Vista {
  copia: Copia;
  /** The file's length then; -1 when it held blocks the new Bunch does not carry. */
  lunghezza: number | null;
  errore?: string;
}

/**
 * How many logins or changes of the open Bunch cannot be read: logins that
 * are not deleted but whose header or body does not decrypt, and segments
 * held back. A change of password would leave them behind.
 */
export function nonLeggibili(
  c: Pick<Cassaforte, "elenco" | "corpo" | "stato" | "illeggibili" | "segmentiInSospeso">,
  letti?: Pick<LoginDaPortare, "illeggibili">,
): number {
  let n = letti?.illeggibili ?? 0;
  if (letti === undefined) for (const v of c.elenco(false)) if (c.corpo(v.rec) === null) n++;
  for (const rec of c.illeggibili) {
    if (c.stato(rec)?.corrente.tipo !== "elimina") n++;
  }
  return n + c.segmentiInSospeso.size;
}

async function nomiBlocchi(
  luogo: { elenca(sotto: string): Promise<string[]> },
  cartelle: readonly string[] = CARTELLE_DATI,
): Promise<Set<string>> {
  const nomi = new Set<string>();
  for (const cartella of cartelle) {
    for (const n of await luogo.elenca(cartella)) nomi.add(cartella + "/" + n);
  }
  return nomi;
}

export abstract class PasswordGestore<
  C extends CassaforteGestita = Cassaforte,
> extends CancellazioneGestore<C> {
  /** Writes a new block of the open Bunch to every replica (gestore.ts). */
  abstract diffondiSegmento(segmento: Blocco): Promise<void>;

  /**
   * A new recovery code for the user of the open Bunch. Its block is spread
   * to every replica; the user's earlier blocks are then removed from each
   * single-file replica that already holds the new one. Nothing can take
   * an old block back from a replica not reached now, so an old sheet may
   * still open the Bunch through it.
   */
  async creaRecupero(
    password?: string,
    opzioni: { kdf?: ParametriKdf; codice?: string } = {},
  ): Promise<{ codice: string; tolteDa: number; restano: string[] }> {
    const c = this.cassaforte as unknown as Cassaforte | null;
    if (c === null) throw new ErroreCassaforte(TESTO_APRI_PRIMA);
    this.inizia(c.id);
    try {
      const r = await this.conCopiaInUso((x) =>
        (x as unknown as Cassaforte).creaRecupero(password, opzioni.kdf, opzioni.codice),
      );
      await this.diffondiSegmento(r.segmento);
      await this.attendiDiffusioni();
      let tolteDa = 0;
      const restano: string[] = [];
      if (r.vecchi.length > 0) {
        for (const copia of this.registro.copieAttive(c.id)) {
          try {
            const luogo = await this.luogoDi(copia);
            if (!(luogo instanceof FileReplica)) {
              restano.push(`${copia.descrizione} ${TESTO_RECUPERO_CARTELLA}`);
              continue;
            }
            // Without the new block the old ones are all this replica can open with.
            if ((await luogo.leggi(r.segmento.nome)) === null) {
              restano.push(`${copia.descrizione}: ${TESTO_RECUPERO_NUOVO_ASSENTE}`);
              continue;
            }
            await luogo.riscriviSenza(r.vecchi);
            tolteDa++;
          } catch (e) {
            this.dimenticaLuogo(copia.id);
            restano.push(`${copia.descrizione}: ${testoErrore(e)}`);
          }
        }
      }
      this.avvisa();
      return { codice: r.codice, tolteDa, restano };
    } finally {
      this.finisci();
    }
  }

  /** The open Bunch rebuilt under a new password, as one container. */
  trascodificaBunch(
    aperta: Cassaforte,
    opzioni: OpzioniTrascodifica,
  ): Promise<RisultatoTrascodifica> {
    return trascodificaBunch(aperta, opzioni);
  }

  async cambiaPassword(
    id: string,
    vecchia: string,
    nuova: string,
    opzioni: OpzioniCambioPassword = {},
  ): Promise<RisultatoCambioPassword> {
    const passo = opzioni.progresso ?? (() => undefined);
    const c = this.cassaforte as unknown as Cassaforte | null;
    if (c === null || c.id !== id) throw new ErroreCassaforte(TESTO_CAMBIO_APRI);
    if (c.multiutente()) throw new ErroreCassaforte(TESTO_CAMBIO_MULTIUTENTE);
    if (nuova === vecchia) throw new ErroreCassaforte(TESTO_CAMBIO_UGUALE);
    const conRecupero = vecchia === "" && c.apertaConRecupero;
    passo("controllo", 0, 1);
    // The old password is derived once: the keys that prove it now sign the
    // old Bunch's tombstone later (a second derivation took as long again),
    // and are wiped when the change ends, however it ends.
    const fondatore = conRecupero ? null : await Cassaforte.sbloccaCompleto(c.testata, vecchia);
    try {
      return await this.cambiaConChiavi(c, id, nuova, fondatore, opzioni);
    } finally {
      if (fondatore !== null) {
        azzera(fondatore.chiave);
        azzeraIdentita(fondatore.identita);
      }
    }
  }

  private async cambiaConChiavi(
    c: Cassaforte,
    id: string,
    nuova: string,
    fondatore: ChiaviFondatore | null,
    opzioni: OpzioniCambioPassword,
  ): Promise<RisultatoCambioPassword> {
    const passo = opzioni.progresso ?? (() => undefined);
    this.inizia(id);
    try {
      passo("sincronizzo", 0, 1);
      try {
        await this.riprendiDaNonSincronizzate(c, id);
      } catch {
        // What stays out is judged when its tombstone is due.
      }
      try {
        await this.riallinea(id);
      } catch {
        // The check below says which replica is behind.
      }
      try {
        // One run takes a bounded share; a change of password leaves none
        // behind, so it runs until nothing more is taken in.
        while ((await this.applicaDepositi()).length > 0 && this.altriDepositiInAttesa > 0);
      } catch {
        // The waiting ones are refused below; the rest can wait.
      }
      if (this.cassaforte !== (c as unknown as C)) throw new ErroreCassaforte(TESTO_CAMBIO_APRI);
      if (this.depositiDaConfermare.length > 0) throw new ErroreCassaforte(TESTO_CAMBIO_DEPOSITI);
      const indietro = this.registro
        .copieAttive(id)
        .filter((x) => x.morta !== true && (x.daAllineare || x.ultimoEsito !== "allineata"));
      if (indietro.length > 0) {
        throw new ErroreCassaforte(testoCambioNonAllineate(indietro.map((x) => x.descrizione)));
      }

      // The length of each file now, before the open Bunch is read again:
      // anything written after this makes that file's rewrite fail. The
      // blocks of the replica in use are listed before the reading too, so
      // that each one listed is one the reading took in and the change
      // carries.
      const viste = await this.vediRepliche(id);
      c.luogo.rinfresca?.();
      const lette = await nomiBlocchi(c.luogo);
      await c.ricarica();
      for (const v of viste) {
        if (v.lunghezza === null || v.lunghezza < 0) continue;
        const luogo = await this.luogoDi(v.copia);
        const suoi = await nomiBlocchi(luogo);
        if ([...suoi].some((n) => !lette.has(n))) v.lunghezza = -1;
      }
      // Read once: what is counted here is what the transcoding carries.
      const letti = loginDaPortare(c);
      const illeggibili = nonLeggibili(c, letti);
      if (illeggibili > 0) throw new ErroreCassaforte(testoCambioIlleggibili(illeggibili));

      passo("trascodifico", 0, 1);
      const etichetta = this.registro.voce(id)?.etichetta ?? c.testata.etichetta;
      const risultato = await this.trascodificaBunch(c, {
        password: nuova,
        dispositivo: this.registro.dispositivo,
        etichetta,
        letti,
        tieniAperta: true,
        ...(opzioni.kdf !== undefined ? { kdf: opzioni.kdf } : {}),
      });
      // The test opening already proved the new password and every login:
      // it becomes the open Bunch on the first replica rewritten, so the
      // change ends without a second derivation and reading. Closed on any
      // other way out.
      const provata = risultato.aperta ?? null;
      let consegnata = false;
      try {
        const { repliche, prima } = await this.riscriviTutte(
          c,
          fondatore,
          etichetta,
          viste,
          lette,
          risultato,
          passo,
        );
        try {
          await this.registro.rinomina(risultato.idNuovo, etichetta);
        } catch {
          // The header carries the same label.
        }
        void this.proseguiCancellazione(id).catch(() => undefined);
        if (provata !== null && prima !== null) {
          // Its state moves from the container in memory to the replica just
          // written, through the very place that wrote it: the next save
          // appends to that file as to one read at an opening.
          consegnata = true;
          provata.cambiaLuogo(prima.luogo);
          await this.apriConsegnata(provata as unknown as C, prima.copia.id, prima.luogo, nuova);
        } else {
          await this.apri(risultato.idNuovo, nuova);
        }
        this.avvisa();
        return {
          idNuovo: risultato.idNuovo,
          login: risultato.login,
          eliminatiLasciati: risultato.eliminatiLasciati,
          repliche,
        };
      } finally {
        if (!consegnata) provata?.chiudi();
      }
    } finally {
      this.finisci();
    }
  }

  /**
   * Sets the old Bunch's deletion in the registry and writes the new Bunch
   * over every replica file. Answers each replica's outcome and the first
   * one rewritten, with its new record and place. The old Bunch leaves use
   * meanwhile; when no replica was rewritten the registry is put back and
   * the old Bunch is open again as it was.
   */
  private async riscriviTutte(
    c: Cassaforte,
    fondatore: ChiaviFondatore | null,
    etichetta: string,
    viste: Vista[],
    portati: ReadonlySet<string>,
    risultato: RisultatoTrascodifica,
    passo: ProgressoLungo<PassoCambioPassword>,
  ): Promise<{ repliche: EsitoRiscrittura[]; prima: ReplicaRiscritta | null }> {
    const id = c.id;
    await this.attendiDiffusioni();
    const lapide = fileLapide(await this.lapideDelVecchio(c, fondatore, etichetta));

    const istantanea = structuredClone(this.registro.voce(id)) as Voce | undefined;
    const posizione = this.registro.cassaforti().findIndex((x) => x.id === id);
    const sospesa = this.sospendi();
    let riscritte = false;
    try {
      // Every replica gets the old version's tombstone unless rewritten, and
      // only once it is shown to hold nothing the change did not carry.
      await this.registro.iniziaCancellazione(id, aBase64url(lapide), () => "lapide", new Map(), {
        sostituitoDa: risultato.idNuovo,
        portati: [...portati],
      });

      const repliche: EsitoRiscrittura[] = [];
      let prima: ReplicaRiscritta | null = null;
      let fatte = 0;
      for (const v of viste) {
        passo("riscrivo", fatte++, viste.length);
        try {
          const scritta = await this.riscriviReplica(id, v, risultato.file, risultato.testata);
          prima ??= scritta;
          repliche.push({ descrizione: v.copia.descrizione, esito: "sostituita" });
        } catch (e) {
          repliche.push({
            descrizione: v.copia.descrizione,
            esito: "lapide-in-attesa",
            errore: testoErrore(e),
          });
        }
      }
      passo("riscrivo", fatte, viste.length);

      if (prima === null) {
        if (istantanea !== undefined) await this.registro.ripristinaVoce(istantanea, posizione);
        else await this.registro.dimenticaCancellato(id);
        throw new ErroreCassaforte(TESTO_CAMBIO_NESSUNA);
      }
      riscritte = true;
      // The replicas not in use here (declared dead, dissociated) are judged
      // now, so the user reads what became of each of them.
      const provate = new Set(viste.map((v) => v.copia.id));
      for (const copia of this.registro.cancellato(id)?.restano ?? []) {
        if (provate.has(copia.id)) continue;
        for (const e of await this.sistemaReplica(id, copia, lapide, portati)) {
          repliche.push(esitoNonRiscritta(e));
        }
      }
      return { repliche, prima };
    } finally {
      // Once a replica holds the new Bunch the old one is gone from it.
      if (riscritte) sospesa.chiudi();
      else sospesa.riprendi();
    }
  }

  /**
   * Brings into the replica in use what only a replica not synchronised
   * here holds (declared dead, or dissociated on this device): a device that
   * reaches only that replica may have saved into it. The synchronisation
   * that follows spreads it, and the change carries it into the new Bunch.
   * Only whole blocks of this very Bunch are taken; a replica not reached
   * now is judged when its tombstone is due.
   */
  private async riprendiDaNonSincronizzate(c: Cassaforte, id: string): Promise<void> {
    const altre = (this.registro.voce(id)?.copie ?? []).filter(
      (x) => x.dissociata && x.lapide === undefined,
    );
    if (altre.length === 0) return;
    const qui = await nomiBlocchi(c.luogo, CARTELLE_DA_RIPRENDERE);
    const nuovi = new Map<string, Uint8Array>();
    for (const copia of altre) {
      try {
        const luogo = await this.luogoDi(copia);
        if ((await this.apritore.leggiTestata(luogo))?.id !== id) continue;
        for (const nome of await nomiBlocchi(luogo, CARTELLE_DA_RIPRENDERE)) {
          if (qui.has(nome) || nuovi.has(nome)) continue;
          const dati = await luogo.leggi(nome);
          if (dati !== null && bloccoIntegro(nome, dati)) nuovi.set(nome, dati);
        }
      } catch {
        // A tombstone, another Bunch, or out of reach: nothing to take from it now.
      } finally {
        this.dimenticaLuogo(copia.id);
      }
    }
    if (nuovi.size === 0) return;
    const blocchi = [...nuovi].map(([nome, dati]) => ({ nome, dati }));
    if (c.luogo instanceof FileReplica) await c.luogo.scriviMolti(blocchi);
    else for (const b of blocchi) await c.luogo.scriviSeNonEsiste(b.nome, b.dati);
  }

  /** Each active replica with the length of its file now (null when it cannot be read). */
  private async vediRepliche(id: string): Promise<Vista[]> {
    const viste: Vista[] = [];
    for (const copia of this.registro.copieAttive(id)) {
      try {
        const luogo = await this.luogoDi(copia);
        viste.push({
          copia,
          lunghezza: luogo instanceof FileReplica ? (await luogo.stato(true)).lunghezza : null,
        });
      } catch (e) {
        this.dimenticaLuogo(copia.id);
        viste.push({ copia, lunghezza: null, errore: testoErrore(e) });
      }
    }
    return viste;
  }

  /**
   * The old Bunch's tombstone, with its header, signed by the founder: with
   * the keys given (the caller's to wipe), else those of the recovery code
   * the Bunch was opened with (wiped here).
   */
  private async lapideDelVecchio(
    c: Cassaforte,
    fondatore: ChiaviFondatore | null,
    etichetta: string,
  ) {
    const { chiave, identita } = fondatore ?? (await c.chiaviFondatore());
    try {
      return creaLapide(
        chiave,
        {
          bunch: c.id,
          etichetta,
          quando: new Date().toISOString(),
          dispositivo: this.registro.dispositivo,
          nomeDispositivo: this.registro.nomeDispositivo,
          testata: c.testata,
        },
        firmatarioDi(identita),
      );
    } finally {
      if (fondatore === null) {
        azzera(chiave);
        azzeraIdentita(identita);
      }
    }
  }

  /**
   * Writes the new Bunch over one replica file, only while the file has the
   * length its content was read at; then the replica leaves the old
   * deletion and joins the new Bunch. Answers the new record and the place
   * that wrote it.
   */
  private async riscriviReplica(
    id: string,
    v: Vista,
    file: Uint8Array,
    testata: TestataBunch,
  ): Promise<ReplicaRiscritta> {
    const { copia } = v;
    if (v.errore !== undefined) throw new Error(v.errore);
    this.dimenticaLuogo(copia.id);
    const luogo = await this.luogoDi(copia);
    this.dimenticaLuogo(copia.id);
    if (!(luogo instanceof FileReplica)) throw new Error(TESTO_RISCRITTURA_CARTELLA);
    if (v.lunghezza === null || v.lunghezza < 0) throw new Error(TESTO_RISCRITTURA_CAMBIATO);
    if (!(await luogo.sostituisciSeInvariato(file, v.lunghezza))) {
      throw new Error(TESTO_RISCRITTURA_CAMBIATO);
    }
    await this.registro.replicaLasciata(id, copia.id);
    const r = await this.registro.aggiungiCopia(testata, {
      tipo: copia.tipo,
      descrizione: copia.descrizione,
      rif: copia.rif,
      formato: "file",
      ...(copia.account !== undefined ? { account: copia.account } : {}),
    });
    return { copia: r.copia, luogo };
  }
}
