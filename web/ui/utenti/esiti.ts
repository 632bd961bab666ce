// The one shape of a failure's text in the users flows.

/** The message of an error as the person reads it. */
export function messaggio(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

/** How long an invitation's, revocation's or leave's failure stays on screen. */
export const DURATA_FALLIMENTO = 10_000;
