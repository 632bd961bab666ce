// Checking the signatures of the segments about to be read, all at once.
//
// The passes that settle a Bunch take segments in one at a time and in
// order, each check synchronous; checked one by one through libsodium, the
// signatures cost more than the rest of the reading. Beforehand, the
// signatures of every segment not yet read go to the batch verifier, which
// remembers the valid ones: the passes then find them checked. Nothing here
// decides anything: a segment whose signature this step did not find valid
// (or could not read) is checked by the passes as before, with the same
// verdict.

import { decifra, decodificaUtf8, verificaFirme, type FirmaDaVerificare } from "../cripto";
import { datiAssociati, firmaDelSegmento, leggiNomeSegmento } from "../formato";
import { chiaviDecifratura } from "./cassaforte-lettura";
import type { StatoCassaforte } from "./stato-cassaforte";

// A signed segment ends with its key, the signature version and the signature.
const CODA_FIRMATA = /"chiave":"([A-Za-z0-9_-]{1,100})","fv":1,"firma":"([A-Za-z0-9_-]{1,200})"\}$/;

/** The signature of one raw segment, when it decrypts and is signed. */
function firmaDi(
  c: StatoCassaforte,
  chiavi: readonly Uint8Array[],
  nome: string,
  dati: Uint8Array,
): FirmaDaVerificare | null {
  const forma = leggiNomeSegmento(nome);
  if (!forma) return null;
  for (const k of chiavi) {
    let testo: string;
    try {
      testo = decodificaUtf8(decifra(k, dati, datiAssociati.segmento(c.id, forma.hlc)));
    } catch {
      continue; // the next key may open it
    }
    // Only the tail is read: the passes parse the whole text anyway.
    const coda = CODA_FIRMATA.exec(testo.slice(-400));
    if (!coda) return null;
    return firmaDelSegmento(testo, { chiave: coda[1], firma: coda[2] }, c.id, forma.hlc);
  }
  return null;
}

/** Checks, in one batch, the signatures of the raw segments not read yet. */
export async function verificaFirmeInAnticipo(c: StatoCassaforte): Promise<void> {
  if (!c.conUtenti) return; // without users no segment is signed
  const chiavi = chiaviDecifratura(c);
  const firme: FirmaDaVerificare[] = [];
  for (const [nome, dati] of c.grezzi) {
    if (c.segmentiLetti.has(nome)) continue;
    const f = firmaDi(c, chiavi, nome, dati);
    if (f) firme.push(f);
  }
  await verificaFirme(firme);
}
