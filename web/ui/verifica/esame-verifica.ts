// The byte-level check of every active replica of one Bunch: each replica
// examined on its own, then the union of the agreeing replicas' blocks and
// the repairs it suggests. No step throws: what cannot be reached or read
// becomes a line of the log and a problem word.

import {
  leggiContenitore,
  leggiLapide,
  nomeTestata,
  postiBlocchiLetti,
  PostiBlocchi,
  type LetturaContenitore,
  type TestataBunch,
} from "../../engine/formato";
import type { FileDiReplica, Luogo } from "../../engine/luoghi";
import { testataDaBlocco } from "./esame-file";
import { contati, RegistroVerifica } from "./registro-verifica";
import { UnioneBlocchi } from "./unione-blocchi";

/** The folders a folder replica of the earlier format is read from. */
const cartelleLette = ["seg", "dep", "in", "acc"];

/** The identity record a replica keeps of itself: never copied to another replica. */
export const nomeIdentita = "copia.json";

/** A replica to check: its file, its folder place, or why its place was not built. */
export interface BersaglioVerifica {
  id: string;
  descrizione: string;
  file?: FileDiReplica;
  cartella?: Luogo;
  errore?: string;
}

export interface EsameReplica {
  id: string;
  descrizione: string;
  raggiungibile: boolean;
  dimensione: number;
  /** The first block of each name, by its place in what was read. */
  blocchi: PostiBlocchi;
  /** Frames whose data fail their hash: damage, dropped by a compaction. */
  guasti: number;
  /** Sound frames under a name this version refuses: another version's blocks, kept. */
  altraVersione: number;
  doppi: number;
  coda: number;
  /** The end of the last block read whole. */
  fine: number;
  illeggibile: boolean;
  /** Damage in the middle of the file: read around, never rewritten. */
  danneggiato: boolean;
  lapide: boolean;
  testata: TestataBunch | null;
  mancanti: string[];
  problemi: string[];
}

export interface PropostaVerifica {
  tipo: "completa" | "testata" | "compatta";
  replica: string;
  spiegazione: string;
}

export interface EsitoVerifica {
  idBunch: string | null;
  repliche: EsameReplica[];
  unione: UnioneBlocchi;
  proposte: PropostaVerifica[];
  registro: RegistroVerifica;
  sana: boolean;
}

function messaggio(e: unknown): string {
  return (e instanceof Error ? e.message : String(e)).replace(/\.$/, "");
}

function esameVuoto(b: BersaglioVerifica): EsameReplica {
  return {
    id: b.id,
    descrizione: b.descrizione,
    raggiungibile: false,
    dimensione: 0,
    blocchi: PostiBlocchi.daBlocchi([]),
    guasti: 0,
    altraVersione: 0,
    doppi: 0,
    coda: 0,
    fine: 0,
    illeggibile: false,
    danneggiato: false,
    lapide: false,
    testata: null,
    mancanti: [],
    problemi: [],
  };
}

function esameTestata(es: EsameReplica, registro: RegistroVerifica): void {
  const letta = testataDaBlocco(es.blocchi.get(nomeTestata));
  const scrivi = registro.scrivi.bind(registro);
  if (letta === null) {
    scrivi("errore", "Manca la testata (morvel.json).", es.descrizione);
    es.problemi.push("testata mancante");
  } else if ("errore" in letta) {
    scrivi("errore", "Testata non valida: " + letta.errore + ".", es.descrizione);
    es.problemi.push("testata non valida");
  } else {
    es.testata = letta.testata;
    scrivi(
      "bene",
      "Testata valida: Bunch «" + letta.testata.etichetta + "» (" + letta.testata.id + ").",
      es.descrizione,
    );
  }
}

async function esameCartella(
  es: EsameReplica,
  cartella: Luogo,
  registro: RegistroVerifica,
): Promise<EsameReplica> {
  let file = 0;
  const blocchi = new Map<string, Uint8Array>();
  try {
    const testata = await cartella.leggi(nomeTestata);
    if (testata !== null) {
      blocchi.set(nomeTestata, testata);
      es.dimensione += testata.length;
      file++;
    }
    for (const sotto of cartelleLette) {
      for (const nome of await cartella.elenca(sotto)) {
        const dati = await cartella.leggi(sotto + "/" + nome);
        if (dati === null) continue;
        blocchi.set(sotto + "/" + nome, dati);
        es.dimensione += dati.length;
        file++;
      }
    }
  } catch (e) {
    es.blocchi = PostiBlocchi.daMappa(blocchi);
    registro.scrivi(
      "errore",
      "Lettura della cartella non riuscita: " + messaggio(e) + ".",
      es.descrizione,
    );
    es.problemi.push("lettura non riuscita");
    return es;
  }
  es.blocchi = PostiBlocchi.daMappa(blocchi);
  es.raggiungibile = true;
  registro.scrivi(
    "info",
    `Replica a cartella (formato di prima): ${file} file, ${es.dimensione} byte.`,
    es.descrizione,
  );
  esameTestata(es, registro);
  return es;
}

/** One replica, examined at the byte level; never throws. */
export async function esameReplica(
  b: BersaglioVerifica,
  registro: RegistroVerifica,
): Promise<EsameReplica> {
  const es = esameVuoto(b);
  const scrivi = (l: Parameters<RegistroVerifica["scrivi"]>[0], t: string) =>
    registro.scrivi(l, t, es.descrizione);
  if (b.cartella !== undefined && b.file === undefined)
    return esameCartella(es, b.cartella, registro);
  if (b.file === undefined) {
    scrivi("errore", "Non raggiungibile: " + (b.errore ?? "motivo sconosciuto") + ".");
    es.problemi.push("non raggiungibile");
    return es;
  }
  let dati: Uint8Array | null;
  try {
    dati = await b.file.leggi();
  } catch (e) {
    scrivi("errore", "Lettura non riuscita: " + messaggio(e) + ".");
    es.problemi.push("lettura non riuscita");
    return es;
  }
  es.raggiungibile = true;
  if (dati === null || dati.length === 0) {
    scrivi("avviso", "File vuoto o non ancora creato.");
    es.problemi.push("vuoto");
    return es;
  }
  es.dimensione = dati.length;
  let lettura: LetturaContenitore;
  try {
    lettura = leggiContenitore(dati);
  } catch (e) {
    es.illeggibile = true;
    scrivi("errore", "Non è un file di morvel: " + messaggio(e) + ". Non lo tocco.");
    es.problemi.push("non è un file di morvel");
    return es;
  }
  // Found by their places in the read's tables: no record is made of a
  // block only counted or compared.
  es.blocchi = postiBlocchiLetti(lettura);
  const letti = es.blocchi.letti;
  es.doppi = letti - es.blocchi.size;
  // A frame whose data match their hash is sound, whatever its name: a
  // compaction keeps it, so counting it as damage would propose the same
  // repair after every repair.
  es.altraVersione = lettura.altraVersione;
  es.guasti = lettura.scartati - lettura.altraVersione;
  es.fine = lettura.fine;
  es.coda = lettura.troncato ? dati.length - lettura.fine : 0;
  es.illeggibile = lettura.illeggibile;
  es.danneggiato = lettura.danneggiato;
  scrivi(
    "info",
    `${dati.length} byte, ${contati(letti, "blocco", "blocchi")} ` +
      `(${contati(es.blocchi.size, "distinto", "distinti")}).`,
  );
  if (leggiLapide(es.blocchi) !== null) {
    es.lapide = true;
    scrivi("avviso", "È una lapide: il Bunch è stato cancellato. Nessuna riparazione.");
    es.problemi.push("lapide");
    return es;
  }
  if (es.guasti > 0) {
    scrivi(
      "avviso",
      `${contati(es.guasti, "blocco guasto", "blocchi guasti")} (impronta sbagliata): ` +
        `${es.guasti === 1 ? "saltato" : "saltati"} in lettura.`,
    );
    es.problemi.push("blocchi guasti");
  }
  if (es.altraVersione > 0) {
    scrivi(
      "info",
      es.altraVersione === 1
        ? "1 blocco di una versione più nuova di morvel (impronta giusta, nome che questa versione non conosce): lo tengo così com'è, non è da riparare."
        : `${es.altraVersione} blocchi di una versione più nuova di morvel (impronta giusta, nome che questa versione non conosce): li tengo così come sono, non sono da riparare.`,
    );
  }
  if (es.doppi > 0) {
    scrivi(
      "info",
      `${contati(es.doppi, "blocco doppio", "blocchi doppi")} (vale il primo): ` +
        `${es.doppi === 1 ? "innocuo, si toglie" : "innocui, si tolgono"} compattando.`,
    );
  }
  if (es.coda > 0) {
    scrivi(
      "avviso",
      `Coda interrotta di ${es.coda} byte dopo il byte ${es.fine} (scrittura non finita).`,
    );
    es.problemi.push("coda interrotta");
  }
  if (es.danneggiato) {
    // A damaged length in the middle cannot be told from a tail to cut: the
    // blocks around it are read, but the file is left for the user.
    scrivi(
      "errore",
      "In mezzo al file ci sono byte rovinati: leggo i blocchi sani intorno, ma non riscrivo questa replica. Se hai un'altra replica sana, questa si può sostituire a mano.",
    );
    es.problemi.push("danneggiato in mezzo");
  }
  if (es.illeggibile) {
    scrivi(
      "errore",
      `Dal byte ${es.fine} c'è un contenuto che questa versione non capisce (versione più nuova o guasto): non riscrivo questa replica. Aggiorna l'app.`,
    );
    es.problemi.push("contenuto sconosciuto");
  }
  esameTestata(es, registro);
  return es;
}

/** Reachable, not a tombstone and readable: its blocks may be trusted and it may be repaired. */
function candidata(es: EsameReplica): boolean {
  return es.raggiungibile && !es.lapide && !es.illeggibile;
}

/** Examines every target, then proposes the repairs that bring them in line. */
export async function esameVerifica(
  bersagli: readonly BersaglioVerifica[],
  registro: RegistroVerifica = new RegistroVerifica(),
): Promise<EsitoVerifica> {
  registro.scrivi("info", `Verifica di ${contati(bersagli.length, "replica", "repliche")}.`);
  const repliche: EsameReplica[] = [];
  for (const b of bersagli) repliche.push(await esameReplica(b, registro));

  const conti = new Map<string, number>();
  for (const es of repliche) {
    if (candidata(es) && es.testata !== null) {
      conti.set(es.testata.id, (conti.get(es.testata.id) ?? 0) + 1);
    }
  }
  let idBunch: string | null = null;
  for (const [id, n] of conti) if (idBunch === null || n > conti.get(idBunch)!) idBunch = id;
  if (conti.size > 1) {
    registro.scrivi(
      "errore",
      `Le repliche hanno testate di Bunch DIVERSI (${[...conti.keys()].join(", ")}): non le unisco; controlla quale file è finito nel posto sbagliato.`,
    );
  }
  const diQuestoBunch = (es: EsameReplica) => es.testata === null || es.testata.id === idBunch;

  const unione = new UnioneBlocchi(nomeIdentita);
  for (const es of repliche) {
    if (!candidata(es) || !diQuestoBunch(es)) continue;
    for (const nome of unione.unisci(es.blocchi)) {
      registro.scrivi(
        "avviso",
        `Il blocco «${nome}» ha contenuti diversi in repliche diverse: vale il primo (regola del formato).`,
        es.descrizione,
      );
    }
  }

  const proposte: PropostaVerifica[] = [];
  for (const es of repliche) {
    if (!candidata(es) || !diQuestoBunch(es)) continue;
    // A folder of the earlier format holds only the folders read above.
    const cartella = bersagli.find((b) => b.id === es.id)?.file === undefined;
    // Every name this replica holds is in the union: when it holds as many,
    // it lacks none, and no name need be looked up.
    es.mancanti =
      unione.mancantiIn(es.blocchi) === 0
        ? []
        : [...unione.keys()].filter(
            (n) =>
              !es.blocchi.has(n) &&
              (!cartella || n === nomeTestata || cartelleLette.includes(n.split("/")[0]!)),
          );
    const n = es.mancanti.length;
    if (n > 0) {
      const conTestata = es.mancanti.includes(nomeTestata);
      registro.scrivi(
        "avviso",
        `Le ${n === 1 ? "manca" : "mancano"} ${contati(n, "blocco", "blocchi")} che altre repliche hanno${conTestata ? " (compresa la testata)" : ""}.`,
        es.descrizione,
      );
      proposte.push({
        tipo: conTestata ? "testata" : "completa",
        replica: es.id,
        spiegazione: `Copiare ${contati(n, "blocco", "blocchi")} dalle altre repliche${conTestata ? ", compresa la testata" : ""}.`,
      });
    }
    // A file damaged in its middle is never compacted: no rewrite could
    // tell the damage from a tail to cut.
    if (!cartella && !es.danneggiato && (es.coda > 0 || es.guasti > 0 || es.doppi > 0)) {
      const motivi: string[] = [];
      if (es.coda > 0) motivi.push(`${es.coda} byte di coda interrotta`);
      if (es.guasti > 0) motivi.push(contati(es.guasti, "blocco guasto", "blocchi guasti"));
      if (es.doppi > 0) motivi.push(contati(es.doppi, "doppione", "doppioni"));
      proposte.push({
        tipo: "compatta",
        replica: es.id,
        spiegazione: `Riscrivere il file con i soli blocchi sani (via ${motivi.join(", ")}).`,
      });
    }
  }
  const sana =
    proposte.length === 0 &&
    conti.size <= 1 &&
    repliche.every((es) => es.raggiungibile && !es.illeggibile && es.problemi.length === 0);
  if (sana) registro.scrivi("bene", "Tutte le repliche sono sane e allineate.");
  else {
    const n = proposte.length;
    registro.scrivi("avviso", `${contati(n, "riparazione proposta", "riparazioni proposte")}.`);
  }
  return { idBunch, repliche, unione, proposte, registro, sana };
}
