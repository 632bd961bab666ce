// Lists of block paths kept sorted (the default order of texts) and without
// repeats, and the walks a sync makes over them: the union of the listings,
// what one listing lacks of it, and which listing holds a name first. A
// walk over sorted lists compares names where they stand; a set of 10,000
// paths per replica, filled and probed at every stage, was the larger part
// of a sync's own work.

/** The paths sorted and without repeats; the array given is sorted in place when it is not already. */
export function ordinaNomi(nomi: string[]): string[] {
  if (crescenti(nomi)) return nomi;
  // The default order of texts, without a call per comparison.
  nomi.sort();
  let k = 0;
  for (let i = 0; i < nomi.length; i++)
    if (k === 0 || nomi[i] !== nomi[k - 1]) nomi[k++] = nomi[i]!;
  nomi.length = k;
  return nomi;
}

function crescenti(nomi: readonly string[]): boolean {
  for (let i = 1; i < nomi.length; i++) if (!(nomi[i - 1]! < nomi[i]!)) return false;
  return true;
}

/** Every path of two sorted lists, once, sorted. */
function unisciDue(a: readonly string[], b: readonly string[]): string[] {
  const esito: string[] = [];
  let i = 0;
  let j = 0;
  while (i < a.length && j < b.length) {
    const x = a[i]!;
    const y = b[j]!;
    if (x < y) {
      esito.push(x);
      i++;
    } else if (y < x) {
      esito.push(y);
      j++;
    } else {
      esito.push(x);
      i++;
      j++;
    }
  }
  while (i < a.length) esito.push(a[i++]!);
  while (j < b.length) esito.push(b[j++]!);
  return esito;
}

/** Every path of the sorted lists, once, sorted. */
export function unioneOrdinata(liste: readonly (readonly string[])[]): readonly string[] {
  let esito: readonly string[] = [];
  for (const lista of liste) esito = esito.length === 0 ? lista : unisciDue(esito, lista);
  return esito;
}

/** The paths of sorted `tutti` that sorted `presenti` lacks, sorted. */
export function differenzaOrdinata(
  tutti: readonly string[],
  presenti: readonly string[],
): string[] {
  const esito: string[] = [];
  let j = 0;
  for (const x of tutti) {
    while (j < presenti.length && presenti[j]! < x) j++;
    if (j < presenti.length && presenti[j] === x) j++;
    else esito.push(x);
  }
  return esito;
}

/** True when the sorted list holds the path (a binary search). */
export function contieneNome(nomi: readonly string[], nome: string): boolean {
  let basso = 0;
  let alto = nomi.length;
  while (basso < alto) {
    const mezzo = (basso + alto) >>> 1;
    const x = nomi[mezzo]!;
    if (x === nome) return true;
    if (x < nome) basso = mezzo + 1;
    else alto = mezzo;
  }
  return false;
}

/**
 * For each path of sorted `lista`, the position in `liste` of the first
 * sorted list that holds it, or -1: one walk through each list.
 */
export function primiPortatori(
  lista: readonly string[],
  liste: readonly (readonly string[])[],
): Int32Array {
  const esito = new Int32Array(lista.length).fill(-1);
  const posti = new Array<number>(liste.length).fill(0);
  for (let i = 0; i < lista.length; i++) {
    const nome = lista[i]!;
    for (let k = 0; k < liste.length; k++) {
      const l = liste[k]!;
      let p = posti[k]!;
      while (p < l.length && l[p]! < nome) p++;
      posti[k] = p;
      if (p < l.length && l[p] === nome) {
        esito[i] = k;
        break;
      }
    }
  }
  return esito;
}
