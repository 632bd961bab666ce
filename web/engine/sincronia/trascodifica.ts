// Rebuilding an open Bunch as a new one under another password: a new id,
// salt and key, the logins as they read now (without their history), and
// the favourites. The result is one container, ready to be written over
// every single-file replica.

import { Cassaforte, type VoceDaSalvare } from "../cassaforte";
import type { ParametriKdf } from "../base";
import {
  contenitoreConUltimo,
  scriviContenitore,
  type Blocco,
  type TestataBunch,
} from "../formato";
import { FileMemoria, FileReplica, nomeCopiaBlocco } from "../luoghi";

export interface OpzioniTrascodifica {
  password: string;
  dispositivo: string;
  kdf?: ParametriKdf;
  etichetta?: string;
  /**
   * What the caller already read of the open Bunch: nothing is decrypted
   * twice. Its logins are let go (the list emptied) once encrypted.
   */
  letti?: LoginDaPortare;
  /**
   * Answer the test opening still open (`aperta`) instead of closing it:
   * the caller may make it the open Bunch once the container is written,
   * and must close it otherwise.
   */
  tieniAperta?: boolean;
}

export interface RisultatoTrascodifica {
  /** The new Bunch as one container, without a replica identity. */
  file: Uint8Array;
  /** The new Bunch's header, as the test opening read it from that container. */
  testata: TestataBunch;
  idNuovo: string;
  login: number;
  eliminatiLasciati: number;
  /** The test opening, left open when asked: its place is the container in memory. */
  aperta?: Cassaforte;
}

/** What of the open Bunch the transcoding reads; the users, when it has them. */
export type CassaforteDaTrascodificare = Pick<
  Cassaforte,
  "testata" | "elenco" | "testataLogin" | "corpo" | "mappa"
> &
  Partial<Pick<Cassaforte, "utentiAttivi" | "statoUtenti">>;

/**
 * The founder's name when the old Bunch has its users on (a founder alone:
 * a Bunch of several users is not transcoded), or null when it has none.
 */
export function fondatoreDaPortare(vecchia: CassaforteDaTrascodificare): string | null {
  if (vecchia.utentiAttivi?.() !== true) return null;
  const fondatore = vecchia.statoUtenti?.().utenti.find((u) => u.fondatore);
  return fondatore?.nome.trim() || "Proprietario";
}

/** The logins a transcoding carries, as they read now, and what it leaves. */
export interface LoginDaPortare {
  voci: VoceDaSalvare[];
  /** Deleted logins, left behind with the history. */
  eliminati: number;
  /** Logins not deleted whose header or body does not read. */
  illeggibili: number;
}

/** Reads every login of the open Bunch once: header and body of each one not deleted. */
export function loginDaPortare(vecchia: CassaforteDaTrascodificare): LoginDaPortare {
  const voci: VoceDaSalvare[] = [];
  let eliminati = 0;
  let illeggibili = 0;
  for (const v of vecchia.elenco(true)) {
    if (v.eliminato) {
      eliminati++;
      continue;
    }
    const testata = vecchia.testataLogin(v.rec);
    const corpo = testata === null ? null : vecchia.corpo(v.rec);
    if (testata === null || corpo === null) illeggibili++;
    else voci.push({ rec: null, testata, corpo });
  }
  return { voci, eliminati, illeggibili };
}

/**
 * How many of the given logins the opened Bunch holds as written, with a
 * header that reads: each one the login list would show, found by its id
 * instead of through the whole sorted list.
 */
export function loginLeggibili(
  c: Pick<Cassaforte, "stato" | "testataLogin">,
  recs: readonly string[],
): number {
  let n = 0;
  for (const rec of recs) {
    const corrente = c.stato(rec)?.corrente;
    if (corrente?.tipo !== "scrivi") continue;
    try {
      if (c.testataLogin(rec, corrente.id) !== null) n++;
    } catch {
      // Not readable: not counted, and the count below refuses the result.
    }
  }
  return n;
}

export async function trascodificaBunch(
  vecchia: CassaforteDaTrascodificare,
  opzioni: OpzioniTrascodifica,
): Promise<RisultatoTrascodifica> {
  const { voci, eliminati } = opzioni.letti ?? loginDaPortare(vecchia);
  const numero = voci.length;
  const memoria = new FileMemoria({ nome: "trascodifica" });
  const luogo = new FileReplica(memoria, {
    attendi: async () => {},
  });
  const dati = {
    etichetta: opzioni.etichetta ?? vecchia.testata.etichetta,
    password: opzioni.password,
    dispositivo: opzioni.dispositivo,
    ...(opzioni.kdf !== undefined ? { kdf: opzioni.kdf } : {}),
  };
  const nuova = await Cassaforte.crea(luogo, dati);
  const idNuovo = nuova.id;
  // A Bunch with its users on stays one: the founder, named as before, signs
  // what follows. Turning them on is written before the logins, so that the
  // logins' segment is signed like every later one.
  const fondatore = fondatoreDaPortare(vecchia);
  if (fondatore !== null) {
    try {
      await nuova.attivaUtenti(fondatore);
    } catch (e) {
      nuova.chiudi();
      throw e;
    }
  }
  // The container is framed once: the new Bunch's blocks as taking the file
  // out gives them (no replica identity), then the new segment last, as an
  // append would put it. The segment's bytes go from the heap straight into
  // their frame, where the frame's header already holds the hash they were
  // named by: the very bytes that appending the segment and taking the file
  // out gave, without those two copies of it and a second hash. The test
  // opening reads this buffer itself (set as the bytes of a file of its
  // own, not copied, its segments read as views of it), so what it checks
  // is what the rewrite sends.
  const blocchi: Blocco[] = [];
  for (const [nome, dati] of (await luogo.stato(true)).blocchi) {
    if (nome !== nomeCopiaBlocco) blocchi.push({ nome, dati });
  }
  const conSegmento: { file?: Uint8Array } = {};
  const posa = (nome: string, impronta: string, lunghezza: number): Uint8Array => {
    if (blocchi.some((b) => b.nome === nome)) throw new Error(`Blocco doppio: ${nome}.`);
    const { file, posto } = contenitoreConUltimo(blocchi, { nome, impronta, lunghezza });
    conSegmento.file = file;
    return posto;
  };
  let portati: string[];
  try {
    // The logins and the favourites go in one segment, which nothing here
    // reads back: the test opening below reads and checks all of it.
    const ops = voci.length > 0 ? nuova.preparaMolti(voci) : [];
    portati = ops.map((op) => op.rec);
    // The readable logins are needed no more: letting them go spares the
    // collector tracing them through the write and the test opening, and
    // holds the plain passwords no longer than their encryption needs them.
    voci.length = 0;
    const preferenze = vecchia.mappa("preferenze");
    if (preferenze.size > 0) ops.push(nuova.opMappa("preferenze", Object.fromEntries(preferenze)));
    if (ops.length > 0) nuova.segmentoNonScritto(ops, posa);
  } finally {
    nuova.chiudi();
  }
  let file = conSegmento.file ?? scriviContenitore(blocchi);
  const scritto = new FileMemoria({ nome: "trascodifica" });
  scritto.dati = file;
  const letto = new FileReplica(scritto, { attendi: async () => {} });
  const prova = await Cassaforte.apri(letto, opzioni.password, opzioni.dispositivo);
  let tenuta = false;
  try {
    const contati = loginLeggibili(prova, portati);
    if (contati !== numero) {
      throw new Error(`Trascodifica incompleta: ${contati} login invece di ${numero}.`);
    }
    // Should the opening have added anything, the container is taken out
    // again (an append never writes into the buffer given).
    if (scritto.dati !== file) file = await letto.esportaSenza([nomeCopiaBlocco]);
    tenuta = opzioni.tieniAperta === true;
    return {
      file,
      testata: prova.testata,
      idNuovo,
      login: numero,
      eliminatiLasciati: eliminati,
      ...(tenuta ? { aperta: prova } : {}),
    };
  } finally {
    if (!tenuta) prova.chiudi();
  }
}
