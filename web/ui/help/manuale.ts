// The manual's renderer: a small subset of Markdown read into blocks and
// inline pieces (pure functions), then turned into page elements. Headings
// carry stable anchors so that "#/aiuto/<anchor>" opens the manual there.

import { creaNodo, type Figlio } from "../kit";

/** The anchor of a heading: plain lower-case letters, digits and hyphens. */
export function ancoraDi(testo: string): string {
  return testo
    .toLowerCase()
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .replace(/[^\p{L}\p{N}\s-]/gu, "")
    .trim()
    .replace(/\s+/g, "-");
}

export type PezzoInline =
  | { tipo: "testo"; testo: string }
  | { tipo: "forte" | "enfasi"; figli: PezzoInline[] }
  | { tipo: "codice"; testo: string }
  | { tipo: "ancora"; ancora: string; figli: PezzoInline[] }
  | { tipo: "esterno"; url: string; figli: PezzoInline[] };

const MODELLI: ReadonlyArray<{
  re: RegExp;
  fai: (m: RegExpExecArray) => PezzoInline | PezzoInline[];
}> = [
  { re: /\*\*([^*]+)\*\*/, fai: (m) => ({ tipo: "forte", figli: leggiInline(m[1] ?? "") }) },
  { re: /\*([^*]+)\*/, fai: (m) => ({ tipo: "enfasi", figli: leggiInline(m[1] ?? "") }) },
  { re: /`([^`]+)`/, fai: (m) => ({ tipo: "codice", testo: m[1] ?? "" }) },
  {
    re: /\[([^\]]*)\]\(([^\s)]+)\)/,
    fai: (m) => {
      const etichetta = leggiInline(m[1] ?? "");
      const bersaglio = m[2] ?? "";
      if (bersaglio.startsWith("#"))
        return { tipo: "ancora", ancora: bersaglio.slice(1), figli: etichetta };
      if (/^https?:/i.test(bersaglio)) return { tipo: "esterno", url: bersaglio, figli: etichetta };
      return etichetta;
    },
  },
];

/** Inline pieces of a line: the first match, left to right, wins. */
export function leggiInline(riga: string): PezzoInline[] {
  const pezzi: PezzoInline[] = [];
  let resto = riga;
  while (resto !== "") {
    let migliore: { m: RegExpExecArray; fai: (typeof MODELLI)[number]["fai"] } | null = null;
    for (const { re, fai } of MODELLI) {
      const m = re.exec(resto);
      if (m && (migliore === null || m.index < migliore.m.index)) migliore = { m, fai };
    }
    if (migliore === null) {
      pezzi.push({ tipo: "testo", testo: resto });
      break;
    }
    if (migliore.m.index > 0)
      pezzi.push({ tipo: "testo", testo: resto.slice(0, migliore.m.index) });
    const fatto = migliore.fai(migliore.m);
    if (Array.isArray(fatto)) pezzi.push(...fatto);
    else pezzi.push(fatto);
    resto = resto.slice(migliore.m.index + migliore.m[0].length);
  }
  return pezzi;
}

export type Blocco =
  | { tipo: "titolo"; livello: 1 | 2 | 3 | 4; testo: string; ancora: string }
  | { tipo: "codice"; righe: string[] }
  | { tipo: "tabella"; testa: string[]; corpo: string[][] }
  | { tipo: "elenco"; numerato: boolean; voci: string[] }
  | { tipo: "citazione"; testo: string }
  | { tipo: "paragrafo"; testo: string };

const RE_TITOLO = /^(#{1,4})\s+(.+)$/;
const RE_VOCE = /^\s*(?:[-*]|\d+\.)\s+/;
const RE_NUMERATA = /^\s*\d+\.\s+/;

function eRecinto(r: string): boolean {
  return r.startsWith("```");
}
function eTabella(r: string): boolean {
  return r.trimStart().startsWith("|");
}
function inizioBlocco(r: string): boolean {
  return (
    r.trim() === "" ||
    eRecinto(r) ||
    RE_TITOLO.test(r) ||
    eTabella(r) ||
    RE_VOCE.test(r) ||
    r.startsWith(">")
  );
}
function celle(r: string): string[] {
  return r
    .trim()
    .replace(/^\|/, "")
    .replace(/\|$/, "")
    .split("|")
    .map((c) => c.trim());
}
function eSeparatore(c: string[]): boolean {
  return c.every((x) => /^:?-{2,}:?$/.test(x));
}

/** The blocks of a manual text. */
export function leggiBlocchi(testo: string): Blocco[] {
  const righe = testo.replace(/\r\n?/g, "\n").split("\n");
  const blocchi: Blocco[] = [];
  let i = 0;
  const riga = (k: number): string => righe[k] ?? "";
  while (i < righe.length) {
    const r = riga(i);
    if (r.trim() === "") {
      i++;
      continue;
    }
    if (eRecinto(r)) {
      const dentro: string[] = [];
      i++;
      while (i < righe.length && !eRecinto(riga(i))) dentro.push(riga(i++));
      i++;
      blocchi.push({ tipo: "codice", righe: dentro });
      continue;
    }
    const t = RE_TITOLO.exec(r);
    if (t) {
      const testoTitolo = (t[2] ?? "").trim();
      const livello = (t[1] ?? "#").length as 1 | 2 | 3 | 4;
      blocchi.push({ tipo: "titolo", livello, testo: testoTitolo, ancora: ancoraDi(testoTitolo) });
      i++;
      continue;
    }
    if (eTabella(r)) {
      const file: string[][] = [];
      while (i < righe.length && eTabella(riga(i))) {
        const c = celle(riga(i++));
        if (!eSeparatore(c)) file.push(c);
      }
      blocchi.push({ tipo: "tabella", testa: file[0] ?? [], corpo: file.slice(1) });
      continue;
    }
    if (RE_VOCE.test(r)) {
      const voci: string[] = [];
      const numerato = RE_NUMERATA.test(r);
      while (i < righe.length && RE_VOCE.test(riga(i))) {
        let voce = riga(i++).replace(RE_VOCE, "");
        while (
          i < righe.length &&
          /^\s{2,}\S/.test(riga(i)) &&
          !RE_VOCE.test(riga(i)) &&
          !eRecinto(riga(i).trim())
        ) {
          voce += " " + riga(i++).trim();
        }
        voci.push(voce.trim());
      }
      blocchi.push({ tipo: "elenco", numerato, voci });
      continue;
    }
    if (r.startsWith(">")) {
      const parti: string[] = [];
      while (i < righe.length && riga(i).startsWith(">")) parti.push(riga(i++).replace(/^> ?/, ""));
      blocchi.push({ tipo: "citazione", testo: parti.join(" ") });
      continue;
    }
    const parti = [r.trim()];
    i++;
    while (i < righe.length && !inizioBlocco(riga(i))) parti.push(riga(i++).trim());
    blocchi.push({ tipo: "paragrafo", testo: parti.join(" ") });
  }
  return blocchi;
}

/** The element id of a heading's anchor. */
export function idDi(ancora: string): string {
  return "m-" + ancora;
}

function scorriA(ancora: string): void {
  document.getElementById(idDi(ancora))?.scrollIntoView({ block: "start" });
}

function nodiInline(pezzi: readonly PezzoInline[]): Figlio[] {
  return pezzi.map((p): Figlio => {
    switch (p.tipo) {
      case "testo":
        return p.testo;
      case "forte":
        return creaNodo("strong", null, nodiInline(p.figli));
      case "enfasi":
        return creaNodo("em", null, nodiInline(p.figli));
      case "codice":
        return creaNodo("code", null, p.testo);
      case "ancora": {
        const href = "#/aiuto/" + p.ancora;
        return creaNodo(
          "a",
          {
            href,
            onclick: (e: MouseEvent) => {
              // The route is already showing: no change of fragment would come.
              if (location.hash === href) {
                e.preventDefault();
                scorriA(p.ancora);
              }
            },
          },
          nodiInline(p.figli),
        );
      }
      case "esterno":
        return creaNodo(
          "a",
          { href: p.url, target: "_blank", rel: "noopener noreferrer" },
          nodiInline(p.figli),
        );
    }
  });
}

/** Text nodes and inline elements of one line. */
export function testoInline(riga: string): Figlio[] {
  return nodiInline(leggiInline(riga));
}

/** The rendered manual. */
export function disegnaManuale(testo: string): HTMLElement {
  const figli = leggiBlocchi(testo).map((b): Figlio => {
    switch (b.tipo) {
      case "titolo":
        return creaNodo(`h${b.livello}`, { id: idDi(b.ancora) }, testoInline(b.testo));
      case "codice":
        return creaNodo("pre", null, creaNodo("code", null, b.righe.join("\n")));
      case "tabella":
        return creaNodo(
          "table",
          null,
          creaNodo(
            "thead",
            null,
            creaNodo(
              "tr",
              null,
              b.testa.map((c) => creaNodo("th", null, testoInline(c))),
            ),
          ),
          creaNodo(
            "tbody",
            null,
            b.corpo.map((r) =>
              creaNodo(
                "tr",
                null,
                r.map((c) => creaNodo("td", null, testoInline(c))),
              ),
            ),
          ),
        );
      case "elenco":
        return creaNodo(
          b.numerato ? "ol" : "ul",
          null,
          b.voci.map((v) => creaNodo("li", null, testoInline(v))),
        );
      case "citazione":
        return creaNodo("blockquote", null, testoInline(b.testo));
      case "paragrafo":
        return creaNodo("p", null, testoInline(b.testo));
    }
  });
  return creaNodo("div", { class: "manuale" }, figli);
}

/** The anchors of every heading of a manual text. */
export function ancoreDi(testo: string): string[] {
  return leggiBlocchi(testo).flatMap((b) => (b.tipo === "titolo" ? [b.ancora] : []));
}

/**
 * The heading an anchor leads to in a manual: the heading itself, or, for an
 * anchor written in the other language, the heading with the same section
 * number. Anchors differ between languages, links from the interface must
 * still open the right section in both.
 */
export function trovaAncora(ancore: readonly string[], ancora: string): string | undefined {
  if (ancore.includes(ancora)) return ancora;
  const numero = /^(\d+)-/.exec(ancora)?.[1];
  if (numero === undefined) return undefined;
  return ancore.find((a) => a.startsWith(numero + "-"));
}
