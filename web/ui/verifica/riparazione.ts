// The repairs of a check, under its safety rules: a file is rewritten only
// while it is exactly as examined, and only after a copy of it as it was is
// safely kept; folders only gain the files they lack; tombstones, other
// Bunches' files and content this version cannot read are never touched.

import { improntaHex } from "../../engine/cripto";
import {
  concatena,
  leggiContenitore,
  nomeTestata,
  type Blocco,
  type LetturaContenitore,
} from "../../engine/formato";
import { firmaContenitore } from "../../engine/base";
import { FileReplica, type FileDiReplica } from "../../engine/luoghi";
import { decodificaUtf8 } from "../../engine/cripto";
import type {
  BersaglioVerifica,
  EsameReplica,
  EsitoVerifica,
  PropostaVerifica,
} from "./esame-verifica";
import { contati } from "./registro-verifica";

export interface EsitoRiparazione {
  replica: string;
  tipo: PropostaVerifica["tipo"];
  fatto: boolean;
  dettaglio: string;
  /** The file's bytes before the repair, for single-file replicas. */
  prima?: Uint8Array;
}

/** A file's bytes as they were, to be kept before anything is written. */
export interface CopiaPrima {
  replica: string;
  descrizione: string;
  dati: Uint8Array;
}

export interface OpzioniRiparazione {
  /**
   * Keeps the copies from before; it must not return before they are
   * safely stored. A failure stops every repair: nothing is written.
   */
  salvaCopie?: (copie: readonly CopiaPrima[]) => Promise<void>;
}

function messaggio(e: unknown): string {
  return (e instanceof Error ? e.message : String(e)).replace(/\.$/, "");
}

function uguali(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/**
 * Whether a whole frame's data match the hash its own header carries. A
 * frame that does, under a name this version refuses, is another version's
 * sound block: compaction keeps it.
 */
export function improntaPropria(cornice: Uint8Array): boolean {
  if (cornice.length < 4) return false;
  const h = new DataView(cornice.buffer, cornice.byteOffset, 4).getUint32(0, false);
  if (4 + h > cornice.length) return false;
  try {
    const testa = JSON.parse(decodificaUtf8(cornice.subarray(4, 4 + h))) as {
      h?: unknown;
      l?: unknown;
    };
    const dati = cornice.subarray(4 + h);
    return typeof testa.h === "string" && testa.l === dati.length && testa.h === improntaHex(dati);
  } catch {
    return false;
  }
}

/**
 * The container with only its sound frames: the first of each accepted
 * name, and every frame whose data match their hash although its name is
 * refused, byte for byte. Dropped: the torn tail, repeats, frames whose
 * data fail their hash.
 */
export function compattato(lettura: LetturaContenitore): { dati: Uint8Array; blocchi: number } {
  const parti: Uint8Array[] = [firmaContenitore];
  const visti = new Set<string>();
  for (const c of lettura.cornici) {
    if (c.accettata) {
      if (visti.has(c.nome!)) continue;
      visti.add(c.nome!);
    } else if (!improntaPropria(c.byte)) continue;
    parti.push(c.byte);
  }
  return { dati: concatena(parti), blocchi: parti.length - 1 };
}

/**
 * Writes `dati` in place of the file only while it is `lunghezza` bytes
 * long. On the disk the host compares and renames under the lock; other
 * kinds compare inside the exclusive section, where this runs.
 */
async function sostituisciSe(
  file: FileDiReplica,
  dati: Uint8Array,
  lunghezza: number,
): Promise<boolean> {
  if (file.tipo === "disco" && file.sostituisciTutto) {
    return (await file.sostituisciTutto(dati, lunghezza)) === true;
  }
  if (file.riscrivi) {
    await file.riscrivi(dati);
    return true;
  }
  throw new Error("Questo tipo di replica non si può riscrivere");
}

async function compatta(
  es: EsameReplica,
  file: FileDiReplica,
  prima: Uint8Array,
  registro: EsitoVerifica["registro"],
): Promise<Pick<EsitoRiparazione, "fatto" | "dettaglio">> {
  if (es.illeggibile || es.lapide || es.danneggiato) {
    return { fatto: false, dettaglio: "questa replica non si riscrive" };
  }
  const rinviata = () => {
    registro.scrivi("avviso", "Compattazione rinviata: il file è cambiato.", es.descrizione);
    return { fatto: false, dettaglio: "il file è cambiato mentre lo riparavo: riprova" };
  };
  return file.conBlocco(async () => {
    const ora = await file.leggi();
    // Not only the length: the bytes must be those the copy from before holds.
    if (ora === null || ora.length !== es.dimensione || !uguali(ora, prima)) return rinviata();
    const lettura = leggiContenitore(ora);
    if (lettura.illeggibile || lettura.danneggiato) {
      return { fatto: false, dettaglio: "questa replica non si riscrive" };
    }
    const nuovo = compattato(lettura);
    if (!(await sostituisciSe(file, nuovo.dati, ora.length))) return rinviata();
    registro.scrivi(
      "riparato",
      `Compattato: ${contati(nuovo.blocchi, "blocco sano riscritto", "blocchi sani riscritti")} (prima ${ora.length} byte).`,
      es.descrizione,
    );
    return { fatto: true, dettaglio: "file riscritto con i soli blocchi sani" };
  });
}

/** The union's blocks that the replica lacks, the header first. */
function daAggiungere(
  es: EsameReplica,
  unione: Pick<ReadonlyMap<string, Uint8Array>, "get">,
): Blocco[] {
  const nomi = [...es.mancanti].sort(
    (a, b) => Number(b === nomeTestata) - Number(a === nomeTestata),
  );
  return nomi.flatMap((nome) => {
    const dati = unione.get(nome);
    return dati === undefined ? [] : [{ nome, dati }];
  });
}

/** Applies the proposals: compactions first, then the others in their order. */
export async function riparaVerifica(
  esito: EsitoVerifica,
  bersagli: readonly BersaglioVerifica[],
  opzioni: OpzioniRiparazione = {},
): Promise<EsitoRiparazione[]> {
  const { registro } = esito;
  const proposte = [
    ...esito.proposte.filter((p) => p.tipo === "compatta"),
    ...esito.proposte.filter((p) => p.tipo !== "compatta"),
  ].filter((p) => {
    const b = bersagli.find((x) => x.id === p.replica);
    const es = esito.repliche.find((x) => x.id === p.replica);
    return (
      b !== undefined && es !== undefined && (b.file !== undefined || b.cartella !== undefined)
    );
  });

  // The copies from before, read once per file and kept before any write.
  const prime = new Map<string, Uint8Array>();
  const esiti: EsitoRiparazione[] = [];
  for (const p of proposte) {
    const b = bersagli.find((x) => x.id === p.replica)!;
    if (b.file === undefined || prime.has(b.id)) continue;
    try {
      const dati = await b.file.leggi();
      if (dati !== null) prime.set(b.id, dati);
    } catch (e) {
      registro.scrivi("errore", "Riparazione non riuscita: " + messaggio(e), b.descrizione);
      return proposte.map((q) => ({
        replica: q.replica,
        tipo: q.tipo,
        fatto: false,
        dettaglio: messaggio(e),
      }));
    }
  }
  if (prime.size > 0 && opzioni.salvaCopie) {
    try {
      await opzioni.salvaCopie(
        [...prime].map(([replica, dati]) => ({
          replica,
          descrizione: bersagli.find((x) => x.id === replica)!.descrizione,
          dati,
        })),
      );
    } catch (e) {
      registro.scrivi("errore", "Riparazione non riuscita: " + messaggio(e));
      return proposte.map((q) => ({
        replica: q.replica,
        tipo: q.tipo,
        fatto: false,
        dettaglio: messaggio(e),
      }));
    }
  }

  for (const p of proposte) {
    const b = bersagli.find((x) => x.id === p.replica)!;
    const es = esito.repliche.find((x) => x.id === p.replica)!;
    const esitoQui: EsitoRiparazione = {
      replica: p.replica,
      tipo: p.tipo,
      fatto: false,
      dettaglio: "",
    };
    esiti.push(esitoQui);
    if (b.file === undefined) {
      if (p.tipo === "compatta") {
        esitoQui.dettaglio = "una cartella non si compatta";
        continue;
      }
      try {
        let n = 0;
        for (const blocco of daAggiungere(es, esito.unione)) {
          if (await b.cartella!.scriviSeNonEsiste(blocco.nome, blocco.dati)) n++;
        }
        esitoQui.fatto = true;
        esitoQui.dettaglio = contati(n, "file aggiunto", "file aggiunti");
        registro.scrivi(
          "riparato",
          `${n === 1 ? "Aggiunto" : "Aggiunti"} ${contati(n, "file mancante", "file mancanti")} alla cartella.`,
          es.descrizione,
        );
      } catch (e) {
        esitoQui.dettaglio = messaggio(e);
        registro.scrivi("errore", "Riparazione non riuscita: " + messaggio(e), es.descrizione);
      }
      continue;
    }
    const prima = prime.get(b.id);
    if (prima !== undefined) esitoQui.prima = prima;
    try {
      if (p.tipo === "compatta") {
        if (prima === undefined) {
          esitoQui.dettaglio = "il file è cambiato mentre lo riparavo: riprova";
          registro.scrivi("avviso", "Compattazione rinviata: il file è cambiato.", es.descrizione);
          continue;
        }
        Object.assign(esitoQui, await compatta(es, b.file, prima, registro));
      } else {
        const blocchi = daAggiungere(es, esito.unione);
        const n = await new FileReplica(b.file).scriviMolti(blocchi);
        esitoQui.fatto = true;
        esitoQui.dettaglio = contati(n, "blocco aggiunto", "blocchi aggiunti");
        registro.scrivi(
          "riparato",
          `${n === 1 ? "Aggiunto" : "Aggiunti"} ${contati(n, "blocco mancante", "blocchi mancanti")}${p.tipo === "testata" ? " (compresa la testata)" : ""}.`,
          es.descrizione,
        );
      }
    } catch (e) {
      esitoQui.fatto = false;
      esitoQui.dettaglio = messaggio(e);
      registro.scrivi(
        "errore",
        `Riparazione «${p.tipo}» non riuscita: ${messaggio(e)}`,
        es.descrizione,
      );
    }
  }
  return esiti;
}
