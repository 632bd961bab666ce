// The sister map: the Bunch's own record of which replicas each device has
// seen, when and where. From it every device learns the replicas the others
// use, and derives the family warnings (a single bridge between devices, an
// island, a device not seen for long, all replicas on one disk, replicas to
// link here) and the duplicates among its own replica records.
//
// Everything here is a pure function of what was read: devices that hold the
// same blocks reach the same sisters and warnings.

import { discoDiPercorso } from "../luoghi";
import type { Copia } from "./dati-registro";

/** Name of the map record that holds the sisters. */
export const MAPPA_SORELLE = "sorelle";
export const PREFISSO_SCHEDA = "c:";
export const PREFISSO_VISTA = "v:";

const GIORNO_MS = 86_400_000;
const GIORNI_ASSENZA = 14;

/** One sighting of a replica by one device, newest first in a sister. */
export interface Vista {
  dispositivo: string;
  nomeDispositivo: string;
  quando: string;
  tipo: string;
  rif?: string;
  descrizione: string;
  formato?: string;
}

export interface Sorella {
  /** The replica identity. */
  id: string;
  tipo: string;
  descrizione: string;
  occasionale: boolean;
  /** When it was declared dead; absent for a live replica. */
  morta?: string;
  viste: Vista[];
  ultimaVista?: string;
}

export type AvvisoFamiglia =
  | { genere: "ponte-unico"; ponte: string }
  | { genere: "isola" }
  | { genere: "dispositivo-assente"; nome: string; giorni: number }
  | { genere: "stesso-disco"; disco: string }
  | { genere: "da-collegare"; quante: number };

export interface RiassuntoFamiglia {
  dispositivi: number;
  ponti: number;
  pontiQui: number;
}

export interface GruppoDuplicati {
  idGlobale: string;
  repliche: Copia[];
  genere: "stessa-via" | "copiata";
}

/** The entries of a map record, as a map or as a plain object. */
export type VociMappa = ReadonlyMap<string, unknown> | Readonly<Record<string, unknown>>;

function voci(m: VociMappa): [string, unknown][] {
  return m instanceof Map ? [...m.entries()] : Object.entries(m);
}

function oggetto(v: unknown): Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v)
    ? (v as Record<string, unknown>)
    : {};
}

const testo = (v: unknown): string | undefined => (typeof v === "string" ? v : undefined);

/** The sisters of a Bunch from the entries of its map "sorelle", sorted. */
export function sorelleDaMappa(mappa: VociMappa): Sorella[] {
  const perId = new Map<string, Sorella>();
  const sorella = (id: string): Sorella => {
    let s = perId.get(id);
    if (s === undefined) {
      s = { id, tipo: "disco", descrizione: id, occasionale: false, viste: [] };
      perId.set(id, s);
    }
    return s;
  };
  const tutte = voci(mappa);
  for (const [chiave, grezzo] of tutte) {
    if (!chiave.startsWith(PREFISSO_SCHEDA)) continue;
    const v = oggetto(grezzo);
    const s = sorella(chiave.slice(PREFISSO_SCHEDA.length));
    if (typeof v.tipo === "string") s.tipo = v.tipo;
    if (v.descrizione !== undefined) s.descrizione = String(v.descrizione);
    if (v.occasionale !== undefined) s.occasionale = Boolean(v.occasionale);
    if (typeof v.morta === "string" && v.morta !== "") s.morta = v.morta;
    else delete s.morta;
  }
  for (const [chiave, grezzo] of tutte) {
    if (!chiave.startsWith(PREFISSO_VISTA)) continue;
    const resto = chiave.slice(PREFISSO_VISTA.length);
    const at = resto.indexOf("@");
    if (at < 0) continue;
    const id = resto.slice(0, at);
    const dispositivo = resto.slice(at + 1);
    if (id === "" || dispositivo === "") continue;
    const v = oggetto(grezzo);
    const s = sorella(id);
    const vista: Vista = {
      dispositivo,
      nomeDispositivo: testo(v.nomeDispositivo) ?? dispositivo,
      quando: testo(v.quando) ?? String(v.t ?? ""),
      tipo: testo(v.tipo) ?? s.tipo,
      descrizione: testo(v.descrizione) ?? "",
    };
    const rif = testo(v.rif);
    if (rif !== undefined) vista.rif = rif;
    const formato = testo(v.formato);
    if (formato !== undefined) vista.formato = formato;
    s.viste.push(vista);
  }
  const sorelle = [...perId.values()];
  for (const s of sorelle) {
    s.viste.sort((a, b) => (a.quando < b.quando ? 1 : a.quando > b.quando ? -1 : 0));
    const prima = s.viste[0];
    if (prima !== undefined) {
      s.ultimaVista = prima.quando;
      if (s.descrizione === s.id && prima.descrizione !== "") s.descrizione = prima.descrizione;
    }
  }
  return sorelle.sort((a, b) => {
    const morteA = a.morta !== undefined ? 1 : 0;
    const morteB = b.morta !== undefined ? 1 : 0;
    if (morteA !== morteB) return morteA - morteB;
    if (a.ultimaVista === b.ultimaVista) return 0;
    if (a.ultimaVista === undefined) return 1;
    if (b.ultimaVista === undefined) return -1;
    return a.ultimaVista < b.ultimaVista ? 1 : -1;
  });
}

/** Whole days since a time, never below 0; null for no time or one that does not parse. */
export function giorniDa(
  quando: string | null | undefined,
  ora: number = Date.now(),
): number | null {
  if (quando === null || quando === undefined || quando === "") return null;
  const t = Date.parse(quando);
  if (Number.isNaN(t)) return null;
  return Math.max(0, Math.floor((ora - t) / GIORNO_MS));
}

interface Famiglia {
  vive: Sorella[];
  dispositivi: Set<string>;
  ponti: Sorella[];
  tenute: Set<string>;
}

function famiglia(sorelle: Sorella[], qui: Copia[], dispositivo: string): Famiglia {
  const vive = sorelle.filter((s) => s.morta === undefined);
  const dispositivi = new Set<string>();
  for (const s of vive) for (const v of s.viste) dispositivi.add(v.dispositivo);
  dispositivi.add(dispositivo);
  const ponti = vive.filter((s) => new Set(s.viste.map((v) => v.dispositivo)).size >= 2);
  const tenute = new Set<string>();
  for (const c of qui) if (!c.dissociata && c.idGlobale !== undefined) tenute.add(c.idGlobale);
  return { vive, dispositivi, ponti, tenute };
}

export interface DatiFamiglia {
  sorelle: Sorella[];
  /** This device's replica records of the Bunch. */
  qui: Copia[];
  /** This device's id. */
  dispositivo: string;
  /** Identities declared not on this device. */
  nonQui?: string[];
  /** The present, in milliseconds. */
  ora?: number;
  /**
   * Replica id -> its disk as read with its mount (`discoDellaCopia`); a
   * replica not in it is judged by its path alone.
   */
  volumi?: ReadonlyMap<string, string | null>;
}

/** The family warnings of a Bunch, in a fixed order. */
export function avvisiFamiglia(d: DatiFamiglia): AvvisoFamiglia[] {
  const ora = d.ora ?? Date.now();
  const { vive, dispositivi, ponti, tenute } = famiglia(d.sorelle, d.qui, d.dispositivo);
  const avvisi: AvvisoFamiglia[] = [];
  if (dispositivi.size >= 2) {
    const pontiQui = ponti.filter((p) => tenute.has(p.id));
    if (pontiQui.length > 0) {
      if (ponti.length === 1)
        avvisi.push({ genere: "ponte-unico", ponte: pontiQui[0]!.descrizione });
    } else {
      avvisi.push({ genere: "isola" });
    }
  }
  // The newest sighting of a live sister by each other device.
  const ultime = new Map<string, { t: number; nome: string }>();
  for (const s of vive) {
    for (const v of s.viste) {
      if (v.dispositivo === d.dispositivo) continue;
      const t = Date.parse(v.quando);
      if (Number.isNaN(t)) continue;
      const prima = ultime.get(v.dispositivo);
      if (prima === undefined || t > prima.t)
        ultime.set(v.dispositivo, { t, nome: v.nomeDispositivo });
    }
  }
  for (const { t, nome } of ultime.values()) {
    const giorni = Math.floor((ora - t) / GIORNO_MS);
    if (giorni >= GIORNI_ASSENZA) avvisi.push({ genere: "dispositivo-assente", nome, giorni });
  }
  const mie = d.qui.filter((c) => !c.dissociata);
  if (mie.length >= 2) {
    const volumi = mie.map((c) => {
      const letto = d.volumi?.get(c.id);
      if (letto !== undefined) return letto;
      return c.tipo === "disco" && typeof c.rif === "string" ? discoDiPercorso(c.rif) : null;
    });
    const primo = volumi[0];
    if (primo !== null && primo !== undefined && volumi.every((v) => v === primo)) {
      avvisi.push({ genere: "stesso-disco", disco: primo });
    }
  }
  const nonQui = new Set(d.nonQui ?? []);
  const quante = vive.filter((s) => !tenute.has(s.id) && !nonQui.has(s.id)).length;
  if (quante > 0) avvisi.push({ genere: "da-collegare", quante });
  return avvisi;
}

export function riassuntoDiFamiglia(d: DatiFamiglia): RiassuntoFamiglia {
  const { dispositivi, ponti, tenute } = famiglia(d.sorelle, d.qui, d.dispositivo);
  return {
    dispositivi: dispositivi.size,
    ponti: ponti.length,
    pontiQui: ponti.filter((p) => tenute.has(p.id)).length,
  };
}

/** A disk path inside a Google Drive for desktop folder. */
export function inSpecchioDrive(c: Copia): boolean {
  return (
    c.tipo === "disco" && typeof c.rif === "string" && /(^|[\\/])GoogleDrive-[^\\/]/.test(c.rif)
  );
}

/** The file name of a replica, as compared between a Drive file and its desktop mirror. */
export function nomeFileReplica(c: Copia): string {
  const fonte = typeof c.rif === "string" && c.tipo !== "drive" ? c.rif : c.descrizione;
  let nome = String(fonte ?? "");
  nome = nome.slice(Math.max(nome.lastIndexOf("/"), nome.lastIndexOf("\\")) + 1);
  // The last "· " only: a label ends at it, and the same cut applied to the
  // file's own path keeps a name holding a middle dot equal on both routes.
  const punto = nome.lastIndexOf("· ");
  if (punto >= 0) nome = nome.slice(punto + 2);
  return nome.trim().toLowerCase();
}

/** Replica records of one Bunch that share an identity. */
export function copieDuplicate(copie: Copia[]): GruppoDuplicati[] {
  const gruppi = new Map<string, Copia[]>();
  for (const c of copie) {
    if (c.dissociata || c.idGlobale === undefined) continue;
    const g = gruppi.get(c.idGlobale) ?? [];
    g.push(c);
    gruppi.set(c.idGlobale, g);
  }
  const risultato: GruppoDuplicati[] = [];
  for (const [idGlobale, repliche] of gruppi) {
    if (repliche.length < 2) continue;
    const [a, b] = repliche;
    const stessaVia =
      repliche.length === 2 &&
      a !== undefined &&
      b !== undefined &&
      ((a.tipo === "drive" && inSpecchioDrive(b)) || (b.tipo === "drive" && inSpecchioDrive(a))) &&
      nomeFileReplica(a) === nomeFileReplica(b);
    risultato.push({ idGlobale, repliche, genere: stessaVia ? "stessa-via" : "copiata" });
  }
  return risultato;
}
