// A JSON list of records cut into its records' texts without parsing it
// whole. Parsing a 20,000-login export in one go builds a tree of every
// record that must survive until the last one is read, and the collector
// spends more time moving it than the reading takes; parsed one by one, each
// record's tree dies young.
//
// The cut is sound only for the layout the export writes (one record per
// block, its braces at the start of their own lines): a line break is never
// inside a JSON string, so "\n  },\n  {" at the records' indentation can
// only lie between two values. When a cut falls elsewhere a piece does not
// parse alone, and the caller reads the text whole; when every piece parses
// alone, the list is exactly those pieces' values.

/** JSON's own white space: space, tab, line feed, carriage return. */
function spazioJson(c: number): boolean {
  return c === 32 || c === 9 || c === 10 || c === 13;
}

/**
 * Where `separatore` (which ends with "{") first occurs from `da`, or -1.
 * Found by its last character, rare in an export (one per record and per
 * element), then checked whole: the search for the whole separator stops
 * at every line's indentation and took as long as a quarter of the parse.
 */
function separatoreDa(testo: string, separatore: string, da: number): number {
  const ultimo = separatore.length - 1;
  let q = testo.indexOf("{", da + ultimo);
  while (q >= 0) {
    if (testo.startsWith(separatore, q - ultimo)) return q - ultimo;
    q = testo.indexOf("{", q + 1);
  }
  return -1;
}

/**
 * Hands each record's text of a list to `leggi` in order, each a whole JSON
 * value, cutting as it goes so a piece dies young like the tree parsed from
 * it. Null when the text is not a list laid out one record per indented
 * block (the caller then parses it whole); false as soon as `leggi` answers
 * false; true once every piece was read.
 */
export function perPezziListaJson(
  testo: string,
  leggi: (pezzo: string) => boolean,
): boolean | null {
  let i = 0;
  while (i < testo.length && spazioJson(testo.charCodeAt(i))) i++;
  if (testo.charCodeAt(i) !== 91 /* [ */) return null;
  const aperta = i + 1;
  i = aperta;
  while (i < testo.length && spazioJson(testo.charCodeAt(i))) i++;
  if (testo.charCodeAt(i) !== 123 /* { */) return null;
  // The indentation before the first record, with the line end it follows.
  const aCapo = testo.lastIndexOf("\n", i);
  if (aCapo < aperta) return null;
  const rientro = testo.slice(aCapo + 1, i);
  if (!/^[ \t]*$/.test(rientro)) return null;
  const fine = testo.charCodeAt(aCapo - 1) === 13 ? "\r\n" : "\n";
  const separatore = fine + rientro + "}," + fine + rientro + "{";
  // The closing bracket, with only white space after it.
  let j = testo.length - 1;
  while (j > i && spazioJson(testo.charCodeAt(j))) j--;
  if (testo.charCodeAt(j) !== 93 /* ] */) return null;

  let inizio = i;
  const chiusa = fine.length + rientro.length + 1;
  for (;;) {
    const p = separatoreDa(testo, separatore, inizio);
    if (p < 0 || p >= j) break;
    if (!leggi(testo.slice(inizio, p + chiusa))) return false;
    inizio = p + separatore.length - 1;
  }
  return leggi(testo.slice(inizio, j));
}

/** The texts of a list's records as `perPezziListaJson` cuts them, or null. */
export function pezziListaJson(testo: string): string[] | null {
  const pezzi: string[] = [];
  return perPezziListaJson(testo, (p) => pezzi.push(p) > 0) === null ? null : pezzi;
}
