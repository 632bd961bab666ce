// The single-file container "morvel-file/1": a whole replica as one file.
//
// The file is a 10-byte signature followed by framed blocks: a 4-byte
// big-endian header length, a compact JSON header {"n","l","h"} and the data.
// There is no index and no end marker; blocks are only ever appended, so a
// torn tail costs only the last block and every earlier block stays usable.
// Parsing and framing are pure functions over bytes.

import { ErroreLuogo, firmaContenitore } from "../base";
import { codificaUtf8, decodificaUtf8, improntaHex } from "../cripto";
import { percorsoValido, type Blocco } from "./percorsi";

export const lunghezzaFirma = firmaContenitore.length;
export const massimaIntestazione = 65536;

/** One frame as it stands in the file, accepted or not. */
export interface Cornice {
  /** The header's `n` when it is a text, else null. */
  nome: string | null;
  accettata: boolean;
  /** The frame's exact bytes (length, header, data). */
  byte: Uint8Array;
}

export interface LetturaContenitore {
  /** Accepted blocks in file order; a repeated name is listed each time. */
  blocchi: Blocco[];
  /** Every whole frame in file order, for rewrites that must keep what they cannot read. */
  cornici: Cornice[];
  /** Offset just after the last block read whole. */
  fine: number;
  /** Frames that were sound but whose name or hash was not. */
  scartati: number;
  /** The file ends inside a block. */
  troncato: boolean;
  /** A block header could not be understood; such a file is never written. */
  illeggibile: boolean;
}

function iniziaConFirma(dati: Uint8Array): boolean {
  if (dati.length < lunghezzaFirma) return false;
  for (let i = 0; i < lunghezzaFirma; i++) {
    if (dati[i] !== firmaContenitore[i]) return false;
  }
  return true;
}

function leggiU32(dati: Uint8Array, p: number): number {
  return new DataView(dati.buffer, dati.byteOffset + p, 4).getUint32(0, false);
}

type EsitoCornice =
  | { esito: "troncato" }
  | { esito: "illeggibile" }
  | { esito: "cornice"; fine: number; nome: unknown; h: unknown; dati: Uint8Array };

/** Reads the frame that starts at `p`, without judging its name or hash. */
function leggiCornice(dati: Uint8Array, p: number): EsitoCornice {
  if (dati.length - p < 4) return { esito: "troncato" };
  const h = leggiU32(dati, p);
  if (h === 0 || h > massimaIntestazione) return { esito: "illeggibile" };
  const inizioIntestazione = p + 4;
  if (inizioIntestazione + h > dati.length) return { esito: "troncato" };
  let intestazione: unknown;
  try {
    intestazione = JSON.parse(
      decodificaUtf8(dati.subarray(inizioIntestazione, inizioIntestazione + h)),
    );
  } catch {
    return { esito: "illeggibile" };
  }
  if (typeof intestazione !== "object" || intestazione === null || Array.isArray(intestazione)) {
    return { esito: "illeggibile" };
  }
  const campi = intestazione as Record<string, unknown>;
  const l = Number(campi.l);
  if (!Number.isInteger(l) || l < 0) return { esito: "illeggibile" };
  const inizioDati = inizioIntestazione + h;
  if (inizioDati + l > dati.length) return { esito: "troncato" };
  return {
    esito: "cornice",
    fine: inizioDati + l,
    nome: campi.n,
    h: campi.h,
    dati: dati.subarray(inizioDati, inizioDati + l),
  };
}

function corniceSana(c: EsitoCornice): boolean {
  return c.esito === "cornice" && percorsoValido(c.nome) && c.h === improntaHex(c.dati);
}

const inizioIntestazioneJson = codificaUtf8('{"n":"');

/**
 * True when a whole, hash-checked frame starts somewhere after `p`. A torn
 * append leaves nothing sound behind it; a sound frame there means that a
 * length in the middle of the file was damaged, and cutting the "tail" would
 * throw away good blocks.
 */
function corniceSanaDopo(dati: Uint8Array, p: number): boolean {
  for (let q = p + 5; q + inizioIntestazioneJson.length <= dati.length; q++) {
    q = dati.indexOf(inizioIntestazioneJson[0]!, q);
    if (q < 0) return false;
    let uguale = true;
    for (let i = 1; i < inizioIntestazioneJson.length; i++) {
      if (dati[q + i] !== inizioIntestazioneJson[i]) {
        uguale = false;
        break;
      }
    }
    if (uguale && corniceSana(leggiCornice(dati, q - 4))) return true;
  }
  return false;
}

/**
 * Parses a container. Fails with `ErroreLuogo` when the bytes do not begin
 * with the signature; every other fault is reported in the result, so that
 * the blocks before it stay readable.
 */
export function leggiContenitore(dati: Uint8Array): LetturaContenitore {
  if (!iniziaConFirma(dati)) {
    throw new ErroreLuogo("Non è un file di un Bunch morvel (firma mancante).");
  }
  const esito: LetturaContenitore = {
    blocchi: [],
    cornici: [],
    fine: lunghezzaFirma,
    scartati: 0,
    troncato: false,
    illeggibile: false,
  };
  let p = lunghezzaFirma;
  while (p < dati.length) {
    const c = leggiCornice(dati, p);
    if (c.esito === "illeggibile") {
      esito.illeggibile = true;
      break;
    }
    if (c.esito === "troncato") {
      // A damaged length that points past the end looks like a torn tail.
      // Refuse to treat it as one when sound blocks follow: the file is
      // then left alone for a repair instead of being cut by the next write.
      if (corniceSanaDopo(dati, p)) esito.illeggibile = true;
      else esito.troncato = true;
      break;
    }
    const accettata = corniceSana(c);
    if (accettata) esito.blocchi.push({ nome: c.nome as string, dati: c.dati });
    else esito.scartati++;
    esito.cornici.push({
      nome: typeof c.nome === "string" ? c.nome : null,
      accettata,
      byte: dati.subarray(p, c.fine),
    });
    p = c.fine;
  }
  esito.fine = p;
  return esito;
}

/** The bytes of one framed block. */
export function bloccoConIntestazione(blocco: Blocco): Uint8Array {
  const intestazione = codificaUtf8(
    JSON.stringify({ n: blocco.nome, l: blocco.dati.length, h: improntaHex(blocco.dati) }),
  );
  const cornice = new Uint8Array(4 + intestazione.length + blocco.dati.length);
  new DataView(cornice.buffer).setUint32(0, intestazione.length, false);
  cornice.set(intestazione, 4);
  cornice.set(blocco.dati, 4 + intestazione.length);
  return cornice;
}

export function concatena(parti: readonly Uint8Array[]): Uint8Array {
  let totale = 0;
  for (const parte of parti) totale += parte.length;
  const tutto = new Uint8Array(totale);
  let p = 0;
  for (const parte of parti) {
    tutto.set(parte, p);
    p += parte.length;
  }
  return tutto;
}

/** Frames of the blocks in the order given, the first of each name only. */
export function cornici(blocchi: readonly Blocco[]): Uint8Array[] {
  const visti = new Set<string>();
  const parti: Uint8Array[] = [];
  for (const b of blocchi) {
    if (visti.has(b.nome)) continue;
    visti.add(b.nome);
    parti.push(bloccoConIntestazione(b));
  }
  return parti;
}

/** A whole container: the signature, then the first block of each name. */
export function scriviContenitore(blocchi: readonly Blocco[]): Uint8Array {
  return concatena([firmaContenitore, ...cornici(blocchi)]);
}

/** Every block of `a`, then the blocks of `b` whose names `a` lacks. */
export function fondiContenitori(a: Uint8Array | null, b: Uint8Array | null): Uint8Array {
  const blocchiA = a === null ? [] : leggiContenitore(a).blocchi;
  const blocchiB = b === null ? [] : leggiContenitore(b).blocchi;
  return scriviContenitore([...blocchiA, ...blocchiB]);
}

/**
 * The container rewritten without the blocks named in `togli`. Frames this
 * version could not accept (a newer version's names, a damaged block) are
 * kept byte for byte; later copies of an accepted name are dropped, since
 * the first copy, already kept, holds the same hash-checked bytes.
 */
export function ricomponi(
  lettura: LetturaContenitore,
  togli: ReadonlySet<string>,
  aggiungi: readonly Blocco[] = [],
): Uint8Array {
  const parti: Uint8Array[] = [firmaContenitore];
  const presenti = new Set<string>();
  for (const c of lettura.cornici) {
    if (c.nome !== null && togli.has(c.nome)) continue;
    if (c.accettata) {
      const nome = c.nome as string;
      if (presenti.has(nome)) continue;
      presenti.add(nome);
    }
    parti.push(c.byte);
  }
  parti.push(...cornici(aggiungi.filter((b) => !presenti.has(b.nome))));
  return concatena(parti);
}
