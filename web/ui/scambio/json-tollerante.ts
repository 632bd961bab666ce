// A reader of one JSON value that also takes the hand-made records of the
// earlier line-per-record archives: quotes and backslashes left unescaped
// inside strings. It runs in one pass, never backtracks further than the
// white space after a quote, and nests at most `PROFONDITA_MASSIMA` levels.

/** How deep lists and objects may nest in a text read here. */
export const PROFONDITA_MASSIMA = 100;

const SPAZI = new Set([" ", "\t", "\n", "\r"]);
const ESCAPE: Readonly<Record<string, string>> = {
  '"': '"',
  "\\": "\\",
  "/": "/",
  b: "\b",
  f: "\f",
  n: "\n",
  r: "\r",
  t: "\t",
};

/** Reads one JSON value; a syntax error names the position (from 0) where it was found. */
export function leggiJsonTollerante(testo: string): unknown {
  return leggiJsonTolleranteConEsito(testo).valore;
}

/**
 * A value read, and how it was read: `riparato` when the text used something
 * JSON refuses (so `JSON.parse` would have failed on it); `dubbio` when a
 * backslash before a quote was taken as the string's last character, which
 * strict JSON reads as an escaped quote. A text read with neither is strict
 * JSON and its value is the one `JSON.parse` gives (objects aside, which
 * have no prototype here).
 */
export interface EsitoJsonTollerante {
  valore: unknown;
  riparato: boolean;
  dubbio: boolean;
}

// Numbers JSON refuses but the reader takes: a leading zero before a digit.
const ZERO_INIZIALE = /^-?0[0-9]/;

/** As `leggiJsonTollerante`, telling whether the text needed a repair. */
export function leggiJsonTolleranteConEsito(testo: string): EsitoJsonTollerante {
  const n = testo.length;
  let i = 0;
  let profondita = 0;
  let riparato = false;
  let dubbio = false;

  const errore = (motivo: string) => new SyntaxError(`${motivo} (posizione ${i})`);
  const spazi = () => {
    while (i < n && SPAZI.has(testo[i]!)) i++;
  };
  const dopoSpazi = (j: number, anche = "") => {
    while (j < n && (testo[j] === " " || testo[j] === "\t" || anche.includes(testo[j]!))) j++;
    return j;
  };

  // After a backslash and a quote: is that quote the string's end, the
  // backslash being the last character of the value?
  const fineDopoBarra = (j: number): boolean => {
    let k = dopoSpazi(j, "\n\r");
    if (k >= n || testo[k] === "}" || testo[k] === "]") return true;
    if (testo[k] !== ",") return false;
    k = dopoSpazi(k + 1, "\n\r");
    return testo[k] === '"';
  };

  const stringa = (): string => {
    i++;
    let s = "";
    for (;;) {
      if (i >= n) throw errore("Stringa non chiusa");
      const c = testo[i]!;
      if (c === "\\") {
        const d = testo[i + 1];
        if (d === '"' && fineDopoBarra(i + 2)) {
          dubbio = true;
          s += "\\";
          i += 2;
          return s;
        }
        if (d !== undefined && d in ESCAPE) {
          s += ESCAPE[d];
          i += 2;
        } else if (d === "u" && /^[0-9a-fA-F]{4}$/.test(testo.slice(i + 2, i + 6))) {
          s += String.fromCharCode(parseInt(testo.slice(i + 2, i + 6), 16));
          i += 6;
        } else {
          riparato = true;
          s += "\\";
          i++;
        }
      } else if (c === '"') {
        const k = dopoSpazi(i + 1);
        i++;
        if (k >= n || ",}]:\n\r".includes(testo[k]!)) return s;
        riparato = true;
        s += '"';
      } else {
        // A control character must be escaped inside a JSON string.
        if (c < " ") riparato = true;
        s += c;
        i++;
      }
    }
  };

  const numero = (): number => {
    const m = /-?[0-9]+(?:\.[0-9]+)?(?:[eE][+-]?[0-9]+)?/y;
    m.lastIndex = i;
    const trovato = m.exec(testo);
    if (!trovato) throw errore("Valore inatteso");
    i += trovato[0].length;
    if (ZERO_INIZIALE.test(trovato[0])) riparato = true;
    return Number(trovato[0]);
  };

  const annida = () => {
    if (++profondita > PROFONDITA_MASSIMA) throw errore("Troppi livelli annidati");
  };

  const valore = (): unknown => {
    spazi();
    const c = testo[i];
    if (c === "{") return oggetto();
    if (c === "[") return lista();
    if (c === '"') return stringa();
    if (c === "-" || (c !== undefined && c >= "0" && c <= "9")) return numero();
    for (const [parola, v] of [
      ["true", true],
      ["false", false],
      ["null", null],
    ] as const) {
      if (testo.startsWith(parola, i)) {
        i += parola.length;
        return v;
      }
    }
    throw errore("Valore inatteso");
  };

  const oggetto = (): Record<string, unknown> => {
    annida();
    i++;
    // No prototype: a field named "__proto__" is a field like any other.
    const o = Object.create(null) as Record<string, unknown>;
    spazi();
    if (testo[i] === "}") {
      i++;
      profondita--;
      return o;
    }
    for (;;) {
      spazi();
      if (testo[i] !== '"') throw errore("Atteso il nome di un campo");
      const nome = stringa();
      spazi();
      if (testo[i] !== ":") throw errore("Atteso «:»");
      i++;
      o[nome] = valore();
      spazi();
      if (testo[i] === ",") {
        i++;
        continue;
      }
      if (testo[i] === "}") {
        i++;
        profondita--;
        return o;
      }
      throw errore("Atteso «,» o «}»");
    }
  };

  const lista = (): unknown[] => {
    annida();
    i++;
    const l: unknown[] = [];
    spazi();
    if (testo[i] === "]") {
      i++;
      profondita--;
      return l;
    }
    for (;;) {
      l.push(valore());
      spazi();
      if (testo[i] === ",") {
        i++;
        continue;
      }
      if (testo[i] === "]") {
        i++;
        profondita--;
        return l;
      }
      throw errore("Atteso «,» o «]»");
    }
  };

  const v = valore();
  spazi();
  if (i < n) throw errore("Testo in più dopo il valore");
  return { valore: v, riparato, dubbio };
}
