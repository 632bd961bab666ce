// A copy of blocks from one replica file into another as the source file's
// own bytes.
//
// A replica file's read hashes every frame and keeps the bytes it hashed.
// For a copy into another replica file it hands out views of those bytes
// (no copy of each block), and the writer, where the frame in front of such
// a view is exactly the frame it would write itself, copies the frame as
// it stands, and a run of frames that lie one after the other in the source
// as one range. Every byte copied so was checked once: the data by the
// read's hash against the header and the name, the header and its length by
// the comparison below. Anything else (another header form, a name the
// bytes were not read under, bytes from elsewhere) is framed and hashed as
// any written block, and refused when it does not match its name.

import { misure } from "../base";
import { concatena, corniciUnite, type Blocco } from "../formato";

/**
 * For each buffer views were handed out of, the name each view was checked
 * under, by where the view begins. Its length and hash need no record: the
 * frame in front of it states both, and `inizioCornice` compares them with
 * the view and the name. A record per view was a tenth of a large copy, its
 * hash cut out of the name by a regular expression as much again.
 */
const vistePerCopia = new WeakMap<ArrayBufferLike, Map<number, string>>();

/**
 * A view of bytes a read checked against their name and their header's
 * hash, for a write into another replica file only: it is the reader's own
 * view, so whoever holds it must neither change it nor hand it on.
 */
export function vistaPerCopia(nome: string, dati: Uint8Array): Uint8Array {
  let perPosto = vistePerCopia.get(dati.buffer);
  if (perPosto === undefined) {
    perPosto = new Map();
    vistePerCopia.set(dati.buffer, perPosto);
  }
  perPosto.set(dati.byteOffset, nome);
  return dati;
}

/** Whole views of the buffers that views for a copy lie in, one per buffer. */
const interi = new WeakMap<ArrayBufferLike, Uint8Array>();

function intero(dati: Uint8Array): Uint8Array {
  let tutto = interi.get(dati.buffer);
  if (tutto === undefined) {
    tutto = new Uint8Array(dati.buffer);
    interi.set(dati.buffer, tutto);
  }
  return tutto;
}

/**
 * Where the frame of a view for a copy begins in its buffer, when that
 * frame is the one the writer would make for `blocco`: a 4-byte length and
 * the compact header of its name, length and the name's hash. Undefined
 * otherwise.
 */
export function inizioCornice(blocco: Blocco): number | undefined {
  const { nome, dati } = blocco;
  if (vistePerCopia.get(dati.buffer)?.get(dati.byteOffset) !== nome) return undefined;
  // The name's hash stands just before its last "." in every block form;
  // a name without one is framed anew like any block.
  const punto = nome.lastIndexOf(".");
  const lungaH = 2 * misure.impronta;
  if (punto < lungaH) return undefined;
  const l = dati.length;
  let cifre = 1;
  for (let n = l; n >= 10; n = Math.floor(n / 10)) cifre++;
  const lunghezza = apertura.length + nome.length + dopoNome.length + cifre;
  const intestazione = lunghezza + dopoLunghezza.length + lungaH + chiusura.length;
  const inizio = dati.byteOffset - intestazione - 4;
  if (inizio < 0) return undefined;
  const tutto = intero(dati);
  const dichiarata =
    ((tutto[inizio]! << 24) |
      (tutto[inizio + 1]! << 16) |
      (tutto[inizio + 2]! << 8) |
      tutto[inizio + 3]!) >>>
    0;
  if (dichiarata !== intestazione) return undefined;
  // The header piece by piece, without building its text for each block.
  let p = inizio + 4;
  if (!stessoTesto(tutto, p, apertura)) return undefined;
  p += apertura.length;
  if (!stessoTesto(tutto, p, nome)) return undefined;
  p += nome.length;
  if (!stessoTesto(tutto, p, dopoNome)) return undefined;
  p += dopoNome.length;
  let resto = l;
  for (let i = cifre - 1; i >= 0; i--) {
    if (tutto[p + i] !== 0x30 + (resto % 10)) return undefined;
    resto = Math.floor(resto / 10);
  }
  p += cifre;
  if (!stessoTesto(tutto, p, dopoLunghezza)) return undefined;
  p += dopoLunghezza.length;
  // The header's hash, which the read found equal to the data's, is the
  // name's, in the lowercase hex the writer writes.
  for (let i = 0, k = punto - lungaH; i < lungaH; i++, k++) {
    const c = tutto[p + i]!;
    if (c !== nome.charCodeAt(k) || !((c >= 0x30 && c <= 0x39) || (c >= 0x61 && c <= 0x66)))
      return undefined;
  }
  p += lungaH;
  if (!stessoTesto(tutto, p, chiusura)) return undefined;
  return inizio;
}

const apertura = '{"n":"';
const dopoNome = '","l":';
const dopoLunghezza = ',"h":"';
const chiusura = '"}';

/** True when the ASCII text stands at `p` (names and hashes are ASCII by the path rule). */
function stessoTesto(tutto: Uint8Array, p: number, testo: string): boolean {
  for (let i = 0; i < testo.length; i++) if (tutto[p + i] !== testo.charCodeAt(i)) return false;
  return true;
}

/**
 * The bytes `prima`, then the frames of the blocks in the order given (the
 * first of each name only): the same bytes as `corniciUnite(blocchi, prima,
 * true)`, with the frames of views for a copy taken from the source as they
 * stand. A block whose name carries a hash other than its bytes' is refused
 * with the whole batch, before anything is written.
 */
export function corniciDaCopia(
  blocchi: readonly Blocco[],
  prima: Uint8Array = new Uint8Array(0),
): Uint8Array {
  const parti = partiDaCopia(blocchi, prima);
  if (parti.length === 1) return prima.slice();
  return concatena(parti);
}

/**
 * The pieces `corniciDaCopia` joins, in order: `prima`, then runs of whole
 * frames, each either a view of a source's checked bytes or a buffer framed
 * here. None is `prima`'s copy or shared with the caller's blocks, so a
 * writer may keep them as the records of what it appended without copying
 * the joined bytes (which the host's channel may take) once more. `unici`:
 * the caller already kept only the first block of each name.
 */
export function partiDaCopia(
  blocchi: readonly Blocco[],
  prima: Uint8Array = new Uint8Array(0),
  unici = false,
): Uint8Array[] {
  const parti: Uint8Array[] = [prima];
  const visti = new Set<string>();
  let daFare: Blocco[] = [];
  let corsa: { tutto: Uint8Array; da: number; a: number } | null = null;
  const chiudiCorsa = () => {
    if (corsa !== null) parti.push(corsa.tutto.subarray(corsa.da, corsa.a));
    corsa = null;
  };
  const chiudiDaFare = () => {
    if (daFare.length > 0) parti.push(corniciUnite(daFare, undefined, true));
    daFare = [];
  };
  for (const b of blocchi) {
    if (!unici) {
      if (visti.has(b.nome)) continue;
      visti.add(b.nome);
    }
    const inizio = inizioCornice(b);
    if (inizio === undefined) {
      chiudiCorsa();
      daFare.push(b);
      continue;
    }
    chiudiDaFare();
    const tutto = intero(b.dati);
    const fine = b.dati.byteOffset + b.dati.length;
    const c = corsa as { tutto: Uint8Array; da: number; a: number } | null;
    if (c !== null && c.tutto === tutto && c.a === inizio) {
      c.a = fine;
    } else {
      chiudiCorsa();
      corsa = { tutto, da: inizio, a: fine };
    }
  }
  chiudiCorsa();
  chiudiDaFare();
  return parti;
}
