// The synchronisation engine: makes replicas of one Bunch equal by copying
// the blocks each one lacks, and writes one new segment to every replica.
//
// It needs no password: blocks are immutable and named by the hash of their
// content, so comparing names is enough, and a block whose bytes do not
// match its name is never copied. Nothing is ever deleted or overwritten;
// the header of an existing replica is never touched; a replica holding a
// header that does not agree with the Bunch's receives nothing at all.

import { Cassaforte } from "../cassaforte";
import { improntaHex, jsonBlocco } from "../cripto";
import {
  cartelleBlocchi,
  improntaDiBlocco,
  testateConcordi,
  type Blocco,
  type TestataBunch,
} from "../formato";
import type { Luogo } from "../luoghi";
import {
  contieneNome,
  differenzaOrdinata,
  ordinaNomi,
  primiPortatori,
  unioneOrdinata,
} from "./nomi-ordinati";
import { portaImpronta } from "./porta-impronta";

const leggiTestataDa = (luogo: Luogo) => Cassaforte.leggiTestata(luogo);

export const NOME_TESTATA = "morvel.json";

export type StatoReplica = "allineata" | "irraggiungibile" | "discorde" | "incompleta";

/** A replica whose place could be built. */
export interface CopiaPronta {
  /** The registry id of the replica. */
  id: string;
  luogo: Luogo;
  /** The registry marks it to be created: it receives the header. */
  nuova: boolean;
}

/** What happened to one replica. */
export interface EsitoReplica {
  id: string;
  stato: StatoReplica;
  ricevuti: number;
  errore?: string;
  /** Every block it lists was read back and checked against its name in this run. */
  verificata?: true;
}

export interface RisultatoAllineamento {
  copie: EsitoReplica[];
  completo: boolean;
}

export type PassoSincronia = "cerco" | "elenchi" | "copio" | "controllo" | "fine";

export interface RichiamiAllineamento {
  fase?(passo: PassoSincronia, fatto: number, totale: number): void;
  copia?(esito: EsitoReplica): void;
  /** Every block path that some replica listed (the blocks kept here aside), once the listings are in. */
  elenchi?(unione: ReadonlySet<string>): void;
  /**
   * Blocks this device keeps until every replica holds them: offered to
   * every replica that does not list them, as if one more replica held them.
   */
  tenuti?: readonly Blocco[];
  /**
   * Replicas (by id) whose every block is read back and checked in this run,
   * not only the blocks another replica lacks; a damaged one is repaired
   * like any other found damaged. Shown as the step "controllo".
   */
  daVerificare?: ReadonlySet<string>;
}

export const TESTO_NON_RICREO =
  "il file della replica non c'è più (cancellato o spostato): non lo ricreo";
export const TESTO_TESTATA_DIVERSA = "stesso Bunch ma testata diversa";
export const TESTO_ALTRO_BUNCH = "è un altro Bunch";
export const TESTO_GUASTI_MOLTI = "alcuni file non sono integri in nessuna copia";
export const TESTO_GUASTI_UNO = "alcuni file non sono integri in nessuna replica";
export const TESTO_GUASTI_QUI =
  "alcuni file di questa replica sono guasti e non si possono sostituire";

/** The message of an error, or the value as text. */
export function testoErrore(e: unknown): string {
  if (e instanceof Error) return e.message;
  if (
    typeof e === "object" &&
    e !== null &&
    typeof (e as { message?: unknown }).message === "string"
  )
    return (e as { message: string }).message;
  return String(e);
}

/** The header as written to a new replica: two-space JSON and a final line feed. */
export function datiTestata(testata: TestataBunch): Uint8Array {
  return jsonBlocco(testata);
}

function discordanza(letta: TestataBunch, testata: TestataBunch): string | null {
  if (testateConcordi(letta, testata)) return null;
  return letta.id === testata.id ? TESTO_TESTATA_DIVERSA : TESTO_ALTRO_BUNCH;
}

/**
 * The sorted block paths made from a listing a place answered, by that
 * listing: a place that answers the same array while it is unchanged (a
 * replica file between syncs) is not tested and sorted path by path again.
 */
const elenchiFatti = new WeakMap<readonly string[], readonly string[]>();

/** Every block path of a place, in the folders that synchronisation copies, sorted, once each. */
async function elencoBlocchi(luogo: Luogo): Promise<readonly string[]> {
  const percorsi: string[] = [];
  if (luogo.elencaPercorsi !== undefined) {
    const elenco = await luogo.elencaPercorsi(cartelleBlocchi);
    const fatto = elenchiFatti.get(elenco);
    if (fatto !== undefined) return fatto;
    for (const percorso of elenco) if (portaImpronta(percorso)) percorsi.push(percorso);
    const ordinati = ordinaNomi(percorsi);
    elenchiFatti.set(elenco, ordinati);
    return ordinati;
  }
  for (const cartella of cartelleBlocchi) {
    for (const nome of await luogo.elenca(cartella)) {
      const percorso = cartella + "/" + nome;
      if (improntaDiBlocco(percorso) !== undefined) percorsi.push(percorso);
    }
  }
  return ordinaNomi(percorsi);
}

/** A replica that answered its listing: its block paths, sorted. */
interface Elencata {
  indice: number;
  nomi: readonly string[];
}

function sonoIntegri(percorso: string, dati: Uint8Array): boolean {
  return improntaHex(dati) === improntaDiBlocco(percorso);
}

const ordineCrescente = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

/**
 * The union synchronisation of one Bunch over its ready replicas: each one
 * receives every sound block that some other one listed. Replicas are
 * listed all at once and written all at once; each missing block is read
 * once, from the first replica (in the order their listings finished) that
 * holds a sound copy. Never fails: every replica gets its own outcome.
 */
export async function allineaRepliche(
  testata: TestataBunch,
  pronte: readonly CopiaPronta[],
  richiami: RichiamiAllineamento = {},
): Promise<RisultatoAllineamento> {
  const n = pronte.length;
  richiami.fase?.("elenchi", 0, n);
  const esiti: EsitoReplica[] = pronte.map((p) => ({ id: p.id, stato: "allineata", ricevuti: 0 }));
  const elencati: Elencata[] = [];
  let elenchiFatti = 0;

  await Promise.all(
    pronte.map(async (p, i) => {
      const esito = esiti[i]!;
      try {
        p.luogo.rinfresca?.();
        let letta = await leggiTestataDa(p.luogo);
        if (letta === null && p.nuova) {
          // Another device may have written a header in the meantime: the
          // one that is there after the write is the one that counts.
          if (!(await p.luogo.scriviSeNonEsiste(NOME_TESTATA, datiTestata(testata)))) {
            letta = await leggiTestataDa(p.luogo);
          } else {
            letta = testata;
          }
        }
        if (letta === null) {
          esito.stato = "irraggiungibile";
          esito.errore = TESTO_NON_RICREO;
        } else {
          const diversa = discordanza(letta, testata);
          if (diversa !== null) {
            esito.stato = "discorde";
            esito.errore = diversa;
          } else {
            elencati.push({ indice: i, nomi: await elencoBlocchi(p.luogo) });
          }
        }
      } catch (e) {
        esito.stato = "irraggiungibile";
        esito.errore = testoErrore(e);
      }
      elenchiFatti++;
      richiami.fase?.("elenchi", elenchiFatti, n);
      if (esito.stato !== "allineata") richiami.copia?.(esito);
    }),
  );

  // The listings and the blocks kept here are sorted lists: the union and
  // what each replica lacks of it are walks over them, with no set of names.
  const tenuti = new Map<string, Uint8Array>();
  for (const b of richiami.tenuti ?? []) {
    if (improntaDiBlocco(b.nome) !== undefined && sonoIntegri(b.nome, b.dati))
      tenuti.set(b.nome, b.dati);
  }
  const liste = elencati.map(({ nomi }) => nomi);
  const elencatiDaRepliche = unioneOrdinata(liste);
  const unione =
    tenuti.size === 0
      ? elencatiDaRepliche
      : unioneOrdinata([elencatiDaRepliche, ordinaNomi([...tenuti.keys()])]);
  if (richiami.elenchi !== undefined) richiami.elenchi(new Set(elencatiDaRepliche));
  const mancanti = new Map<number, string[]>();
  let totale = 0;
  for (const { indice, nomi } of elencati) {
    const lista = differenzaOrdinata(unione, nomi);
    mancanti.set(indice, lista);
    totale += lista.length;
  }
  richiami.fase?.("copio", 0, totale);

  // Each missing block is read at most once, whichever replica asks first.
  // A holder whose copy does not match its name is noted, to be repaired.
  const letture = new Map<string, Promise<Uint8Array | null>>();
  const guasti = new Map<number, Set<string>>();
  const notaGuasto = (indice: number, percorso: string) => {
    const insieme = guasti.get(indice) ?? new Set<string>();
    insieme.add(percorso);
    guasti.set(indice, insieme);
  };
  const leggiBlocco = (percorso: string): Promise<Uint8Array | null> => {
    let l = letture.get(percorso);
    if (l === undefined) {
      l = (async () => {
        const tenuto = tenuti.get(percorso);
        if (tenuto !== undefined) return tenuto;
        for (const { indice, nomi } of elencati) {
          if (!contieneNome(nomi, percorso)) continue;
          try {
            const luogo = pronte[indice]!.luogo;
            const dati = await luogo.leggi(percorso);
            // A replica file checked each block as it read the file: hashing
            // 10,000 copied blocks again was a third of a large copy.
            if (dati !== null && (luogo.leggeIntegri === true || sonoIntegri(percorso, dati)))
              return dati;
            if (dati !== null) notaGuasto(indice, percorso);
          } catch {
            // An unreadable holder: the next one may have it.
          }
        }
        return null;
      })();
      letture.set(percorso, l);
    }
    return l;
  };

  // Into a replica file, the blocks held first by another replica file go
  // as views of the bytes that file's read checked, whose frames the writer
  // copies as they stand; anything else as the blocks read above. The views
  // stand at the positions of their names in the list.
  const vistePerFile = async (
    lista: readonly string[],
  ): Promise<readonly (Uint8Array | undefined)[]> => {
    const perPortatore = new Map<number, number[]>();
    const primi = primiPortatori(lista, liste);
    for (let i = 0; i < lista.length; i++) {
      if (primi[i]! < 0 || tenuti.has(lista[i]!)) continue;
      const indice = elencati[primi[i]!]!.indice;
      if (pronte[indice]!.luogo.leggiPerCopia === undefined) continue;
      const posti = perPortatore.get(indice) ?? [];
      posti.push(i);
      perPortatore.set(indice, posti);
    }
    let viste: (Uint8Array | undefined)[] = [];
    for (const [indice, posti] of perPortatore) {
      try {
        // One holder of the whole list answers the list itself.
        const tutti = posti.length === lista.length;
        const lette = await pronte[indice]!.luogo.leggiPerCopia!(
          tutti ? lista : posti.map((i) => lista[i]!),
        );
        if (tutti) viste = lette;
        else posti.forEach((i, k) => (viste[i] = lette[k]));
      } catch {
        // Read one by one below, from whichever holder answers.
      }
    }
    return viste;
  };

  await verificaTutti(pronte, elencati, esiti, notaGuasto, richiami);

  let copiati = 0;
  await Promise.all(
    elencati.map(async ({ indice }) => {
      const p = pronte[indice]!;
      const esito = esiti[indice]!;
      const lista = mancanti.get(indice) ?? [];
      try {
        if (p.luogo.scriviMolti !== undefined && lista.length > 0) {
          const trovati: Blocco[] = [];
          const viste = p.luogo.prendeViste === true ? await vistePerFile(lista) : null;
          for (let i = 0; i < lista.length; i++) {
            const nome = lista[i]!;
            const dati = viste?.[i] ?? (await leggiBlocco(nome));
            if (dati === null) {
              esito.stato = "incompleta";
              esito.errore = TESTO_GUASTI_MOLTI;
            } else {
              trovati.push({ nome, dati });
            }
          }
          if (trovati.length > 0) esito.ricevuti += await p.luogo.scriviMolti(trovati);
          copiati += lista.length;
          richiami.fase?.("copio", copiati, totale);
        } else {
          for (const nome of lista) {
            const dati = await leggiBlocco(nome);
            if (dati === null) {
              esito.stato = "incompleta";
              esito.errore = TESTO_GUASTI_UNO;
              continue;
            }
            if (await p.luogo.scriviSeNonEsiste(nome, dati)) esito.ricevuti++;
            copiati++;
            richiami.fase?.("copio", copiati, totale);
          }
        }
      } catch (e) {
        esito.stato = "irraggiungibile";
        esito.errore = testoErrore(e);
      }
      richiami.copia?.(esito);
    }),
  );

  // A holder found with a damaged copy gets the sound one in its place; one
  // that cannot take it, or for which no sound copy exists, is not in sync.
  await Promise.all(
    [...guasti].map(async ([indice, nomi]) => {
      const p = pronte[indice]!;
      const esito = esiti[indice]!;
      if (esito.stato === "irraggiungibile") return;
      try {
        for (const nome of [...nomi].sort(ordineCrescente)) {
          const dati = await leggiBlocco(nome);
          if (dati === null) {
            esito.stato = "incompleta";
            esito.errore = TESTO_GUASTI_UNO;
          } else if (p.luogo.ripara === undefined) {
            esito.stato = "incompleta";
            esito.errore = TESTO_GUASTI_QUI;
          } else {
            await p.luogo.ripara(nome, dati);
            esito.ricevuti++;
          }
        }
      } catch (e) {
        esito.stato = "irraggiungibile";
        esito.errore = testoErrore(e);
      }
      richiami.copia?.(esito);
    }),
  );

  // A replica left with damage is checked again next time, so that it keeps
  // saying so until it is repaired.
  for (const e of esiti) if (e.stato !== "allineata") delete e.verificata;
  return { copie: esiti, completo: esiti.every((e) => e.stato === "allineata") };
}

/**
 * Reads back every block of the replicas due for it and notes those whose
 * bytes do not match their name. A damaged block that every replica lists
 * is never read by the copy (nobody lacks it), so without this pass a
 * replica could lose its redundancy block by block and still say
 * "allineata". A read that fails ends the pass for that replica, unverified:
 * the next synchronisation tries again; it is no reason to fail this one.
 */
async function verificaTutti(
  pronte: readonly CopiaPronta[],
  elencati: readonly Elencata[],
  esiti: EsitoReplica[],
  notaGuasto: (indice: number, percorso: string) => void,
  richiami: RichiamiAllineamento,
): Promise<void> {
  const da = richiami.daVerificare;
  if (da === undefined || da.size === 0) return;
  const scelti = elencati.filter(({ indice }) => da.has(pronte[indice]!.id));
  if (scelti.length === 0) return;
  const totale = scelti.reduce((n, { nomi }) => n + nomi.length, 0);
  let fatti = 0;
  richiami.fase?.("controllo", 0, totale);
  await Promise.all(
    scelti.map(async ({ indice, nomi }) => {
      const luogo = pronte[indice]!.luogo;
      const lista = nomi;
      let letti = 0;
      for (const nome of lista) {
        let dati: Uint8Array | null;
        try {
          // Only hashed here: a place that can hand out its own bytes does.
          dati = luogo.leggiVista ? await luogo.leggiVista(nome) : await luogo.leggi(nome);
        } catch {
          break;
        }
        if (dati !== null && !sonoIntegri(nome, dati)) notaGuasto(indice, nome);
        letti++;
        richiami.fase?.("controllo", ++fatti, totale);
      }
      if (letti === lista.length) esiti[indice]!.verificata = true;
      fatti += lista.length - letti;
    }),
  );
}

/**
 * Writes one new segment to every ready replica at once. A replica that is
 * not new and has no header, or whose header does not agree, receives
 * nothing; a new one receives the header first.
 */
export async function diffondiSuRepliche(
  testata: TestataBunch,
  segmento: Blocco,
  pronte: readonly CopiaPronta[],
  scrittoIn?: Luogo,
): Promise<EsitoReplica[]> {
  return Promise.all(
    pronte.map(async (p): Promise<EsitoReplica> => {
      const esito: EsitoReplica = { id: p.id, stato: "allineata", ricevuti: 0 };
      // The very place the segment was written through holds it: asking it
      // again would only read its header and tail back.
      if (scrittoIn !== undefined && p.luogo === scrittoIn) return esito;
      try {
        // Every replica's header is checked, the new ones too: a place that
        // meanwhile took another Bunch must not receive this one's blocks.
        const letta = await leggiTestataDa(p.luogo);
        if (letta !== null) {
          const diversa = discordanza(letta, testata);
          if (diversa !== null) return { ...esito, stato: "discorde", errore: diversa };
        } else if (!p.nuova) {
          return { ...esito, stato: "irraggiungibile", errore: TESTO_NON_RICREO };
        }
        const blocchi: Blocco[] =
          letta === null
            ? [{ nome: NOME_TESTATA, dati: datiTestata(testata) }, segmento]
            : [segmento];
        if (p.luogo.scriviMolti !== undefined) {
          if ((await p.luogo.scriviMolti(blocchi)) > 0) esito.ricevuti = 1;
        } else {
          if (letta === null) await p.luogo.scriviSeNonEsiste(NOME_TESTATA, datiTestata(testata));
          if (await p.luogo.scriviSeNonEsiste(segmento.nome, segmento.dati)) esito.ricevuti = 1;
        }
      } catch (e) {
        return { ...esito, stato: "irraggiungibile", errore: testoErrore(e) };
      }
      return esito;
    }),
  );
}
