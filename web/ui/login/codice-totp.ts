// What the one-time-code box shows at each tick: the code grouped or masked,
// the seconds left and how full the countdown circle is. Kept apart from the
// box so the arithmetic at a period's edges is tested without a page.

import { raggruppaCodice, type CodiceOtp } from "../../engine/verifiche";

/** Before the first code is computed. */
export const CODICE_IN_ATTESA = "··· ···";
/** In reserved mode, until the user asks to see the code. */
export const CODICE_RISERVATO = "••• •••";
/** From this many seconds left the box looks as expiring. */
export const SECONDI_SCADENZA = 5;

export interface VistaCodice {
  testo: string;
  restano: number | null;
  /** Share of the period left, from 0 to 1, for the circle. */
  quota: number;
  scade: boolean;
}

export function vistaCodice(c: CodiceOtp | null, nascosto: boolean): VistaCodice {
  if (c === null) return { testo: CODICE_IN_ATTESA, restano: null, quota: 1, scade: false };
  const quota = c.periodo > 0 ? Math.min(1, Math.max(0, c.restano / c.periodo)) : 0;
  return {
    testo: nascosto ? CODICE_RISERVATO : raggruppaCodice(c.codice),
    restano: c.restano,
    quota,
    scade: c.restano <= SECONDI_SCADENZA,
  };
}
