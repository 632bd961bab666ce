// The replica map drawn: devices on the left, replicas grouped by place on
// the right, one curve per sighting. Built through the element builder, so
// every name from another device reaches the page as text only (tooltips
// are `<title>` text).

import { creaIcona, creaNodo, creaSvg, dataOra, linguaAttuale, plurale, traduci } from "../kit";
import {
  ORDINE_GRUPPI,
  type GruppoReplica,
  type ModelloMappa,
  type NodoDispositivo,
  type NodoReplica,
  type SagomaMappa,
  type StatoReplica,
} from "./modello-mappa";

export const LARGHEZZA = 520;
const DISP_L = 168;
const REP_X = 250;
const REP_L = 270;
const ALTO = 44;
const PASSO = 52;
const TESTA = 26;
const MARGINE = 8;

export const TESTI_STATO: Readonly<Record<StatoReplica, string>> = {
  ok: "Allineata",
  attesa: "Da allineare",
  mai: "Mai allineata",
  dissociata: "Dissociata",
  morta: "Dichiarata morta",
  lapide: "Lapide: Bunch cancellato altrove",
  altrove: "Non collegata qui",
};

export const TITOLI_GRUPPI: Readonly<Record<GruppoReplica, string>> = {
  drive: "Google Drive online",
  sincronizzata: "Cartelle sincronizzate",
  disco: "Dischi",
  rimovibile: "Chiavette e dischi rimovibili",
  browser: "Browser e memoria dell'app",
};

const ICONE_TIPO: Readonly<Record<string, string>> = {
  disco: "hard_drive",
  cartella: "folder",
  browser: "language",
  memoria: "inventory_2",
  drive: "cloud",
};
const ICONE_GENERE = { computer: "computer", telefono: "mobile", browser: "language" } as const;

/** The map's summary for assistive technology: "4 dispositivi, 4 repliche in 4 luoghi, 1 ponte." */
export function riassuntoMappa(s: SagomaMappa["riassunto"]): string {
  return traduci(
    "{0}, {1} in {2}, {3}.",
    plurale(s.dispositivi, "{0} dispositivo", "{0} dispositivi"),
    plurale(s.repliche, "{0} replica", "{0} repliche"),
    plurale(s.luoghi, "{0} luogo", "{0} luoghi"),
    plurale(s.ponti, "{0} ponte", "{0} ponti"),
  );
}

/** Cuts a text to n characters, the last one an ellipsis when it was longer. */
export function taglia(testo: string, n: number): string {
  return testo.length > n ? testo.slice(0, n - 1) + "…" : testo;
}

export interface Geometria {
  altezza: number;
  /** The top of each replica's row, by key. */
  righe: Map<string, number>;
  /** The top of each device's row, by id. */
  dispositivi: Map<string, number>;
  /** Each group heading's baseline. */
  titoli: { gruppo: GruppoReplica; y: number }[];
}

/** The height of a map with these replicas per group and this many devices. */
export function altezzaMappa(perGruppo: readonly number[], dispositivi: number): number {
  let y = MARGINE;
  for (const n of perGruppo) if (n > 0) y += TESTA + n * PASSO + 6;
  return Math.ceil(Math.max(y, dispositivi * PASSO + 16) + 8);
}

/** Where every node goes: replicas by group, devices centred beside them. */
export function geometriaMappa(m: ModelloMappa): Geometria {
  let y = MARGINE;
  const righe = new Map<string, number>();
  const titoli: Geometria["titoli"] = [];
  for (const g of ORDINE_GRUPPI) {
    const del = m.repliche.filter((r) => r.gruppo === g);
    if (del.length === 0) continue;
    titoli.push({ gruppo: g, y: y + 17 });
    y += TESTA;
    for (const r of del) {
      righe.set(r.chiave, y);
      y += PASSO;
    }
    y += 6;
  }
  const altDisp = m.dispositivi.length * PASSO;
  const altezza = Math.ceil(Math.max(y, altDisp + 16) + 8);
  const inizio = Math.max(MARGINE, (altezza - altDisp) / 2);
  const dispositivi = new Map(m.dispositivi.map((d, i) => [d.id, inizio + i * PASSO]));
  return { altezza, righe, dispositivi, titoli };
}

function testoGiorni(d: NodoDispositivo): string {
  if (d.qui) return traduci("questo dispositivo");
  if (d.giorni === null) return traduci("mai vista");
  if (d.giorni === 0) return traduci("oggi");
  return plurale(d.giorni, "{0} giorno fa", "{0} giorni fa");
}

function nomeDi(m: ModelloMappa, chiave: string): string {
  return m.repliche.find((r) => r.chiave === chiave)?.nome ?? chiave;
}

function nomeDisp(m: ModelloMappa, id: string): string {
  return m.dispositivi.find((d) => d.id === id)?.nome ?? id;
}

function sottoRiga(m: ModelloMappa, r: NodoReplica): string {
  const primo = r.isolata
    ? traduci("Isolata: nessun ponte da qui")
    : r.via && r.via.length > 0
      ? traduci("via {0}", nomeDi(m, r.via[0]!.ponte))
      : r.inUso
        ? traduci("In uso")
        : traduci(TESTI_STATO[r.stato]);
  return r.dispositivi > 0
    ? `${primo} · ${plurale(r.dispositivi, "{0} dispositivo", "{0} dispositivi")}`
    : primo;
}

function suggerimentoReplica(m: ModelloMappa, r: NodoReplica): string {
  const lingua = linguaAttuale();
  const righe = [r.descrizione, traduci(TESTI_STATO[r.stato])];
  if (r.via) {
    const passi = [traduci("questo dispositivo")];
    for (const v of r.via) passi.push(nomeDi(m, v.ponte), nomeDisp(m, v.dispositivo));
    passi.push(r.nome);
    righe.push(traduci("Percorso: {0}", passi.join(" → ")));
  }
  if (r.isolata) righe.push(traduci("Isolata: nessun ponte da qui"));
  if (r.dispositivi > 0) {
    righe.push(plurale(r.dispositivi, "La vede {0} dispositivo", "La vedono {0} dispositivi"));
  }
  if (r.ponte) righe.push(traduci("Replica ponte: la vedono più dispositivi"));
  if (r.preferita) righe.push(traduci("Preferita"));
  if (r.occasionale) righe.push(traduci("Rimovibile"));
  if (r.ultimaVista) righe.push(traduci("ultima volta {0}", dataOra(r.ultimaVista, lingua)));
  return righe.join("\n");
}

/** The SVG of the map; `scegli` receives the registry id of one of this device's replicas. */
export function disegnaMappa(m: ModelloMappa, scegli?: (idRegistro: string) => void): SVGElement {
  const g = geometriaMappa(m);
  const svg = cornice(m, g);
  riempiMappa(svg, m, g, scegli);
  return svg;
}

/**
 * The map's outer SVG alone: its size, its accessible name and its counts,
 * but no nodes yet. It takes the very room the whole map will, so a map
 * filled in later moves nothing around it.
 */
export function cornice(m: ModelloMappa, g: Geometria = geometriaMappa(m)): SVGElement {
  return corniceDi(g.altezza, m.riassunto);
}

/** The frame of a map known by its shape alone, before it is built. */
export function corniceSagoma(s: SagomaMappa): SVGElement {
  return corniceDi(altezzaMappa(s.perGruppo, s.dispositivi), s.riassunto);
}

function corniceDi(altezza: number, s: SagomaMappa["riassunto"]): SVGElement {
  return creaSvg("svg", { class: "mappa__svg", ...attributiCornice(altezza, s) });
}

/** The frame's size and accessible name with its counts. */
export function attributiCornice(
  altezza: number,
  s: SagomaMappa["riassunto"],
): Record<string, string> {
  return {
    viewBox: `0 0 ${LARGHEZZA} ${altezza}`,
    role: "img",
    "aria-label": `${traduci("Mappa delle repliche")}: ${riassuntoMappa(s)}`,
    style: `--mappa-alt: ${altezza}`,
  };
}

/** Draws the nodes, the curves and their tooltips into a frame from `cornice`. */
export function riempiMappa(
  svg: SVGElement,
  m: ModelloMappa,
  g: Geometria,
  scegli?: (idRegistro: string) => void,
): void {
  const lingua = linguaAttuale();
  const nodi = new Map<string, SVGElement>();
  const linee: { el: SVGElement; disp: string; rep: string }[] = [];

  for (const t of g.titoli) {
    svg.append(
      creaSvg(
        "text",
        { class: "mappa__gruppo", x: REP_X + 4, y: t.y },
        traduci(TITOLI_GRUPPI[t.gruppo]).toLocaleUpperCase(),
      ),
    );
  }
  for (const a of m.archi) {
    const yd = g.dispositivi.get(a.dispositivo);
    const yr = g.righe.get(a.replica);
    if (yd === undefined || yr === undefined) continue;
    const qui = m.dispositivi.find((d) => d.id === a.dispositivo)?.qui ?? false;
    const [y1, y2] = [yd + ALTO / 2, yr + ALTO / 2];
    const medio = (DISP_L + REP_X) / 2;
    const el = creaSvg(
      "path",
      {
        class: `mappa__linea mappa__linea--${a.freschezza}${qui ? " mappa__linea--qui" : ""}`,
        d: `M ${DISP_L} ${y1} C ${medio} ${y1}, ${medio} ${y2}, ${REP_X} ${y2}`,
      },
      creaSvg(
        "title",
        null,
        `${nomeDisp(m, a.dispositivo)} → ${nomeDi(m, a.replica)}: ${
          a.quando ? traduci("vista il {0}", dataOra(a.quando, lingua)) : traduci("mai vista")
        }`,
      ),
    );
    linee.push({ el, disp: a.dispositivo, rep: a.replica });
    svg.append(el);
  }
  for (const d of m.dispositivi) {
    const y = g.dispositivi.get(d.id)!;
    const assente = !d.qui && (d.giorni === null || d.giorni >= 14);
    const icona = creaIcona(ICONE_GENERE[d.genere]);
    for (const [k, v] of Object.entries({ x: 10, y: y + 11, width: 22, height: 22 })) {
      icona.setAttribute(k, String(v));
    }
    const nodo = creaSvg(
      "g",
      {
        class: `mappa__nodo mappa__disp${d.qui ? " mappa__disp--qui" : ""}${assente ? " mappa__nodo--assente" : ""}`,
        tabindex: 0,
        "data-disp": d.id,
      },
      creaSvg(
        "title",
        null,
        `${d.nome}${d.qui ? ` (${traduci("questo dispositivo")})` : ""} · ${
          d.qui ? traduci("ora") : testoGiorni(d)
        }`,
      ),
      creaSvg("rect", { x: 0, y, width: DISP_L, height: ALTO, rx: 12 }),
      icona,
      creaSvg("text", { class: "mappa__nome", x: 38, y: y + 19 }, taglia(d.nome, 15)),
      creaSvg("text", { class: "mappa__sotto", x: 38, y: y + 35 }, testoGiorni(d)),
    );
    nodi.set("D:" + d.id, nodo);
    svg.append(nodo);
  }
  for (const r of m.repliche) {
    const y = g.righe.get(r.chiave)!;
    const icona = creaIcona(ICONE_TIPO[r.tipo] ?? "folder");
    for (const [k, v] of Object.entries({ x: REP_X + 10, y: y + 11, width: 22, height: 22 })) {
      icona.setAttribute(k, String(v));
    }
    const n = r.ponte && r.preferita ? 21 : r.ponte || r.preferita ? 24 : 27;
    const segno = (nome: string, x: number) => {
      const e = creaIcona(nome, "mappa__segno");
      for (const [k, v] of Object.entries({ x, y: y + 13, width: 18, height: 18 })) {
        e.setAttribute(k, String(v));
      }
      return e;
    };
    const classi = [
      "mappa__nodo",
      "mappa__rep",
      `mappa__rep--${r.stato}`,
      r.inUso && "mappa__rep--uso",
      r.ponte && "mappa__rep--ponte",
      r.isolata && "mappa__rep--isolata",
    ].filter(Boolean);
    const sceglibile = scegli !== undefined && r.qui && r.idRegistro !== undefined;
    const nodo = creaSvg(
      "g",
      {
        class: classi.join(" "),
        tabindex: 0,
        "data-rep": r.chiave,
        role: sceglibile ? "button" : undefined,
      },
      creaSvg("title", null, suggerimentoReplica(m, r)),
      creaSvg("rect", { x: REP_X, y, width: REP_L, height: ALTO, rx: 12 }),
      icona,
      creaSvg("text", { class: "mappa__nome", x: REP_X + 38, y: y + 19 }, taglia(r.nome, n)),
      creaSvg(
        "text",
        { class: "mappa__sotto", x: REP_X + 38, y: y + 35 },
        taglia(sottoRiga(m, r), 32),
      ),
      r.ponte && segno("hub", 492),
      r.preferita && segno("star_piena", r.ponte ? 470 : 492),
    );
    if (sceglibile) {
      const id = r.idRegistro!;
      nodo.addEventListener("click", () => scegli(id));
      nodo.addEventListener("keydown", (e) => {
        if (e.key === "Enter" || e.key === " ") {
          e.preventDefault();
          scegli(id);
        }
      });
    }
    nodi.set("R:" + r.chiave, nodo);
    svg.append(nodo);
  }

  const spegni = () => {
    svg.classList.remove("mappa--fuoco");
    for (const e of svg.querySelectorAll(".acceso, .percorso")) {
      e.classList.remove("acceso", "percorso");
    }
  };
  const accendi = (chiave: string) => {
    spegni();
    svg.classList.add("mappa--fuoco");
    nodi.get(chiave)?.classList.add("acceso");
    const [genere, id] = [chiave.slice(0, 2), chiave.slice(2)];
    for (const l of linee) {
      if ((genere === "D:" && l.disp === id) || (genere === "R:" && l.rep === id)) {
        l.el.classList.add("acceso");
        nodi.get("D:" + l.disp)?.classList.add("acceso");
        nodi.get("R:" + l.rep)?.classList.add("acceso");
      }
    }
    const r = genere === "R:" ? m.repliche.find((x) => x.chiave === id) : undefined;
    for (const passo of r?.percorso ?? []) {
      const [disp, rep] = passo.split("→") as [string, string];
      for (const l of linee) {
        if (l.disp === disp && l.rep === rep) l.el.classList.add("acceso", "percorso");
      }
      nodi.get("D:" + disp)?.classList.add("acceso");
      nodi.get("R:" + rep)?.classList.add("acceso");
    }
  };
  for (const [chiave, nodo] of nodi) {
    nodo.addEventListener("pointerenter", () => accendi(chiave));
    nodo.addEventListener("focus", () => accendi(chiave));
    nodo.addEventListener("pointerleave", spegni);
    nodo.addEventListener("blur", spegni);
  }
}

/** The map with its heading, counts, the closed-Bunch note and the legend. */
export function figuraMappa(m: ModelloMappa, scegli?: (idRegistro: string) => void): HTMLElement {
  const s = m.riassunto;
  const conti = [
    plurale(s.dispositivi, "{0} dispositivo", "{0} dispositivi"),
    plurale(s.repliche, "{0} replica", "{0} repliche"),
    plurale(s.luoghi, "{0} luogo", "{0} luoghi"),
    plurale(s.ponti, "{0} ponte", "{0} ponti"),
    s.daAllineare > 0 && traduci("{0} da allineare", s.daAllineare),
    s.isolate > 0 && plurale(s.isolate, "{0} isolata", "{0} isolate"),
  ].filter((x): x is string => typeof x === "string");
  const campione = (classe: string, testo: string) =>
    creaNodo(
      "li",
      null,
      creaSvg(
        "svg",
        {
          class: "mappa__campione",
          viewBox: "0 0 24 8",
          width: 24,
          height: 8,
          "aria-hidden": "true",
        },
        creaSvg("path", { class: `mappa__linea ${classe}`, d: "M 0 4 L 24 4" }),
      ),
      traduci(testo),
    );
  return creaNodo(
    "figure",
    { class: "mappa" },
    creaNodo(
      "figcaption",
      { class: "mappa__testa" },
      creaNodo("strong", null, traduci("Mappa delle repliche")),
      creaNodo("span", { class: "mappa__conti" }, conti.join(" · ")),
    ),
    disegnaMappa(m, scegli),
    !m.completa &&
      creaNodo(
        "p",
        { class: "mappa__nota" },
        traduci(
          "Bunch chiuso: vedi solo questo dispositivo e le sue repliche. Aprilo per vedere anche gli altri dispositivi e le repliche che conoscono.",
        ),
      ),
    creaNodo(
      "ul",
      { class: "mappa__legenda" },
      campione("mappa__linea--recente", "vista negli ultimi 7 giorni"),
      campione("mappa__linea--vecchia", "da 7 a 14 giorni"),
      campione("mappa__linea--antica", "oltre 14 giorni"),
      creaNodo(
        "li",
        null,
        creaIcona("hub", "piccola"),
        traduci("ponte: la vedono più dispositivi"),
      ),
      creaNodo("li", null, creaIcona("star_piena", "piccola"), traduci("preferita")),
      m.completa &&
        creaNodo(
          "li",
          null,
          traduci("tocca una replica non collegata qui: si accende il percorso dei ponti"),
        ),
    ),
  );
}
