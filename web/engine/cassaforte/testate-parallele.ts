// The headers the first list of an opening reads, opened ahead of it in a
// pool of workers. A Bunch of thousands of logins spends most of its first
// list opening their headers, one after another on the page's thread; the
// pool opens them side by side and hands back their texts, and the page
// reads and keeps each exactly as the list would have (`tieniTestata`).
// Only what opened and reads cleanly is kept: every other header is left to
// the list, which opens it again itself and counts it unreadable, hides it
// or reports it exactly as it always does. So the workers decide nothing.

import { avviaDecifratori, type Decifratori, type VoceAnnidata } from "../cripto";
import { datiAssociati } from "../formato";
import { chiaviDecifratura } from "./chiavi-decifratura";
import { eMappa, ePrivato, ordinate, tieniTestata, ultimaScrivi } from "./cassaforte-lettura";
import type { LetturaAnticipata } from "./lettura-anticipata";
import type { OpSegmento, StatoCassaforte } from "./stato-cassaforte";

// Below this many headers the list opens them in less time than the
// workers take to answer.
const MINIMO = 256;

// A login's operation takes about a kilobyte and a half in its segment:
// segments read ahead that weigh less hold too few headers for a pool.
const BYTE_MINIMI = MINIMO * 1024;

/**
 * A pool for the headers of the Bunch whose segments were read ahead, when
 * they are many enough; started while the key is derived, so the workers
 * load their library meanwhile. The caller ends it.
 */
export function decifratoriPer(letta: LetturaAnticipata): Decifratori | null {
  let byte = 0;
  for (const dati of letta.grezzi?.values() ?? []) byte += dati.length;
  return byte < BYTE_MINIMI ? null : avviaDecifratori();
}

/**
 * The operations whose headers the list with deleted logins would open: the
 * current version of each plain login, or the last written one of a deleted
 * login, not yet kept. Private logins (opened with their own keys) and
 * logins whose key is already open are left to the list.
 */
export function testateDaAprire(c: StatoCassaforte): OpSegmento[] {
  const uscita: OpSegmento[] = [];
  for (const rec of c.opsPerRec.keys()) {
    if (eMappa(rec) || ePrivato(rec)) continue;
    const ops = ordinate(c, rec);
    const corrente = ops.at(-1);
    const op = corrente?.tipo === "elimina" ? ultimaScrivi(ops) : corrente;
    if (!op || op.tipo !== "scrivi" || c.cacheTestate.has(op)) continue;
    // A header text let go is read again from its segment by the list.
    if (!op.testata || c.chiaviLogin.has(op.chiave)) continue;
    uscita.push(op);
  }
  return uscita;
}

function voce(c: StatoCassaforte, op: OpSegmento): VoceAnnidata {
  return {
    chiaveCifrata: op.chiave,
    datiAssociatiChiave: datiAssociati.chiaveLogin(c.id, op.rec),
    valore: op.testata!,
    datiAssociati: datiAssociati.testataLogin(op.rec, op.id),
  };
}

/**
 * Keeps the headers of `ops` from the texts opened for them, in the same
 * order; a null, a text that does not parse or a header that does not read
 * is passed over, for the list to meet again.
 */
export function tieniTesti(
  c: StatoCassaforte,
  ops: readonly OpSegmento[],
  testi: readonly (string | null)[],
): void {
  ops.forEach((op, i) => {
    const testo = testi[i];
    if (testo === null || testo === undefined) return;
    // Taken in again meanwhile (a reload): not the list's to read.
    if (!c.opsPerRec.get(op.rec)?.includes(op)) return;
    try {
      tieniTestata(c, op, JSON.parse(testo) as Record<string, unknown> | null);
    } catch {
      // the list reads it again and judges it
    }
  });
}

/**
 * Opens ahead of the first list the headers it will read, in the pool. Any
 * failure of the pool leaves them all to the list. A Bunch locked meanwhile
 * keeps nothing: the texts answered are dropped with the pool.
 */
export async function apriTestateInParallelo(
  c: StatoCassaforte,
  decifratori: Decifratori | null,
  minimo = MINIMO,
): Promise<void> {
  if (decifratori === null || c.chiusa) return;
  const ops = testateDaAprire(c);
  if (ops.length < minimo) return;
  let testi: (string | null)[];
  try {
    testi = await decifratori.decifraAnnidati(
      chiaviDecifratura(c),
      ops.map((op) => voce(c, op)),
    );
  } catch {
    return;
  }
  if (!c.chiusa) tieniTesti(c, ops, testi);
}
