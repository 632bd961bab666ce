// Checking the signatures of the segments about to be read, all at once.
//
// The passes that settle a Bunch take segments in one at a time and in
// order, each check synchronous; checked one by one through libsodium, the
// signatures cost more than the rest of the reading. Beforehand, the
// signatures of every segment not yet read go to the batch verifier, and the
// valid ones are remembered: the passes then find them checked. Nothing here
// decides anything: a segment whose signature this step did not find valid
// (or could not read) is checked by the passes as before, with the same
// verdict.
//
// The passes read the same raw segments again and again. A raw segment
// whose decrypted text was found validly signed is remembered with that
// text: when the same bytes give the same text again, the signature is the
// same one over the same bytes, and only its signer is resolved anew (who
// counts may have changed). The texts live as long as the raw segments of
// the open Bunch they belong to.

import { verificatoreFirme } from "../cripto";
import {
  firmaDelSegmento,
  leggiNomeSegmento,
  verificaSegmento,
  type EsitoFirmaSegmento,
} from "../formato";
import { chiaviDecifratura } from "./chiavi-decifratura";
import { leggiSegmentoCon, testoSegmento } from "./letture-segmenti";
import { MessaggiFirmati } from "./messaggi-firmati";
import { scriviFirmaDaiByte } from "./messaggio-firmato";
import type { StatoCassaforte } from "./stato-cassaforte";

// A signed segment ends with its key, the signature version and the signature.
const CODA_FIRMATA = /"chiave":"([A-Za-z0-9_-]{1,100})","fv":1,"firma":"([A-Za-z0-9_-]{1,200})"\}$/;

/** What a raw segment's valid signature was found over: its text, hlc, key and signature. */
interface FirmaVista {
  testo: string;
  hlc: string;
  chiave: string;
  firma: string;
}

const firmeViste = new WeakMap<Uint8Array, FirmaVista>();

function vista(v: FirmaVista | undefined, testo: string, hlc: string, o: Record<string, unknown>) {
  return (
    v !== undefined &&
    v.testo === testo &&
    v.hlc === hlc &&
    v.chiave === o.chiave &&
    v.firma === o.firma
  );
}

/**
 * `verificaSegmento` for the raw segment `dati` whose decrypted text is
 * `testo`: the same text of the same bytes, found validly signed before,
 * only has its signer resolved.
 */
export function verificaSegmentoLetto(
  c: StatoCassaforte,
  dati: Uint8Array,
  testo: string,
  oggettoLetto: Record<string, unknown>,
  hlc: string,
): EsitoFirmaSegmento {
  const risolvi = (k: string) => c.risolviFirmatario(k);
  if (vista(firmeViste.get(dati), testo, hlc, oggettoLetto)) {
    const id = risolvi(oggettoLetto.chiave as string);
    return id === undefined ? "non autorizzata" : { id };
  }
  const esito = verificaSegmento(testo, oggettoLetto, c.id, hlc, risolvi);
  if (esito !== "non valida") {
    const { chiave, firma } = oggettoLetto as { chiave: string; firma: string };
    firmeViste.set(dati, { testo, hlc, chiave, firma });
  }
  return esito;
}

/**
 * Writes into `messaggi` the signature of one raw segment, when it decrypts
 * and is signed; gives what it was found over and the key that opened it.
 */
function firmaDi(
  c: StatoCassaforte,
  chiavi: readonly Uint8Array[],
  nome: string,
  dati: Uint8Array,
  messaggi: MessaggiFirmati,
): { vista: FirmaVista; k: Uint8Array } | null {
  const forma = leggiNomeSegmento(nome);
  if (!forma) return null;
  for (const k of chiavi) {
    let chiaro: Uint8Array | null = null;
    const testo = testoSegmento(c, dati, k, forma.hlc, (b) => (chiaro = b));
    if (testo === null) continue; // the next key may open it
    // Only the tail is read: the passes parse the whole text anyway.
    const coda = CODA_FIRMATA.exec(testo.slice(-400));
    if (!coda) return null;
    const vista = { testo, hlc: forma.hlc, chiave: coda[1]!, firma: coda[2]! };
    // The signed bytes are copied from the decrypted ones when this step
    // decrypted them, rather than encoding the text again.
    if (
      chiaro !== null &&
      scriviFirmaDaiByte(messaggi, chiaro, testo, vista.chiave, vista.firma, c.id, forma.hlc)
    )
      return { vista, k };
    const firma = firmaDelSegmento(testo, vista, c.id, forma.hlc);
    return firma && messaggi.aggiungi(firma, vista.chiave) ? { vista, k } : null;
  }
  return null;
}

/**
 * Checks the signatures of the raw segments not read yet. The segments are
 * decrypted first, then every check is handed to the platform in one go; its
 * threads work while the texts are parsed for the passes (the reading keeps
 * what they parse). Handed one at a time between decryptions, each check
 * found the platform's threads idle and paid for waking one (on a busy
 * machine, for the lock they share too): measured in one process against
 * each other, the checks handed in one go gave the shortest openings.
 *
 * What waits for the hand-over is kept flat: the signed messages side by side
 * in a few buffers (`MessaggiFirmati`), the segments in plain arrays. Held as
 * one small object and buffer each, ten thousand of them outlived the young
 * generation and made the collector's pauses the largest part of what a
 * signed opening cost beyond an unsigned one.
 */
export async function verificaFirmeInAnticipo(c: StatoCassaforte): Promise<void> {
  if (!c.conUtenti) return; // without users no segment is signed
  const chiavi = chiaviDecifratura(c);
  const datiLetti: Uint8Array[] = [];
  const chiaviLetti: Uint8Array[] = [];
  const viste: FirmaVista[] = [];
  let messaggi: MessaggiFirmati | null = new MessaggiFirmati();
  for (const [nome, dati] of c.grezzi) {
    if (c.segmentiLetti.has(nome) || firmeViste.has(dati)) continue;
    const f = firmaDi(c, chiavi, nome, dati, messaggi);
    if (!f) continue;
    datiLetti.push(dati);
    chiaviLetti.push(f.k);
    viste.push(f.vista);
  }
  if (viste.length === 0) return;
  const verificatore = await verificatoreFirme();
  const esiti: Promise<boolean>[] = [];
  for (let i = 0; i < messaggi.numero; i++) {
    const firma = messaggi.firma(i);
    const attesa = verificatore.prepara(firma.pubblica);
    if (attesa) await attesa; // the signer's key, imported once
    esiti.push(verificatore.verifica(firma));
  }
  // The buffers go with the last check that still refers to them.
  messaggi = null;
  for (let i = 0; i < viste.length; i++) {
    leggiSegmentoCon(c, datiLetti[i]!, chiaviLetti[i]!, viste[i]!.hlc);
  }
  const valide = await Promise.all(esiti);
  // The passes take a signature as seen only when the whole text parses to
  // the same key and signature as the tail read here.
  for (let i = 0; i < viste.length; i++) if (valide[i]) firmeViste.set(datiLetti[i]!, viste[i]!);
}
