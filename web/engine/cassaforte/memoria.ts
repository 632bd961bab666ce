// What a device remembers of a Bunch so that a replica put back in time (a
// cloud client restoring yesterday's copy, or whoever can write the folder)
// cannot undo what the device once accepted: the highest key epoch, the
// signed segments that carry every accepted revocation and exit (and the
// entries that make each user count) with the access blocks of that epoch,
// and a summary of the segments seen. The blocks are signed, encrypted and named by their content, so
// keeping them reveals nothing and writing them back into a replica is what
// any other device holding them would do. Plain values and functions: the
// open Bunch makes one, the device registry keeps it, the manager compares.

import { aBase64url, codificaUtf8, daBase64url, improntaHex } from "../cripto";
import type { Blocco } from "../formato";

/** A summary of segment names: how many up to `fino` (the last, in name order), and a digest of them. */
export interface VistiSegmenti {
  n: number;
  d: string;
  fino: string;
}

export interface MemoriaBunch {
  /** The highest epoch of an accepted revocation. */
  epoca: number;
  /** Block path ("seg/…", "acc/…") → its bytes as base64url. */
  blocchi: Record<string, string>;
  visti?: VistiSegmenti;
}

/**
 * The summary of segment names up to `fino`, or of all of them (up to the
 * last) when no bound is given; nothing for no names. Segment names begin
 * with their writer's clock, so the bound keeps out what others wrote since.
 */
export function riassuntoSegmenti(
  nomi: Iterable<string>,
  fino?: string,
): VistiSegmenti | undefined {
  const dentro = [...nomi].filter((n) => fino === undefined || n <= fino).sort();
  const ultimo = fino ?? dentro.at(-1);
  if (ultimo === undefined) return undefined;
  return { n: dentro.length, d: improntaHex(codificaUtf8(dentro.join("\n"))), fino: ultimo };
}

/**
 * At least how many of the segments summarised in `visti` are missing from
 * `nomi`: fewer names up to the same bound, or as many but not the same
 * ones. Segments others wrote earlier and that arrived late may hide some
 * of the loss, never add to it.
 */
export function segmentiPersi(visti: VistiSegmenti, nomi: Iterable<string>): number {
  const ora = riassuntoSegmenti(nomi, visti.fino);
  const n = ora?.n ?? 0;
  if (n < visti.n) return visti.n - n;
  return n === visti.n && ora?.d !== visti.d ? 1 : 0;
}

/**
 * The memory kept after `nuova` was made: the epoch never goes down, and
 * the segments that carry revocations, exits and users stay.
 * The access blocks are those of the newer epoch (a block holds the keys of
 * every epoch before its own); the summary is the newest one.
 */
export function unisciMemoria(
  vecchia: MemoriaBunch | undefined,
  nuova: MemoriaBunch,
): MemoriaBunch {
  if (vecchia === undefined) return nuova;
  const accessi = nuova.epoca >= vecchia.epoca ? nuova : vecchia;
  const blocchi: Record<string, string> = {};
  for (const m of [vecchia, nuova]) {
    for (const [nome, dati] of Object.entries(m.blocchi)) {
      if (nome.startsWith("seg/") || m === accessi) blocchi[nome] = dati;
    }
  }
  const unita: MemoriaBunch = { epoca: Math.max(vecchia.epoca, nuova.epoca), blocchi };
  const visti = nuova.visti ?? vecchia.visti;
  if (visti !== undefined) unita.visti = visti;
  return unita;
}

function ePiano(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

/**
 * A memory as the registry hands it back, checked member by member: what
 * does not have its shape is left out, never trusted.
 */
export function leggiMemoria(v: unknown): MemoriaBunch | undefined {
  if (!ePiano(v) || !Number.isSafeInteger(v.epoca) || (v.epoca as number) < 0) return undefined;
  const blocchi: Record<string, string> = {};
  if (ePiano(v.blocchi)) {
    for (const [nome, dati] of Object.entries(v.blocchi)) {
      if (/^(seg|acc)\/[A-Za-z0-9._-]+$/.test(nome) && typeof dati === "string") {
        blocchi[nome] = dati;
      }
    }
  }
  const m: MemoriaBunch = { epoca: v.epoca as number, blocchi };
  const visti = v.visti;
  if (
    ePiano(visti) &&
    Number.isSafeInteger(visti.n) &&
    typeof visti.d === "string" &&
    typeof visti.fino === "string"
  ) {
    m.visti = { n: visti.n as number, d: visti.d, fino: visti.fino };
  }
  return m;
}

/** The remembered blocks as bytes, those whose text does not decode left out. */
export function blocchiRicordati(m: MemoriaBunch): Blocco[] {
  const blocchi: Blocco[] = [];
  for (const [nome, testo] of Object.entries(m.blocchi)) {
    try {
      blocchi.push({ nome, dati: daBase64url(testo) });
    } catch {
      // Not a block: the rest still counts.
    }
  }
  return blocchi;
}

/** Block path → base64url, for the memory. */
export function inMemoria(blocchi: Iterable<Blocco>): Record<string, string> {
  const m: Record<string, string> = {};
  for (const b of blocchi) m[b.nome] = aBase64url(b.dati);
  return m;
}
