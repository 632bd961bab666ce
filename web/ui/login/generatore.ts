// Random passwords and phrases. Every character is drawn with a uniform
// index from the platform's cryptographic source (rejection sampling, never
// a bare modulo), and a password that misses one of the chosen classes is
// drawn again whole, so no position is more predictable than another.

export interface OpzioniGeneratore {
  lunghezza: number;
  minuscole: boolean;
  maiuscole: boolean;
  cifre: boolean;
  simboli: boolean;
  senzaAmbigui: boolean;
}

export const LUNGHEZZA_MINIMA = 8;
export const LUNGHEZZA_MASSIMA = 64;

/** The defaults of every new generator dialog. */
export function opzioniGeneratore(): OpzioniGeneratore {
  return {
    lunghezza: 20,
    minuscole: true,
    maiuscole: true,
    cifre: true,
    simboli: true,
    senzaAmbigui: true,
  };
}

export const classi = Object.freeze({
  minuscole: "abcdefghijklmnopqrstuvwxyz",
  maiuscole: "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
  cifre: "0123456789",
  simboli: "!#$%&*+-=?@^_~.,:;()[]{}<>/",
});

/** The class used when none is chosen. */
export const CLASSE_RISERVA = "abcdefghijkmnpqrstuvwxyz";

const AMBIGUI = new Set(["I", "l", "1", "O", "0", "o", "|", "`", "'", '"']);

export const ALFABETO_FRASE = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";

/** Answers one fresh random unsigned 32-bit value. */
export type Sorgente32 = () => number;

const sorgenteCrittografica: Sorgente32 = () => {
  const v = new Uint32Array(1);
  crypto.getRandomValues(v);
  return v[0] ?? 0;
};

/**
 * A uniform integer in [0, n): values at or above the largest multiple of
 * n below 2^32 are refused and drawn again, so every residue is equally
 * likely.
 */
export function indiceCasuale(n: number, sorgente: Sorgente32 = sorgenteCrittografica): number {
  if (!Number.isInteger(n) || n < 1 || n > 2 ** 32) {
    throw new RangeError("indiceCasuale: n fuori dai limiti");
  }
  const limite = Math.floor(2 ** 32 / n) * n;
  for (;;) {
    const v = sorgente() >>> 0;
    if (v < limite) return v % n;
  }
}

/** The classes chosen, in their fixed order, without the ambiguous characters when asked. */
export function classiScelte(o: OpzioniGeneratore): string[] {
  const scelte: string[] = [];
  for (const k of ["minuscole", "maiuscole", "cifre", "simboli"] as const) {
    if (!o[k]) continue;
    const c = o.senzaAmbigui ? [...classi[k]].filter((x) => !AMBIGUI.has(x)).join("") : classi[k];
    scelte.push(c);
  }
  return scelte.length > 0 ? scelte : [CLASSE_RISERVA];
}

/** The length asked, kept between the slider's bounds; never fewer than the classes. */
export function lunghezzaEffettiva(o: OpzioniGeneratore, numeroClassi: number): number {
  const chiesta = Number.isFinite(o.lunghezza) ? Math.round(o.lunghezza) : 20;
  const entro = Math.min(LUNGHEZZA_MASSIMA, Math.max(LUNGHEZZA_MINIMA, chiesta));
  return Math.max(entro, numeroClassi);
}

export function generaPassword(
  o: OpzioniGeneratore,
  sorgente: Sorgente32 = sorgenteCrittografica,
): string {
  const scelte = classiScelte(o);
  const alfabeto = [...scelte.join("")];
  const lunghezza = lunghezzaEffettiva(o, scelte.length);
  for (;;) {
    let p = "";
    for (let i = 0; i < lunghezza; i++) p += alfabeto[indiceCasuale(alfabeto.length, sorgente)];
    if (scelte.every((c) => [...p].some((x) => c.includes(x)))) return p;
  }
}

/** Five groups of four characters joined by "-": 24 characters, about 116 bits. */
export function fraseCasuale(sorgente: Sorgente32 = sorgenteCrittografica): string {
  const gruppi: string[] = [];
  for (let g = 0; g < 5; g++) {
    let s = "";
    for (let i = 0; i < 4; i++) s += ALFABETO_FRASE[indiceCasuale(ALFABETO_FRASE.length, sorgente)];
    gruppi.push(s);
  }
  return gruppi.join("-");
}
