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
 * The body saved when `restaurato` becomes current again. A saved element
 * never changes its obsolescence: one that was declared obsolete since the
 * restored version stays obsolete, as it is now, and one still in use comes
 * back with the restored version's note. Every element of `attuale` the
 * restored version lacks (by id) follows, declared obsolete at `ora` when
 * still in use. Without a current body (a deleted login) the version comes
 * back as it was.
 */
export function corpoRipristinato(
  restaurato: CorpoLogin,
  attuale: CorpoLogin | null,
  ora: string,
): CorpoLogin {
  const uscita = structuredClone(restaurato);
  const correnti = new Map((attuale?.elementi ?? []).map((e) => [e.id, e]));
  uscita.elementi = uscita.elementi.map((e) => {
    const corrente = correnti.get(e.id);
    if (corrente === undefined) return e;
    if (!elementoInUso(corrente)) return structuredClone(corrente);
    delete e.obsoletoDal;
    delete e.dichiarato;
    return e;
  });
  return conMancanti(uscita, attuale, ora);
}

/**
 * The current body kept over versions written beside it: each element of
 * `altri` it lacks (by id) is added, declared obsolete at `ora` when in use;
 * what the current body holds stays as it is.
 */
export function corpoTenuto(
  corrente: CorpoLogin,
  altri: readonly (CorpoLogin | null)[],
  ora: string,
): CorpoLogin {
  return altri.reduce<CorpoLogin>((c, a) => conMancanti(c, a, ora), structuredClone(corrente));
}

function conMancanti(corpo: CorpoLogin, altro: CorpoLogin | null, ora: string): CorpoLogin {
  const presenti = new Set(corpo.elementi.map((e) => e.id));
  for (const e of altro?.elementi ?? []) {
    if (presenti.has(e.id)) continue;
    const copia = structuredClone(e);
    if (elementoInUso(copia)) dichiaraObsoleto(copia, ora, ora);
    corpo.elementi.push(copia);
    presenti.add(e.id);
  }
  return corpo;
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
