// The quick filters' counts. Each one walks every login of the open Bunch:
// on a large Bunch they are taken after the list's first frame, and until
// then the chips are not shown at all rather than shown with wrong numbers.

import type { VoceLogin } from "../guscio";
import { contaObsoleti, tipiFrequenti } from "./filtro-login";

export interface ContiChip {
  /** Logins not deleted. */
  vive: number;
  obsoleti: number;
  inConflitto: number;
  depositati: number;
  eliminati: number;
  /** The most frequent types among the live logins, with their counts. */
  tipi: Array<[string, number]>;
}

/**
 * Up to this many entries the counts are taken with the search box, in the
 * same frame: below it they cost less than a frame's worth of the list.
 */
export const SOGLIA_CONTI_DOPO = 2000;

export function contaChip(voci: readonly VoceLogin[]): ContiChip {
  const vive = voci.filter((v) => !v.eliminato);
  return {
    vive: vive.length,
    obsoleti: contaObsoleti(voci),
    inConflitto: vive.filter((v) => v.conflitti > 0 || v.codiceDoppio).length,
    depositati: vive.filter((v) => (v.testata.origine ?? "").startsWith("deposito")).length,
    eliminati: voci.length - vive.length,
    tipi: tipiFrequenti(vive),
  };
}

/**
 * Runs `fai` once the frame being prepared has been painted, unless the
 * screen went first: a timer queued from the frame's callback runs after
 * that frame's paint.
 */
export function dopoIlQuadro(fai: () => void, vita: AbortSignal): void {
  requestAnimationFrame(() =>
    setTimeout(() => {
      if (!vita.aborted) fai();
    }, 0),
  );
}
