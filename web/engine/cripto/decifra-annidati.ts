// Opening many nested values at once (a Bunch's login headers, each under
// its login key, which a Bunch key wraps) in a worker of the pool started
// for it (see decifratori.ts). What crosses between the page and a worker is
// packed into one string and one array of lengths: a structured clone of
// thousands of small strings, or of the objects parsed from them, costs more
// on the page than the cipher it spares.

import { decodificaUtf8 } from "./codifiche";
import { azzera, decifraAnnidatoCon, ripulisciPila } from "./primitivi";

/** Many strings (or null) as one text and their lengths (-1 for null), in order. */
export interface Pacco {
  testo: string;
  lunghezze: Int32Array;
}

export function impacchetta(testi: readonly (string | null)[]): Pacco {
  const lunghezze = new Int32Array(testi.length);
  testi.forEach((t, i) => (lunghezze[i] = t === null ? -1 : t.length));
  return { testo: testi.filter((t) => t !== null).join(""), lunghezze };
}

export function spacchetta({ testo, lunghezze }: Pacco): (string | null)[] {
  const testi: (string | null)[] = [];
  let da = 0;
  for (const n of lunghezze) {
    if (n < 0) {
      testi.push(null);
      continue;
    }
    testi.push(testo.slice(da, da + n));
    da += n;
  }
  return testi;
}

/** One value and the key it lies under, both as their stored base64url text, with what binds them. */
export interface VoceAnnidata {
  chiaveCifrata: string;
  datiAssociatiChiave: string;
  valore: string;
  datiAssociati: string;
}

const campi = 4;

export function impacchettaVoci(voci: readonly VoceAnnidata[]): Pacco {
  return impacchetta(
    voci.flatMap((v) => [v.chiaveCifrata, v.datiAssociatiChiave, v.valore, v.datiAssociati]),
  );
}

/** What the page asks a worker: its own copy of the keys, transferred, and the values. */
export interface RichiestaAnnidati {
  id: number;
  chiavi: Uint8Array[];
  voci: Pacco;
}

/** The plaintexts as UTF-8 text, in order; null where a value did not open or decode. */
export interface RispostaAnnidati {
  id: number;
  testi: Pacco;
}

/** A worker that could not load the library answers this instead. */
export interface RispostaMancata {
  id: number;
  errore: true;
}

/**
 * The worker's side of one request, kept here so that it runs in Node too.
 * Each value opens exactly as `decifraAnnidatoCon` opens it; any failure is
 * a null, and the caller opens that value again in its own way, so the
 * reasons and messages stay those of the one path that gives them. The keys
 * of the request are wiped before the answer leaves, and the library's stack
 * with them.
 */
export function eseguiAnnidati(r: RichiestaAnnidati): RispostaAnnidati {
  try {
    const voci = spacchetta(r.voci);
    const testi: (string | null)[] = [];
    for (let i = 0; i + campi <= voci.length; i += campi) {
      const [chiaveCifrata, adChiave, valore, ad] = voci.slice(i, i + campi);
      try {
        testi.push(
          decifraAnnidatoCon(r.chiavi, chiaveCifrata!, adChiave!, valore!, ad!, decodificaUtf8),
        );
      } catch {
        testi.push(null);
      }
    }
    return { id: r.id, testi: impacchetta(testi) };
  } finally {
    for (const k of r.chiavi) azzera(k);
    ripulisciPila();
  }
}
