// Deep copies of plain data, such as a login about to be stamped.
//
// `structuredClone` serialises and deserialises every value: over a batch of
// thousands of small logins it cost a fifth of preparing them. Plain data
// (objects of the ordinary kind, dense arrays, text, numbers, booleans,
// null, undefined) is copied here member by member. Anything else is left to
// `structuredClone` for the whole value, so that the copy is always the one
// it would give: an object met twice (shared or cyclic), an array with holes
// or extra members, an object of another kind (a date, a map, bytes, an
// instance of a class), a function, a symbol, or a member named
// "__proto__" (which a plain assignment would turn into a prototype).

const ALTRIMENTI: unique symbol = Symbol("da copiare con structuredClone");

/** A deep copy of `valore`, equal to what `structuredClone` gives. */
export function copiaDati<T>(valore: T): T {
  const copia = copiaPiana(valore, new Set());
  return copia === ALTRIMENTI ? structuredClone(valore) : (copia as T);
}

function copiaPiana(valore: unknown, visti: Set<object>): unknown {
  if (valore === null) return null;
  const tipo = typeof valore;
  if (tipo === "function" || tipo === "symbol") return ALTRIMENTI;
  if (tipo !== "object") return valore;
  const oggetto = valore as object;
  if (visti.has(oggetto)) return ALTRIMENTI;
  visti.add(oggetto);
  if (Array.isArray(oggetto)) return copiaArray(oggetto, visti);
  const prototipo: unknown = Object.getPrototypeOf(oggetto);
  if (prototipo !== Object.prototype && prototipo !== null) return ALTRIMENTI;
  const sorgente = oggetto as Record<string, unknown>;
  const copia: Record<string, unknown> = {};
  for (const chiave of Object.keys(sorgente)) {
    if (chiave === "__proto__") return ALTRIMENTI;
    const membro = copiaPiana(sorgente[chiave], visti);
    if (membro === ALTRIMENTI) return ALTRIMENTI;
    copia[chiave] = membro;
  }
  return copia;
}

function copiaArray(sorgente: unknown[], visti: Set<object>): unknown {
  if (Object.getPrototypeOf(sorgente) !== Array.prototype) return ALTRIMENTI;
  if (Object.keys(sorgente).length !== sorgente.length) return ALTRIMENTI;
  const copia: unknown[] = new Array<unknown>(sorgente.length);
  for (let i = 0; i < sorgente.length; i++) {
    if (!(i in sorgente)) return ALTRIMENTI;
    const membro = copiaPiana(sorgente[i], visti);
    if (membro === ALTRIMENTI) return ALTRIMENTI;
    copia[i] = membro;
  }
  return copia;
}
