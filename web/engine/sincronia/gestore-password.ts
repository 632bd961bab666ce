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
import { CancellazioneGestore, firmatarioDi } from "./gestore-cancellazione";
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

export interface EsitoRiscrittura {
  descrizione: string;
  esito: "sostituita" | "lapide-in-attesa";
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

async function nomiBlocchi(luogo: {
  elenca(sotto: string): Promise<string[]>;
}): Promise<Set<string>> {
  const nomi = new Set<string>();
  for (const cartella of CARTELLE_DATI) {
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
      // anything written after this makes that file's rewrite fail.
      const viste = await this.vediRepliche(id);
      await c.ricarica();
      const lette = await nomiBlocchi(c.luogo);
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
    risultato: RisultatoTrascodifica,
    passo: ProgressoLungo<PassoCambioPassword>,
  ): Promise<{ repliche: EsitoRiscrittura[]; prima: ReplicaRiscritta | null }> {
    const id = c.id;
    await this.attendiDiffusioni();
    const lapide = await this.lapideDelVecchio(c, fondatore, etichetta);

    const istantanea = structuredClone(this.registro.voce(id)) as Voce | undefined;
    const posizione = this.registro.cassaforti().findIndex((x) => x.id === id);
    const sospesa = this.sospendi();
    let riscritte = false;
    try {
      const lunghezze = new Map<string, number>();
      for (const v of viste) if (v.lunghezza !== null) lunghezze.set(v.copia.id, v.lunghezza);
      await this.registro.iniziaCancellazione(
        id,
        aBase64url(fileLapide(lapide)),
        () => "lapide",
        lunghezze,
      );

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
      return { repliche, prima };
    } finally {
      // Once a replica holds the new Bunch the old one is gone from it.
      if (riscritte) sospesa.chiudi();
      else sospesa.riprendi();
    }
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
