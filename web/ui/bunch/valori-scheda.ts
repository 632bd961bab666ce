// What a Bunch card and its replica rows show, as pure functions of the
// registry entry and the manager's cached state: the card draws from these,
// and the tables test them without a page.

import type { CopiaVista, VoceVista } from "../guscio";
import { giorniDa } from "./modello-mappa";

/** What the card knows of the world beside its registry entry. */
export interface ContestoScheda {
  /** The open Bunch's id, or null. */
  aperta: string | null;
  /** Replicas waiting for changes (the registry's `inAttesa` of this Bunch). */
  attesa: number;
  /** The replica record in use of the open Bunch. */
  copiaAttuale: string | null;
  ora: number;
}

export interface ValoriScheda {
  aperto: boolean;
  attive: CopiaVista[];
  attesa: number;
  cancellatoAltrove: boolean;
  /**
   * A replica record here carries a tombstone: the Bunch was deleted
   * elsewhere, so nothing on the card offers to make more replicas of it.
   */
  lapideQui: boolean;
}

export const attiva = (c: CopiaVista): boolean => !c.dissociata && !c.lapide;

export function valoriScheda(v: VoceVista, ctx: ContestoScheda): ValoriScheda {
  return {
    aperto: ctx.aperta === v.id,
    attive: v.copie.filter(attiva),
    attesa: ctx.attesa,
    cancellatoAltrove: v.copie.length > 0 && v.copie.every((c) => Boolean(c.lapide)),
    lapideQui: v.copie.some((c) => Boolean(c.lapide)),
  };
}

export interface Chip {
  testo: string;
  /** A second text for the plural; `n` picks. */
  plurale?: string;
  n?: number;
  /** Values for the text's other placeholders. */
  valori?: unknown[];
  icona?: string;
  stile?: "errore" | "attesa" | "ok" | "aperta";
  titolo?: string;
}

/** The card's state chip: the first that applies. */
export function chipScheda(x: ValoriScheda): Chip {
  if (x.cancellatoAltrove) {
    return { testo: "Cancellato altrove", icona: "delete_forever", stile: "errore" };
  }
  if (x.aperto) return { testo: "Aperto", icona: "lock_open", stile: "aperta" };
  if (x.attesa > 0) {
    return {
      testo: "{0} da allineare",
      plurale: "{0} da allineare",
      n: x.attesa,
      icona: "sync_problem",
      stile: "attesa",
    };
  }
  return { testo: "Allineata", icona: "cloud_done", stile: "ok" };
}

/** What this page can do for a card: each item needs its members. */
export interface Capacita {
  rinomina: boolean;
  sincronizza: boolean;
  creaReplica: boolean;
  deposita: boolean;
  esporta: boolean;
  sistema: boolean;
  depositi: boolean;
  attivaUtenti: boolean;
  /** The users are active in the open Bunch. */
  utentiAttivi: boolean;
  verifica: boolean;
  controlli: boolean;
  cancella: boolean;
}

export type VoceScheda =
  | "rinomina"
  | "sincronizza"
  | "crea-replica"
  | "deposita"
  | "esporta"
  | "sistema"
  | "depositi"
  | "attiva-utenti"
  | "verifica"
  | "controllo-login"
  | "chiave-recupero"
  | "cambia-password"
  | "cancella";

/** The card menu's items, in order, with their conditions. */
export function vociScheda(x: ValoriScheda, c: Capacita): VoceScheda[] {
  const voci: (VoceScheda | false)[] = [
    c.rinomina && "rinomina",
    c.sincronizza && "sincronizza",
    c.creaReplica && !x.lapideQui && "crea-replica",
    c.deposita && "deposita",
    c.esporta && "esporta",
    x.aperto && c.sistema && "sistema",
    x.aperto && c.depositi && "depositi",
    x.aperto && c.attivaUtenti && !c.utentiAttivi && "attiva-utenti",
    c.verifica && "verifica",
    x.aperto && c.controlli && "controllo-login",
    x.aperto && c.controlli && "chiave-recupero",
    x.aperto && c.controlli && "cambia-password",
    c.cancella && "cancella",
  ];
  return voci.filter((v): v is VoceScheda => v !== false);
}

/** The card's buttons under their conditions. */
export function comandiScheda(
  x: ValoriScheda,
  v: VoceVista,
): { apri: boolean; mappa: boolean; vaiBlocca: boolean; nuovaReplica: boolean; unica: boolean } {
  return {
    apri: !x.aperto && !x.cancellatoAltrove,
    mappa: v.copie.length > 0,
    vaiBlocca: x.aperto,
    nuovaReplica: !x.lapideQui && x.attive.length > 1,
    unica: !x.lapideQui && x.attive.length === 1,
  };
}

/** Where a path's volume cannot be told (the engine's rule), for the single-replica text. */
export type DiscoDi = (percorso: string) => string | null;

/** The warning for a Bunch with a single active replica; `drive`: Drive is offered here. */
export function testoReplicaUnica(c: CopiaVista, discoDi: DiscoDi, drive: boolean): string {
  if (c.tipo === "drive") {
    return "C'è una sola replica, su Google Drive: se perdi l'accesso all'account o il file viene cancellato, si perdono i login. Crea una seconda replica fuori da Drive (un file su questo dispositivo o su una chiavetta).";
  }
  if (c.tipo === "browser") {
    return drive
      ? "C'è una sola replica, nell'archivio di questo browser: se cancelli i dati del sito, si perdono i login. Crea una replica su Google Drive o in un file."
      : "C'è una sola replica, nell'archivio di questo browser: se cancelli i dati del sito, si perdono i login. Crea una replica in un file.";
  }
  if (c.tipo === "disco" && typeof c.rif === "string" && discoDi(c.rif) === null) {
    return "C'è una sola replica, in una cartella sincronizzata: se il servizio la perde o la cancella, si perdono i login. Crea una seconda replica su un altro disco o su una chiavetta.";
  }
  return drive
    ? "C'è una sola replica: se quel disco o quella cartella si perde, si perdono i login. Crea una replica in un altro posto (per esempio su Google Drive)."
    : "C'è una sola replica: se quel disco o quella cartella si perde, si perdono i login. Crea una replica in un altro posto (per esempio su un altro disco o su una chiavetta).";
}

/** What a replica row knows beside its record. */
export interface ValoriRiga {
  inUso: boolean;
  unica: boolean;
  preferita: boolean;
  giorni: number | null;
  /**
   * The live active replicas that deleting this one would leave beside the
   * one in use. With the Bunch closed the opening puts one of them in use.
   */
  restanoOltreInUso: number;
  /**
   * Another record, the one in use, holds this record's identity: a file
   * copied by hand. Declaring the identity dead or deleting the copy would
   * strike the replica in use, which the manager refuses.
   */
  identitaInUso: boolean;
}

export function valoriRiga(v: VoceVista, c: CopiaVista, ctx: ContestoScheda): ValoriRiga {
  const attive = v.copie.filter(attiva);
  const uso = ctx.aperta === v.id ? ctx.copiaAttuale : null;
  const altre = attive.filter((x) => x.id !== c.id && !x.morta);
  const restano = altre.filter((x) => x.id !== uso).length;
  return {
    inUso: uso !== null && uso === c.id,
    unica: attive.length === 1 && attive[0] === c,
    preferita: v.copiaPreferita === c.id && attive.length > 1,
    giorni: giorniDa(c.ultimoAllineamento, ctx.ora),
    restanoOltreInUso: uso === null ? Math.max(0, restano - 1) : restano,
    identitaInUso:
      uso !== null &&
      uso !== c.id &&
      c.idGlobale !== undefined &&
      v.copie.some((x) => x.id === uso && x.idGlobale === c.idGlobale),
  };
}

/**
 * What keeps a `browser` replica: Safari (and every browser of an iPhone or
 * iPad) deletes the data of a site not opened for some days; elsewhere the
 * storage is persistent or not; null while the browser has not said.
 */
export type Persistenza = "safari" | "persistente" | "non-persistente" | null;

/** The persistence chip of a `browser` replica, or null while nothing is known. */
export function chipPersistenza(p: Persistenza): Chip | null {
  switch (p) {
    case "safari":
      return {
        testo: "Safari può cancellarla",
        icona: "warning",
        stile: "errore",
        titolo:
          "Safari e i browser su iPhone e iPad cancellano i dati di un sito non aperto per circa 7 giorni.",
      };
    case "persistente":
      return {
        testo: "Persistente",
        icona: "encrypted",
        stile: "ok",
        titolo:
          "Il browser non la cancella per fare spazio; si perde solo se cancelli i dati del sito.",
      };
    case "non-persistente":
      return {
        testo: "Non persistente",
        icona: "warning",
        stile: "attesa",
        titolo: "Il browser potrebbe cancellarla se il disco si riempie.",
      };
    default:
      return null;
  }
}

/** The row's chips, in order. The relative date of the sync goes in `valori`. */
export function chipRiga(c: CopiaVista, r: ValoriRiga, persistenza: Persistenza = null): Chip[] {
  const chip: Chip[] = [];
  const nonVista = Boolean(c.daAllineare) && !c.dissociata && (r.giorni ?? 0) >= 1;
  if (c.lapide) {
    chip.push({
      testo: "Lapide: Bunch cancellato altrove",
      icona: "delete_forever",
      stile: "errore",
    });
  } else if (c.morta) {
    chip.push({ testo: "Dichiarata morta", icona: "heart_broken", stile: "errore" });
  } else if (c.dissociata) {
    chip.push({ testo: "Dissociata", icona: "link_off" });
  } else if (nonVista) {
    chip.push({
      testo: "non vista da {0} giorno",
      plurale: "non vista da {0} giorni",
      n: r.giorni!,
      icona: "sync_problem",
      stile: "attesa",
    });
  } else if (c.daAllineare) {
    chip.push({
      testo: "Da allineare",
      icona: "sync_problem",
      stile: "attesa",
      ...(c.ultimoEsito ? { titolo: c.ultimoEsito } : {}),
    });
  } else if (c.ultimoAllineamento) {
    chip.push({
      testo: "Allineata {0}",
      valori: [c.ultimoAllineamento],
      icona: "check",
      stile: "ok",
    });
  } else if (r.unica) {
    chip.push({ testo: "Unica replica" });
  } else {
    chip.push({ testo: "Mai allineata" });
  }
  if (r.preferita) chip.push({ testo: "Preferita", icona: "star_piena" });
  if (c.occasionale) {
    chip.push({
      testo: "Rimovibile",
      icona: "usb",
      titolo: "Non trattiene l'uscita: si allinea quando torna collegata.",
    });
  }
  if (nonVista && c.ultimoAllineamento) {
    chip.push({ testo: "ultima volta {0}", valori: [c.ultimoAllineamento] });
  }
  const conservata = c.tipo === "browser" ? chipPersistenza(persistenza) : null;
  if (conservata !== null) chip.push(conservata);
  if (r.inUso) chip.push({ testo: "In uso", stile: "aperta" });
  return chip;
}

/** The last outcome worth showing under a row, or null. */
export function esitoRiga(c: CopiaVista): string | null {
  if (c.dissociata || c.lapide) return null;
  const e = c.ultimoEsito?.trim() ?? "";
  return e === "" || e === "allineata" ? null : e;
}

export type VoceRiga =
  | "viva"
  | "rimovibile"
  | "morta"
  | "converti"
  | "preferisci"
  | "riassocia"
  | "dissocia"
  | "togli"
  | "cancella";

/** What this page can do on a replica row: each item needs its members. */
export interface CapacitaRiga {
  /** The registry's own changes (prefer, dissociate, removable). */
  registro: boolean;
  /** The manager dissociates, and judges the replica in use itself. */
  dissocia: boolean;
  morta: boolean;
  /**
   * Whether this user's word on a dead replica counts: in a shared Bunch
   * only the founder and administrators decide for everyone.
   */
  decideMorte: boolean;
  converti: boolean;
  togli: boolean;
  cancella: boolean;
}

/** The row menu's items, in order, with their conditions. */
export function vociRiga(c: CopiaVista, r: ValoriRiga, k: CapacitaRiga): VoceRiga[] {
  const morta = Boolean(c.morta);
  const decide = k.morta && k.decideMorte;
  const voci: (VoceRiga | false)[] = [
    morta && decide && "viva",
    !morta && k.registro && "rimovibile",
    !morta &&
      decide &&
      c.idGlobale !== undefined &&
      !r.inUso &&
      !r.identitaInUso &&
      !r.unica &&
      "morta",
    c.formato !== "file" && !c.dissociata && !morta && k.converti && "converti",
    !c.dissociata && !r.preferita && k.registro && "preferisci",
    Boolean(c.dissociata) && k.registro && "riassocia",
    // The registry alone would leave the open Bunch writing to the replica
    // in use; the manager says itself when that cannot be.
    !c.dissociata && !r.unica && (k.dissocia || (k.registro && !r.inUso)) && "dissocia",
    k.togli && "togli",
    // Only where the manager would let it through: a deletion is never
    // confirmed slowly to be refused at the end.
    c.formato === "file" &&
      !r.inUso &&
      !r.identitaInUso &&
      !c.lapide &&
      r.restanoOltreInUso > 0 &&
      k.cancella &&
      "cancella",
  ];
  return voci.filter((v): v is VoceRiga => v !== false);
}
