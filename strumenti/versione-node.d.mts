// Types of versione-node.mjs, for its unit tests.

export interface RequisitoMancato {
  pacchetto: string;
  intervallo: string;
}

export function numeri(versione: string): [number, number, number];
export function soddisfa(versione: string, intervallo: string): boolean;
export function requisitiMancati(
  versione: string,
  lock: unknown,
  sistema?: { os: string; cpu: string },
): RequisitoMancato[];
