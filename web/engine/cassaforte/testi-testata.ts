// The encrypted header text of a login's operation, let go once the header is
// read and read again from the operation's raw segment if it is ever asked
// for once more.
//
// The list reads every login's header while a Bunch opens and keeps it, so
// the encrypted text (about a kilobyte each, a third of what an open Bunch
// of plain logins holds) is seldom read twice: only after the kept headers
// are dropped and the same operation objects are taken in again. The raw
// segment it came from stays in `grezzi` for the life of the open Bunch,
// checked against its name when kept, so the text read again is the text
// let go. Maps and private logins keep theirs: their headers are read again
// on every use, and a private version's text is part of how it is told apart.

import { ErroreCifratura } from "../base";
import { decifraCon, decodificaUtf8 } from "../cripto";
import { datiAssociati, leggiNomeSegmento, type Operazione } from "../formato";
import { chiaviDecifratura } from "./chiavi-decifratura";
import type { OpSegmento, StatoCassaforte } from "./stato-cassaforte";

// A "scrivi" operation always carries a non-empty text once checked, so the
// empty text marks one let go: the operation keeps its shape (a property
// deleted would turn each of thousands of objects into a slower, larger one).
const lasciato = "";

/** Whether the header text of this accepted operation can be let go and found again. */
function rileggibile(c: StatoCassaforte, op: OpSegmento): boolean {
  if (op.tipo !== "scrivi" || op.rec.startsWith("~")) return false;
  const nome = c.segDi.get(op);
  return nome !== undefined && c.grezzi.has(nome);
}

/** Lets go of the header text of an operation whose header is now kept parsed. */
export function lasciaTestoTestata(c: StatoCassaforte, op: OpSegmento): void {
  if (op.testata !== lasciato && rileggibile(c, op)) op.testata = lasciato;
}

/**
 * The encrypted header text of an operation (empty for a deletion), read
 * again from its raw segment when it was let go; with it, the texts let go
 * by the other operations of that segment come back too, so a segment
 * carrying many logins is decrypted once, not once per login.
 */
export function testoTestata(c: StatoCassaforte, op: OpSegmento): string {
  if (op.testata === undefined) return "";
  if (op.testata !== lasciato) return op.testata;
  const nome = c.segDi.get(op);
  const dati = nome === undefined ? undefined : c.grezzi.get(nome);
  const hlc = nome === undefined ? undefined : leggiNomeSegmento(nome)?.hlc;
  if (nome === undefined || dati === undefined || hlc === undefined) throw new ErroreCifratura();
  for (const k of chiaviDecifratura(c)) {
    const ops = opsDelSegmento(c.id, dati, k, hlc);
    if (ops === null) continue;
    rimettiTesti(c, nome, ops);
    if (op.testata !== lasciato) return op.testata;
  }
  throw new ErroreCifratura();
}

/**
 * The operations of a raw segment, parsed anew: a reading under way may
 * share its parsed content with the kept operations, whose texts are the
 * ones let go. Null when `k` does not open it or it does not parse.
 */
function opsDelSegmento(
  idBunch: string,
  dati: Uint8Array,
  k: Uint8Array,
  hlc: string,
): Operazione[] | null {
  try {
    const testo = decifraCon(k, dati, datiAssociati.segmento(idBunch, hlc), decodificaUtf8);
    const ops = (JSON.parse(testo) as { ops?: unknown } | null)?.ops;
    return Array.isArray(ops) ? (ops as Operazione[]) : null;
  } catch {
    return null;
  }
}

/**
 * The operation as it was stored, header text included: for readers outside
 * the engine's reading, which may copy an operation into a new one.
 */
export function comeScritta(c: StatoCassaforte, op: OpSegmento): OpSegmento {
  testoTestata(c, op);
  return op;
}

/** Gives back their texts to the kept operations of segment `nome` that let them go. */
function rimettiTesti(c: StatoCassaforte, nome: string, letti: readonly Operazione[]): void {
  for (const letto of letti) {
    if (typeof letto.testata !== "string" || letto.testata === lasciato) continue;
    for (const tenuta of c.opsPerRec.get(letto.rec) ?? []) {
      if (tenuta.id === letto.id && tenuta.testata === lasciato && c.segDi.get(tenuta) === nome)
        tenuta.testata = letto.testata;
    }
  }
}
