// Recognising a new login that stamping would leave exactly as it is.
//
// A batch that carries thousands of logins already saved in the current
// form (the transcoding to a new password) copied and stamped each one,
// which rebuilt its eleven attributes and walked its elements only to give
// back what it was given. A login passes here only when the stamp of a new
// login (no previous version) would change nothing it writes and the copy
// made before stamping would read the same: its code and labels already
// normalised, every attribute present as exactly a text and a non-empty
// time, every element with its insertion time (and its note's, where it has
// a note), no declaration on an element in use, the list of labels and the
// last-change time as the stamp computes them, and every member plain data.
// Anything else, and every login with a previous version, takes the full
// stamp.

import {
  chiaviAttributi,
  dividiParoleChiave,
  elementoInUso,
  normalizzaCodice,
  normalizzaEtichetta,
  ultimoTimbro,
  type CorpoLogin,
  type Elemento,
  type TestataLogin,
} from "./login";

/**
 * Whether stamping `testata` and `corpo` as a new login would give back the
 * same data; when it does, they can be written as they are, uncopied.
 */
export function giaTimbrato(testata: unknown, corpo: unknown): boolean {
  if (!oggettoPiano(testata) || !oggettoPiano(corpo)) return false;
  const t = testata as Record<string, unknown>;
  const c = corpo as Record<string, unknown>;
  if (typeof t.codice !== "string" || normalizzaCodice(t.codice) !== t.codice) return false;
  if (!attributiGiaTimbrati(t.attr)) return false;
  const elementi = c.elementi;
  if (!arrayPiano(elementi)) return false;
  const etichette = t.etichette;
  if (!arrayPiano(etichette)) return false;
  let inUso = 0;
  for (let i = 0; i < elementi.length; i++) {
    if (!(i in elementi)) return false;
    const e = elementi[i];
    if (!elementoGiaTimbrato(e)) return false;
    if (elementoInUso(e)) {
      if (etichette[inUso] !== e.etichetta) return false;
      inUso++;
    }
  }
  if (etichette.length !== inUso) return false;
  if (!Object.hasOwn(t, "modificato")) return false;
  if (t.modificato !== ultimoTimbro(testata as TestataLogin, corpo as CorpoLogin)) return false;
  return membriPiani(t, MEMBRI_TIMBRATI_TESTATA) && membriPiani(c, MEMBRI_TIMBRATI_CORPO);
}

// Members already checked above, member by member.
const MEMBRI_TIMBRATI_TESTATA = new Set(["codice", "attr", "etichette", "modificato"]);
const MEMBRI_TIMBRATI_CORPO = new Set(["elementi"]);

function attributiGiaTimbrati(attr: unknown): boolean {
  if (!oggettoPiano(attr)) return false;
  const a = attr as Record<string, unknown>;
  for (const k of chiaviAttributi) {
    if (!Object.hasOwn(a, k)) return false;
    const voce = a[k];
    if (!oggettoPiano(voce)) return false;
    const { v, t } = voce as Record<string, unknown>;
    // The stamp rebuilds each attribute as exactly these two members, in
    // this order (counted without making an array for each of them).
    let n = 0;
    for (const membro in voce as object) {
      if (membro !== (n === 0 ? "v" : "t") || ++n > 2) return false;
    }
    if (n !== 2) return false;
    if (typeof v !== "string" || typeof t !== "string" || t === "") return false;
    const atteso = k === "paroleChiave" ? dividiParoleChiave(v).join(" ") : v.trim();
    if (atteso !== v) return false;
  }
  return membriPiani(a, new Set<string>(chiaviAttributi));
}

function elementoGiaTimbrato(e: unknown): e is Elemento {
  if (!oggettoPiano(e)) return false;
  const el = e as Record<string, unknown>;
  if (typeof el.etichetta !== "string" || normalizzaEtichetta(el.etichetta) !== el.etichetta) {
    return false;
  }
  if (!el.inserito) return false;
  if (el.nota && !el.notaT) return false;
  if (!el.obsoletoDal && el.dichiarato !== undefined) return false;
  return membriPiani(el, null);
}

function oggettoPiano(x: unknown): boolean {
  if (typeof x !== "object" || x === null || Array.isArray(x)) return false;
  const prototipo: unknown = Object.getPrototypeOf(x);
  return prototipo === Object.prototype || prototipo === null;
}

function arrayPiano(x: unknown): x is unknown[] {
  return Array.isArray(x) && Object.getPrototypeOf(x) === Array.prototype;
}

/** Whether every member but those `salvo` names is plain data, as a copy would give it back. */
function membriPiani(o: Record<string, unknown>, salvo: ReadonlySet<string> | null): boolean {
  for (const chiave of Object.keys(o)) {
    if (chiave === "__proto__") return false;
    if (salvo?.has(chiave)) continue;
    if (!datoPiano(o[chiave], 0)) return false;
  }
  return true;
}

// Deeper than any login's data: beyond it, the full copy decides.
const PROFONDITA_MASSIMA = 16;

function datoPiano(x: unknown, profondita: number): boolean {
  const tipo = typeof x;
  if (x === null || tipo === "string" || tipo === "number" || tipo === "boolean") return true;
  if (x === undefined) return true;
  if (tipo !== "object" || profondita >= PROFONDITA_MASSIMA) return false;
  if (arrayPiano(x)) {
    for (let i = 0; i < x.length; i++) {
      if (!(i in x) || !datoPiano(x[i], profondita + 1)) return false;
    }
    return Object.keys(x).length === x.length;
  }
  if (!oggettoPiano(x)) return false;
  const o = x as Record<string, unknown>;
  for (const chiave of Object.keys(o)) {
    if (chiave === "__proto__" || !datoPiano(o[chiave], profondita + 1)) return false;
  }
  return true;
}
