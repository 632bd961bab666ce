// The XML side of the import: finding the record blocks (`login` of the
// export, `instance` of the earlier archives) and reading one block into a
// record of fields. One linear pass over the text (`scorriXml`) builds a
// small tree of the block's elements, so a hostile file costs time in
// proportion to its size; nesting deeper than `PROFONDITA_MASSIMA` is
// refused.

import { ErroreScambio } from "./errori";
import { PROFONDITA_MASSIMA } from "./json-tollerante";
import { attributiXml, FiniXml, scorriXml } from "./scorri-xml";

/** The record blocks of an XML text, in order; an unclosed block ends the search. */
export function blocchiXml(testo: string): string[] {
  const blocchi: string[] = [];
  const apertura = /<(instance|login)(?=[\s>])/gi;
  let m: RegExpExecArray | null;
  while ((m = apertura.exec(testo)) !== null) {
    const chiusura = new RegExp(`</${m[1]}\\s*>`, "gi");
    chiusura.lastIndex = m.index;
    const c = chiusura.exec(testo);
    if (!c) break;
    blocchi.push(testo.slice(m.index, c.index + c[0].length));
    apertura.lastIndex = c.index + c[0].length;
  }
  return blocchi;
}

const ENTITA: Readonly<Record<string, string>> = {
  lt: "<",
  gt: ">",
  quot: '"',
  apos: "'",
  amp: "&",
};

/** Decodes the five named entities (any case) and numeric references. */
export function decodificaEntita(testo: string): string {
  return testo.replace(/&(#[xX][0-9a-fA-F]+|#[0-9]+|[a-zA-Z]+);/g, (intero, nome: string) => {
    if (nome.startsWith("#")) {
      const esadecimale = nome[1] === "x" || nome[1] === "X";
      const cifre = nome.slice(esadecimale ? 2 : 1);
      const cp = cifre.length > 8 ? NaN : parseInt(cifre, esadecimale ? 16 : 10);
      if (!(cp >= 0 && cp <= 0x10ffff) || (cp >= 0xd800 && cp <= 0xdfff)) {
        throw new ErroreScambio("Riferimento numerico non valido: " + intero);
      }
      return String.fromCodePoint(cp);
    }
    return ENTITA[nome.toLowerCase()] ?? intero;
  });
}

interface Nodo {
  nome: string;
  attr: Map<string, string>;
  figli: Nodo[];
  padre: Nodo | null;
  /** Where its content begins and ends in the block. */
  inizio: number;
  fine: number;
}

function leggiAttributi(blocco: string, da: number, a: number): Map<string, string> {
  const attr = new Map<string, string>();
  for (const [nome, valore] of attributiXml(blocco, da, a)) {
    const chiave = nome.toLowerCase();
    if (!attr.has(chiave)) attr.set(chiave, decodificaEntita(valore));
  }
  return attr;
}

function albero(blocco: string, fini: FiniXml): Nodo {
  const radice: Nodo = {
    nome: "",
    attr: new Map(),
    figli: [],
    padre: null,
    inizio: 0,
    fine: blocco.length,
  };
  let attuale = radice;
  let profondita = 0;
  scorriXml(
    blocco,
    {
      apre: (scritto, da, a, vuoto, dopo) => {
        const nodo: Nodo = {
          nome: scritto.toLowerCase(),
          attr: leggiAttributi(blocco, da, a),
          figli: [],
          padre: attuale,
          inizio: dopo,
          fine: vuoto ? dopo : -1,
        };
        attuale.figli.push(nodo);
        if (vuoto) return;
        if (++profondita > PROFONDITA_MASSIMA) {
          // The tag's "<" stands just before its name.
          throw new ErroreScambio(`Troppi livelli annidati (posizione ${da - scritto.length - 1})`);
        }
        attuale = nodo;
      },
      chiude: (scritto, prima) => {
        const nome = scritto.toLowerCase();
        let n: Nodo | null = attuale;
        while (n && n !== radice && n.nome !== nome) n = n.padre;
        if (!n || n === radice) return; // a stray closing tag
        for (let k: Nodo | null = attuale; k && k !== n.padre; k = k.padre) {
          if (k.fine === -1) k.fine = prima;
          profondita--;
        }
        attuale = n.padre ?? radice;
      },
      testo: () => {},
    },
    0,
    blocco.length,
    fini,
  );
  for (let k: Nodo | null = attuale; k && k !== radice; k = k.padre) {
    if (k.fine === -1) k.fine = blocco.length;
  }
  return radice;
}

/** The text inside an element: tags dropped, CDATA kept as it is, entities decoded. */
function testoDi(blocco: string, fini: FiniXml, n: Nodo, rifila = true): string {
  let s = "";
  scorriXml(
    blocco,
    {
      apre: () => {},
      chiude: () => {},
      testo: (da, a, cdata) => {
        s += cdata ? blocco.slice(da, a) : decodificaEntita(blocco.slice(da, a));
      },
    },
    n.inizio,
    n.fine,
    fini,
  );
  return rifila ? s.trim() : s;
}

function* discendenti(n: Nodo, salta?: Nodo): Generator<Nodo> {
  const pila = [...n.figli].reverse();
  while (pila.length > 0) {
    const x = pila.pop()!;
    if (x === salta) continue;
    yield x;
    for (let i = x.figli.length - 1; i >= 0; i--) pila.push(x.figli[i]!);
  }
}

function primo(n: Nodo, nomi: readonly string[], salta?: Nodo): Nodo | undefined {
  for (const x of discendenti(n, salta)) if (nomi.includes(x.nome)) return x;
  return undefined;
}

function figlio(n: Nodo, nomi: readonly string[]): Nodo | undefined {
  return n.figli.find((x) => nomi.includes(x.nome));
}

/**
 * Reads one record block: the opening tag's attributes, then the first
 * element of each of `campi` outside the elements container, then the
 * container's items. Fails on a numeric reference that is no code point.
 */
export function leggiRecordXml(blocco: string, campi: readonly string[]): Record<string, unknown> {
  const testo = blocco.replace(/\v/g, "\n");
  const fini = new FiniXml(testo);
  const radice = albero(testo, fini);
  const record = Object.create(null) as Record<string, unknown>;
  const principale = radice.figli[0];
  if (!principale) return record;
  for (const [k, v] of principale.attr) record[k] = v;
  const contenitore = primo(principale, ["elements", "elementi"]);
  const visti = new Set(Object.keys(record));
  for (const x of discendenti(principale, contenitore)) {
    if (visti.has(x.nome) || !campi.includes(x.nome)) continue;
    visti.add(x.nome);
    record[x.nome] = testoDi(testo, fini, x);
  }
  if (contenitore) {
    const elementi: Record<string, string>[] = [];
    for (const voce of contenitore.figli) {
      if (voce.nome !== "item" && voce.nome !== "elemento") continue;
      const e = Object.create(null) as Record<string, string>;
      const leggi = (nomi: readonly string[]) => {
        const f = figlio(voce, nomi);
        return f ? testoDi(testo, fini, f) : undefined;
      };
      const valore = figlio(voce, ["value", "valore"]);
      const etichetta = leggi(["key", "etichetta"]);
      if (etichetta !== undefined) e["etichetta"] = etichetta;
      // A value keeps its spaces: they may be part of a password.
      if (valore) e["valore"] = testoDi(testo, fini, valore, false);
      const modo = valore?.attr.get("mode") ?? voce.attr.get("mode") ?? leggi(["modo"]);
      if (modo !== undefined) e["modo"] = modo;
      const scade = voce.attr.get("expired") ?? leggi(["obsoleto_dal"]);
      if (scade !== undefined) e["obsoleto_dal"] = scade;
      const nota = leggi(["notes", "nota"]);
      if (nota !== undefined) e["nota"] = nota;
      elementi.push(e);
    }
    record["elementi"] = elementi;
  }
  return record;
}
