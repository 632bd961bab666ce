// The replica map as data: which devices have seen which replicas and how
// recently, which replicas are bridges between devices, and which replicas
// other devices know but this one cannot reach through any chain of bridges.
// A pure function of the registry records and the sister map, so the
// drawing and its tests read the same answer.

import { discoDiPercorso } from "../../engine/luoghi";

const GIORNO_MS = 86_400_000;

export type GenereDispositivo = "computer" | "telefono" | "browser";
export type StatoReplica = "ok" | "attesa" | "mai" | "dissociata" | "morta" | "lapide" | "altrove";
export type GruppoReplica = "drive" | "sincronizzata" | "disco" | "rimovibile" | "browser";
export type Freschezza = "mai" | "recente" | "vecchia" | "antica";

/** A registry record, as much of it as the map reads. */
export interface CopiaMappa {
  readonly id: string;
  readonly tipo: string;
  readonly descrizione: string;
  readonly rif?: unknown;
  readonly dissociata?: boolean;
  readonly daAllineare?: boolean;
  readonly lapide?: unknown;
  readonly morta?: boolean;
  readonly occasionale?: boolean;
  readonly idGlobale?: string;
  readonly ultimoAllineamento?: string;
}

/** A sister of the open Bunch, as much of it as the map reads. */
export interface SorellaMappa {
  readonly id: string;
  readonly tipo: string;
  readonly descrizione: string;
  readonly occasionale: boolean;
  readonly morta?: string;
  readonly viste: readonly {
    readonly dispositivo: string;
    readonly nomeDispositivo: string;
    readonly quando: string;
  }[];
  readonly ultimaVista?: string;
}

export interface DatiMappa {
  copie: readonly CopiaMappa[];
  sorelle: readonly SorellaMappa[];
  aperta: boolean;
  dispositivo: string;
  nomeDispositivo: string;
  generePiattaforma: GenereDispositivo;
  copiaInUso?: string;
  copiaPreferita?: string;
  ora?: number;
}

export interface NodoDispositivo {
  id: string;
  nome: string;
  qui: boolean;
  genere: GenereDispositivo;
  giorni: number | null;
  ultimaVista?: string;
}

export interface PassoVia {
  ponte: string;
  dispositivo: string;
}

export interface NodoReplica {
  chiave: string;
  nome: string;
  descrizione: string;
  gruppo: GruppoReplica;
  tipo: string;
  stato: StatoReplica;
  qui: boolean;
  inUso: boolean;
  preferita: boolean;
  ponte: boolean;
  occasionale: boolean;
  dispositivi: number;
  idRegistro?: string;
  ultimaVista?: string;
  isolata?: boolean;
  via?: PassoVia[];
  percorso?: string[];
}

export interface Arco {
  dispositivo: string;
  replica: string;
  quando?: string;
  freschezza: Freschezza;
}

export interface RiassuntoMappa {
  dispositivi: number;
  repliche: number;
  ponti: number;
  luoghi: number;
  daAllineare: number;
  isolate: number;
}

export interface ModelloMappa {
  dispositivi: NodoDispositivo[];
  repliche: NodoReplica[];
  archi: Arco[];
  completa: boolean;
  riassunto: RiassuntoMappa;
}

export const ORDINE_GRUPPI: readonly GruppoReplica[] = [
  "drive",
  "sincronizzata",
  "disco",
  "rimovibile",
  "browser",
];

/** Whole days from a time to the reference, never below 0; null for no readable time. */
export function giorniDa(quando: string | undefined, ora: number): number | null {
  if (!quando) return null;
  const t = Date.parse(quando);
  if (Number.isNaN(t)) return null;
  return Math.max(0, Math.floor((ora - t) / GIORNO_MS));
}

/** Another device's kind, told from its name. */
export function genereDaNome(nome: string): GenereDispositivo {
  const n = nome.toLowerCase();
  if (/android|iphone|ipad|telefono|phone|pixel|galaxy/.test(n)) return "telefono";
  if (/chrome|edge|safari|firefox|brave|opera|browser|web/.test(n)) return "browser";
  return "computer";
}

export function gruppoReplica(tipo: string, rif: unknown, occasionale: boolean): GruppoReplica {
  if (tipo === "drive") return "drive";
  if (tipo === "browser" || tipo === "memoria") return "browser";
  if (occasionale) return "rimovibile";
  // A path whose volume cannot be told is a folder kept by a cloud client.
  if (typeof rif === "string" && /[/\\]/.test(rif) && discoDiPercorso(rif) === null) {
    return "sincronizzata";
  }
  return "disco";
}

export function nomeBreve(descrizione: string): string {
  const intera = descrizione.trim();
  let n = intera;
  const punto = n.lastIndexOf("·");
  if (punto >= 0) n = n.slice(punto + 1).trim();
  const segmenti = n.split(/[/\\]/).filter((s) => s.trim() !== "");
  const ultimo = segmenti.length > 0 ? segmenti[segmenti.length - 1]!.trim() : "";
  return ultimo === "" ? intera : ultimo;
}

export function freschezza(quando: string | undefined, ora: number): Freschezza {
  const g = giorniDa(quando, ora);
  if (g === null) return "mai";
  if (g < 7) return "recente";
  if (g < 14) return "vecchia";
  return "antica";
}

const viva = (r: NodoReplica): boolean =>
  r.stato !== "morta" && r.stato !== "lapide" && r.stato !== "dissociata";

function piuTarda(a: string | undefined, b: string | undefined): string | undefined {
  if (!a) return b;
  if (!b) return a;
  return Date.parse(b) > Date.parse(a) ? b : a;
}

function statoCopia(c: CopiaMappa): StatoReplica {
  if (c.lapide) return "lapide";
  if (c.morta) return "morta";
  if (c.dissociata) return "dissociata";
  if (c.daAllineare) return "attesa";
  if (c.ultimoAllineamento) return "ok";
  return "mai";
}

/** The path segments of a description, without empty ones. */
function segmenti(descrizione: string): string[] {
  const d = descrizione.includes("·")
    ? descrizione.slice(descrizione.lastIndexOf("·") + 1)
    : descrizione;
  return d
    .split(/[/\\]/)
    .map((s) => s.trim())
    .filter((s) => s !== "");
}

/** Tells apart replicas sharing a short name: by account, else by parent folder. */
function distingui(repliche: NodoReplica[]): void {
  const perNome = new Map<string, NodoReplica[]>();
  for (const r of repliche) perNome.set(r.nome, [...(perNome.get(r.nome) ?? []), r]);
  for (const gruppo of perNome.values()) {
    if (gruppo.length < 2) continue;
    const account = gruppo.map((r) => /\(([^)]*)\)/.exec(r.descrizione)?.[1]);
    const prima = account.map((a) => (a === undefined ? undefined : a.split("@")[0]));
    gruppo.forEach((r, i) => {
      const a = account[i];
      let extra: string | undefined;
      if (a !== undefined) {
        const p = prima[i]!;
        const ripetuta = a.includes("@") && prima.filter((x) => x === p).length > 1;
        extra = ripetuta ? a.slice(a.indexOf("@") + 1) : p;
      } else {
        const s = segmenti(r.descrizione);
        if (s.length >= 2) extra = s[s.length - 2];
      }
      if (extra) r.nome = `${r.nome} · ${extra}`;
    });
  }
}

/** What a map takes room for: its replicas by place group, its devices, its counts. */
export interface SagomaMappa {
  /** How many replicas each group of `ORDINE_GRUPPI` holds. */
  perGruppo: number[];
  dispositivi: number;
  riassunto: Pick<RiassuntoMappa, "dispositivi" | "repliche" | "luoghi" | "ponti">;
}

/** The room and counts of a built map. */
export function sagomaDi(m: ModelloMappa): SagomaMappa {
  return {
    perGruppo: ORDINE_GRUPPI.map((g) => m.repliche.filter((r) => r.gruppo === g).length),
    dispositivi: m.dispositivi.length,
    riassunto: {
      dispositivi: m.riassunto.dispositivi,
      repliche: m.riassunto.repliche,
      luoghi: m.riassunto.luoghi,
      ponti: m.riassunto.ponti,
    },
  };
}

/**
 * The room and counts of the map of a Bunch without sisters (a closed one),
 * told from its records alone: one device, this one; one replica per record;
 * and, with a single device, no bridges. A panel of many Bunches frames
 * every map at once but builds a map only when it comes into view; null
 * when there are sisters, whose map must be built to be measured.
 */
export function sagomaSenzaSorelle(d: DatiMappa): SagomaMappa | null {
  if (d.sorelle.length > 0) return null;
  const perGruppo = ORDINE_GRUPPI.map(() => 0);
  const luoghi = new Set<GruppoReplica>();
  let vive = 0;
  for (const c of d.copie) {
    const gruppo = gruppoReplica(c.tipo, c.rif, Boolean(c.occasionale));
    perGruppo[ORDINE_GRUPPI.indexOf(gruppo)]!++;
    const stato = statoCopia(c);
    if (stato === "morta" || stato === "lapide" || stato === "dissociata") continue;
    vive++;
    luoghi.add(gruppo);
  }
  return {
    perGruppo,
    dispositivi: 1,
    riassunto: { dispositivi: 1, repliche: vive, luoghi: luoghi.size, ponti: 0 },
  };
}

/** Builds the map of one Bunch. */
export function modelloMappa(d: DatiMappa): ModelloMappa {
  const ora = d.ora ?? Date.now();
  const dispositivi = new Map<string, NodoDispositivo>();
  dispositivi.set(d.dispositivo, {
    id: d.dispositivo,
    nome: d.nomeDispositivo || d.dispositivo,
    qui: true,
    genere: d.generePiattaforma,
    giorni: 0,
  });
  const repliche = new Map<string, NodoReplica>();
  const archi = new Map<string, Arco>();
  const arco = (dispositivo: string, replica: string, quando: string | undefined) => {
    const k = `${dispositivo}\n${replica}`;
    const prima = archi.get(k);
    const q = piuTarda(prima?.quando, quando);
    archi.set(k, { dispositivo, replica, ...(q ? { quando: q } : {}), freschezza: "mai" });
  };

  for (const s of d.sorelle) {
    repliche.set(s.id, {
      chiave: s.id,
      nome: nomeBreve(s.descrizione),
      descrizione: s.descrizione,
      gruppo: gruppoReplica(s.tipo, undefined, s.occasionale),
      tipo: s.tipo,
      stato: s.morta ? "morta" : "altrove",
      qui: false,
      inUso: false,
      preferita: false,
      ponte: false,
      occasionale: s.occasionale,
      dispositivi: 0,
      ...(s.ultimaVista ? { ultimaVista: s.ultimaVista } : {}),
    });
    if (s.morta) continue;
    for (const v of s.viste) {
      if (!dispositivi.has(v.dispositivo)) {
        dispositivi.set(v.dispositivo, {
          id: v.dispositivo,
          nome: v.nomeDispositivo || v.dispositivo,
          qui: false,
          genere: genereDaNome(v.nomeDispositivo),
          giorni: null,
        });
      }
      arco(v.dispositivo, s.id, v.quando);
    }
  }

  const registrate = new Set<string>();
  for (const c of d.copie) {
    let chiave = c.idGlobale ?? `qui:${c.id}`;
    if (registrate.has(chiave)) chiave = `qui:${c.id}`;
    registrate.add(chiave);
    const sorella = repliche.get(chiave);
    const stato = statoCopia(c);
    const occasionale = Boolean(c.occasionale) || Boolean(sorella?.occasionale);
    const ultima = piuTarda(sorella?.ultimaVista, c.ultimoAllineamento);
    repliche.set(chiave, {
      chiave,
      nome: nomeBreve(c.descrizione),
      descrizione: c.descrizione,
      gruppo: gruppoReplica(c.tipo, c.rif, occasionale),
      tipo: c.tipo,
      stato,
      qui: stato !== "dissociata" && stato !== "lapide",
      inUso: d.copiaInUso === c.id,
      preferita: d.copiaPreferita === c.id,
      ponte: false,
      occasionale,
      dispositivi: 0,
      idRegistro: c.id,
      ...(ultima ? { ultimaVista: ultima } : {}),
    });
    // A dead sister's sightings were never drawn; a dead record draws none either.
    if (stato !== "dissociata" && stato !== "lapide" && stato !== "morta") {
      arco(d.dispositivo, chiave, c.ultimoAllineamento);
    }
  }

  const elencoArchi = [...archi.values()]
    .filter((a) => repliche.has(a.replica))
    .map((a) => ({ ...a, freschezza: freschezza(a.quando, ora) }));

  for (const a of elencoArchi) {
    const disp = dispositivi.get(a.dispositivo)!;
    disp.ultimaVista = piuTarda(disp.ultimaVista, a.quando);
  }
  for (const disp of dispositivi.values()) {
    if (disp.ultimaVista === undefined) delete disp.ultimaVista;
    disp.giorni = disp.qui ? 0 : giorniDa(disp.ultimaVista, ora);
  }
  for (const r of repliche.values()) {
    r.dispositivi = new Set(
      elencoArchi.filter((a) => a.replica === r.chiave).map((a) => a.dispositivo),
    ).size;
    r.ponte = viva(r) && r.dispositivi >= 2;
  }

  cercaPercorsi(d.dispositivo, repliche, elencoArchi);

  const lista = [...repliche.values()];
  distingui(lista);
  const rango = (r: NodoReplica) => (r.inUso ? 0 : r.qui ? 1 : r.stato === "altrove" ? 2 : 3);
  lista.sort(
    (a, b) =>
      ORDINE_GRUPPI.indexOf(a.gruppo) - ORDINE_GRUPPI.indexOf(b.gruppo) ||
      rango(a) - rango(b) ||
      a.nome.localeCompare(b.nome) ||
      a.chiave.localeCompare(b.chiave),
  );
  const disp = [...dispositivi.values()].sort(
    (a, b) =>
      Number(b.qui) - Number(a.qui) ||
      (Date.parse(b.ultimaVista ?? "") || 0) - (Date.parse(a.ultimaVista ?? "") || 0) ||
      a.nome.localeCompare(b.nome),
  );

  const vive = lista.filter(viva);
  return {
    dispositivi: disp,
    repliche: lista,
    archi: elencoArchi,
    completa: d.aperta,
    riassunto: {
      dispositivi: disp.length,
      repliche: vive.length,
      ponti: vive.filter((r) => r.ponte).length,
      luoghi: new Set(vive.map((r) => r.gruppo)).size,
      daAllineare: vive.filter((r) => r.stato === "attesa").length,
      isolate: vive.filter((r) => r.isolata).length,
    },
  };
}

/** Breadth-first from this device over live replicas' arcs, both ways. */
function cercaPercorsi(qui: string, repliche: Map<string, NodoReplica>, archi: Arco[]): void {
  const vicini = new Map<string, string[]>();
  const aggiungi = (a: string, b: string) => vicini.set(a, [...(vicini.get(a) ?? []), b]);
  for (const a of archi) {
    const r = repliche.get(a.replica);
    if (!r || !viva(r)) continue;
    aggiungi("D:" + a.dispositivo, "R:" + a.replica);
    aggiungi("R:" + a.replica, "D:" + a.dispositivo);
  }
  const partenza = "D:" + qui;
  const da = new Map<string, string | null>([[partenza, null]]);
  const coda = [partenza];
  while (coda.length > 0) {
    const n = coda.shift()!;
    for (const v of [...new Set(vicini.get(n) ?? [])].sort()) {
      if (da.has(v)) continue;
      da.set(v, n);
      coda.push(v);
    }
  }
  for (const r of repliche.values()) {
    if (r.stato !== "altrove") continue;
    const nodo = "R:" + r.chiave;
    if (!da.has(nodo)) {
      r.isolata = true;
      continue;
    }
    const cammino: string[] = [];
    for (let n: string | null = nodo; n !== null; n = da.get(n) ?? null) cammino.unshift(n);
    const via: PassoVia[] = [];
    // cammino: D:qui, R:p1, D:d1, R:p2, D:d2, …, R:this
    for (let i = 1; i + 1 < cammino.length; i += 2) {
      via.push({ ponte: cammino[i]!.slice(2), dispositivo: cammino[i + 1]!.slice(2) });
    }
    const percorso: string[] = [];
    for (let i = 0; i + 1 < cammino.length; i++) {
      const [a, b] = [cammino[i]!, cammino[i + 1]!];
      const [dsp, rep] = a.startsWith("D:") ? [a, b] : [b, a];
      percorso.push(`${dsp.slice(2)}→${rep.slice(2)}`);
    }
    r.via = via;
    r.percorso = percorso;
  }
}
