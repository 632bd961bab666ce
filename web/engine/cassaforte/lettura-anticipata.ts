// What an opening reads before the password's key is at hand. The segments'
// bytes, each checked against its name, and the deposit key files need no
// key, while the key's derivation holds a worker, not the page, for the
// better part of a second: read meanwhile, they are ready when the key
// arrives, and the reading after it finds them held. Nothing read here is
// decrypted. A failure here is not reported: the reading after the key
// meets it again and reports it as every opening does, after the password
// has been judged.

import type { Luogo } from "../luoghi";
import { raccogliSegmenti, type RaccoltaSegmenti } from "./cassaforte-lettura";
import { chiaviDeposito } from "./chiave-deposito";

export interface LetturaAnticipata {
  /** The raw segments whose bytes matched their names, or null when the reading failed. */
  grezzi: Map<string, Uint8Array> | null;
  /** The deposit key files, as `chiaviDeposito` finds them. */
  depositi: Awaited<ReturnType<typeof chiaviDeposito>>;
}

/** Starts reading; the answer never fails. */
export async function leggiInAnticipo(luogo: Luogo): Promise<LetturaAnticipata> {
  const raccolta: RaccoltaSegmenti = {
    grezzi: new Map(),
    definitivi: new Set(),
    segmentiScartati: new Map(),
  };
  let grezzi: Map<string, Uint8Array> | null = raccolta.grezzi;
  try {
    await raccogliSegmenti(raccolta, luogo);
  } catch {
    grezzi = null;
  }
  // The key files are looked for anyway, as an opening would.
  const depositi = await chiaviDeposito(luogo).catch(() => []);
  return { grezzi, depositi };
}

/**
 * Hands the sound segments read early to the Bunch just opened. Only those:
 * a damaged one, or one whose name is not a segment's, is judged again by
 * the reading, which records why it was set aside exactly as it would have.
 */
export function accogliAnticipata(c: RaccoltaSegmenti, letta: LetturaAnticipata): void {
  for (const [nome, dati] of letta.grezzi ?? []) c.grezzi.set(nome, dati);
}
