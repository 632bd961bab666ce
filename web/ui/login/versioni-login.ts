// The rules of a login's history: how each version reads in "Cronologia",
// and which body a restore saves. Restoring never loses what came later:
// elements written since the restored version stay, as obsolete.

import {
  corpoVuoto,
  dichiaraObsoleto,
  elementoInUso,
  msDaHlc,
  nuovoElemento,
  prossimoCodice,
  type ChiaveAttributo,
  type CorpoLogin,
  type TestataLogin,
} from "../../engine/formato";
import type { VersioneVista } from "../guscio";

export type StatoVersione =
  "eliminazione" | "versione corrente" | "in conflitto" | "versione precedente";

export interface RigaCronologia {
  op: string;
  /** The version's time in milliseconds (from its hlc). */
  ms: number;
  icona: "delete" | "check_circle" | "call_merge" | "history";
  stato: StatoVersione;
  cambiati: readonly ChiaveAttributo[];
  /** A deletion has no content to open. */
  apribile: boolean;
  corrente: boolean;
}

/** The rows of "Cronologia", in the order given (newest first). */
export function righeCronologia(
  versioni: readonly VersioneVista[],
  cambiati: ReadonlyMap<string, readonly ChiaveAttributo[]>,
): RigaCronologia[] {
  return versioni.map((v) => {
    const [icona, stato]: [RigaCronologia["icona"], StatoVersione] =
      v.tipo === "elimina"
        ? ["delete", "eliminazione"]
        : v.corrente
          ? ["check_circle", "versione corrente"]
          : v.inConflitto
            ? ["call_merge", "in conflitto"]
            : ["history", "versione precedente"];
    return {
      op: v.op,
      ms: msDaHlc(v.hlc),
      icona,
      stato,
      cambiati: cambiati.get(v.op) ?? [],
      apribile: v.tipo !== "elimina",
      corrente: v.corrente,
    };
  });
}

/**
 * The body saved when `restaurato` becomes current again: a deep copy of
 * it, followed by every element of `attuale` it lacks (by id), declared
 * obsolete at `ora` when still in use.
 */
export function corpoRipristinato(
  restaurato: CorpoLogin,
  attuale: CorpoLogin | null,
  ora: string,
): CorpoLogin {
  const uscita = structuredClone(restaurato);
  const presenti = new Set(uscita.elementi.map((e) => e.id));
  for (const e of attuale?.elementi ?? []) {
    if (presenti.has(e.id)) continue;
    const copia = structuredClone(e);
    if (elementoInUso(copia)) dichiaraObsoleto(copia, ora, ora);
    uscita.elementi.push(copia);
  }
  return uscita;
}

/**
 * A new login copied from this one: "(copia)" after the title, the next free
 * numeric code, created now, and fresh elements for those in use only.
 */
export function duplicato(
  testata: TestataLogin,
  corpo: CorpoLogin,
  titolo: string,
  codici: Iterable<string>,
  ora: string,
): { testata: TestataLogin; corpo: CorpoLogin } {
  const t = structuredClone(testata);
  t.attr.descrizione = { v: `${titolo} (copia)`, t: ora };
  t.codice = prossimoCodice(codici);
  t.creato = ora;
  delete t.origine;
  const nuovo = corpoVuoto();
  for (const e of corpo.elementi.filter(elementoInUso))
    nuovo.elementi.push(
      nuovoElemento(e.etichetta, e.valore, { modo: e.modo, segreto: e.segreto, nota: e.nota }, ora),
    );
  return { testata: t, corpo: nuovo };
}
