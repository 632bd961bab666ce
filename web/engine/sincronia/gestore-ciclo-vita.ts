// The replica lifecycle and deletion steps that the opening and the
// synchronisation call: taking tombstoned replicas out of a run, giving each
// replica its identity, and the seams that the replica lifecycle, the users
// and the deletion flow fill in (conflict copies, sightings in the sister
// map, linking known sisters, the users' follow-up, deposits, deletions).
// The replica lifecycle's seams are filled here; those of the users and of
// the deletion flow do nothing and answer an empty result until they come.

import type { RecordLapide } from "../base";
import type { Cassaforte } from "../cassaforte";
import { improntaHex } from "../cripto";
import { improntaDiBlocco, type Blocco, type TestataBunch } from "../formato";
import { FileReplica, type Luogo, type TipoCopia } from "../luoghi";
import {
  MAPPA_SORELLE,
  PREFISSO_SCHEDA,
  PREFISSO_VISTA,
  identitaReplica,
  sorelleDaMappa,
  type Copia,
  type InfoCopia,
  type Sorella,
  type Vista,
} from "../registro";
import { StatoGestore } from "./gestore-stato";
import type { CassaforteGestita, ConflittoRipreso } from "./gestore-tipi";
import type { CopiaPronta, RisultatoAllineamento } from "./sincronia";

/** How old this device's sighting of a replica may be before it is written again. */
export const RINNOVO_VISTA_MS = 21_600_000;

/** The folders whose blocks a conflict copy can give back. */
const CARTELLE_RECUPERABILI = ["seg", "dep", "in", "acc"] as const;

async function elencoRecuperabili(luogo: Luogo): Promise<Set<string>> {
  const nomi = new Set<string>();
  for (const cartella of CARTELLE_RECUPERABILI) {
    for (const nome of await luogo.elenca(cartella)) nomi.add(cartella + "/" + nome);
  }
  return nomi;
}

/** A block named by its content whose bytes are that content. */
export function bloccoIntegro(nome: string, dati: Uint8Array): boolean {
  const impronta = improntaDiBlocco(nome);
  return impronta !== undefined && improntaHex(dati) === impronta;
}

async function scriviRecuperati(luogo: Luogo, blocchi: readonly Blocco[]): Promise<number> {
  if (blocchi.length === 0) return 0;
  if (luogo instanceof FileReplica) return luogo.scriviMolti(blocchi);
  let scritti = 0;
  for (const b of blocchi) if (await luogo.scriviSeNonEsiste(b.nome, b.dati)) scritti++;
  return scritti;
}

/** Whether a sighting entry is missing, unreadable, or more than 6 hours from now. */
export function vistaDaRinnovare(voce: unknown, ora: number): boolean {
  if (typeof voce !== "object" || voce === null) return true;
  const v = voce as { quando?: unknown; t?: unknown };
  const quando = Date.parse(String(v.quando ?? v.t ?? ""));
  return Number.isNaN(quando) || Math.abs(ora - quando) > RINNOVO_VISTA_MS;
}

/** An absolute disk path, POSIX, drive-letter or network. */
function percorsoAssoluto(rif: string): boolean {
  return rif.startsWith("/") || /^[A-Za-z]:[\\/]/.test(rif) || rif.startsWith("\\\\");
}

/**
 * The places where a sister was seen that this device may try: disk or
 * Drive sightings with a reference, one per kind and reference, newest
 * first; a disk one only at an absolute path, a file only with a ".morvel"
 * name, so a sighting cannot lead morvel into reading arbitrary places.
 */
export function vieDaProvare(s: Sorella): (Vista & { rif: string })[] {
  const viste = s.viste
    .filter((v): v is Vista & { rif: string } => typeof v.rif === "string" && v.rif !== "")
    .filter((v) => v.tipo === "disco" || v.tipo === "drive")
    .filter((v) => v.tipo !== "disco" || percorsoAssoluto(v.rif))
    .filter((v) => v.formato !== "file" || /\.morvel$/i.test(v.rif))
    .sort((a, b) => (a.quando < b.quando ? 1 : a.quando > b.quando ? -1 : 0));
  const una: (Vista & { rif: string })[] = [];
  for (const v of viste) {
    if (!una.some((x) => x.tipo === v.tipo && x.rif === v.rif)) una.push(v);
  }
  return una;
}

export abstract class CicloVitaGestore<
  C extends CassaforteGestita = Cassaforte,
> extends StatoGestore<C> {
  /**
   * Takes out of a synchronisation the replicas whose file holds a tombstone
   * of this Bunch. A tombstone counts only once its proof verifies with the
   * Bunch's keys: then the replica is marked and no longer written to. While
   * it cannot be checked (the Bunch is not open here) the replica is only
   * left out of this run, and the Bunch is not taken for deleted. One that
   * fails the check is reported and ignored: the replica stays in the run.
   *
   * Who may delete the Bunch is read from the open Bunch, which may not yet
   * hold what the other replicas bring (a revocation, a demotion). So while
   * other replicas take part, a tombstone that passes now is only left out
   * of the run (`daRigiudicare`) and judged again once the run has read
   * them all (`rigiudicaLapidi`).
   */
  async separaLapidi(
    id: string,
    pronte: readonly CopiaPronta[],
  ): Promise<{
    restano: CopiaPronta[];
    sospese: (CopiaPronta & { lapide: RecordLapide })[];
    respinte: CopiaPronta[];
    daRigiudicare: (CopiaPronta & { lapide: RecordLapide })[];
  }> {
    const restano: CopiaPronta[] = [];
    const sospese: (CopiaPronta & { lapide: RecordLapide })[] = [];
    const respinte: CopiaPronta[] = [];
    const vere: (CopiaPronta & { lapide: RecordLapide })[] = [];
    for (const p of pronte) {
      let r: RecordLapide | null = null;
      if (typeof p.luogo.lapide === "function") {
        try {
          r = await p.luogo.lapide(true);
        } catch {
          r = null;
        }
      }
      if (r === null || r.bunch !== id) {
        restano.push(p);
        continue;
      }
      const giudizio = this.giudicaLapide(id, r);
      if (giudizio === "vera") {
        vere.push({ ...p, lapide: r });
      } else if (giudizio === "ignota") {
        sospese.push({ ...p, lapide: r });
      } else {
        this.respingiLapide(id, p.id, p.luogo, r);
        respinte.push(p);
        restano.push(p);
      }
    }
    if (restano.length > 0) return { restano, sospese, respinte, daRigiudicare: vere };
    // Nothing else to read first: they count now.
    for (const p of vere) await this.segnaLapideTrovata(id, p.id, p.lapide);
    return { restano, sospese, respinte, daRigiudicare: [] };
  }

  /**
   * The tombstones a run left out, judged again now that the open Bunch has
   * read what the run brought: genuine ones mark their replica, the others
   * are reported and ignored. Answers the replicas whose tombstone failed.
   */
  async rigiudicaLapidi(
    id: string,
    lapidi: readonly (CopiaPronta & { lapide: RecordLapide })[],
  ): Promise<CopiaPronta[]> {
    const respinte: CopiaPronta[] = [];
    for (const p of lapidi) {
      const giudizio = this.giudicaLapide(id, p.lapide);
      if (giudizio === "vera") {
        await this.segnaLapideTrovata(id, p.id, p.lapide);
      } else if (giudizio === "falsa") {
        this.respingiLapide(id, p.id, p.luogo, p.lapide);
        respinte.push(p);
      }
    }
    return respinte;
  }

  /** Reads or creates the identity of every replica found in sync, and records it. */
  async identificaCopie(
    id: string,
    pronte: readonly CopiaPronta[],
  ): Promise<{ copia: Copia; idGlobale: string }[]> {
    const trovate: { copia: Copia; idGlobale: string }[] = [];
    for (const p of pronte) {
      try {
        const idGlobale = await identitaReplica(p.luogo, id, true, this.casuali);
        if (idGlobale === null) continue;
        if (this.registro.copia(id, p.id)?.idGlobale !== idGlobale) {
          await this.registro.impostaIdentita(id, p.id, idGlobale);
        }
        const copia = this.registro.copia(id, p.id);
        if (copia !== undefined) trovate.push({ copia, idGlobale });
      } catch {
        // A replica whose identity cannot be read or written is skipped.
      }
    }
    return trovate;
  }

  /** The full synchronisation of one Bunch (gestore-allineamento.ts). */
  abstract riallinea(
    id?: string | null,
    testata?: TestataBunch | null,
  ): Promise<RisultatoAllineamento | null>;

  /** Writes entries of a map of the open Bunch and spreads them (gestore.ts). */
  abstract scriviMappa(nome: string, voci: Record<string, unknown>): Promise<void>;

  /**
   * Brings back blocks that a cloud client hid: in a conflict copy beside a
   * replica file (only one carrying that very replica's identity), and in
   * the overwritten revisions of a file that keeps them. Only a block whose
   * bytes match its name is written, so a planted one never enters.
   */
  async riprendiConflitti(id: string, pronte: readonly CopiaPronta[]): Promise<void> {
    const nuove: ConflittoRipreso[] = [];
    for (const p of pronte) {
      const copia = this.registro.copia(id, p.id);
      if (copia === undefined) continue;
      if (copia.formato === "file") nuove.push(...(await this.daCopieInConflitto(id, copia, p)));
      if (p.luogo instanceof FileReplica) {
        const r = await this.daRevisioni(id, copia, p.luogo);
        if (r !== null) nuove.push(r);
      }
    }
    const prima = (this.conflitti.get(id) ?? []) as ConflittoRipreso[];
    this.conflitti.set(
      id,
      nuove.map((n) => ({
        ...n,
        ripresi: n.ripresi + (prima.find((x) => x.file === n.file)?.ripresi ?? 0),
      })),
    );
    if (nuove.length > 0) this.avvisa();
  }

  private async daCopieInConflitto(
    id: string,
    copia: Copia,
    p: CopiaPronta,
  ): Promise<ConflittoRipreso[]> {
    const trovate: ConflittoRipreso[] = [];
    let vicine: Luogo[];
    let identita: string | null;
    try {
      vicine = (await this.fabbrica.vicine?.(copia)) ?? [];
      if (vicine.length === 0) return [];
      identita = await identitaReplica(p.luogo, id, false, this.casuali);
    } catch {
      return [];
    }
    if (identita === null) return [];
    for (const v of vicine) {
      try {
        if ((await this.apritore.leggiTestata(v))?.id !== id) continue;
        if ((await identitaReplica(v, id, false, this.casuali)) !== identita) continue;
        const presenti = await elencoRecuperabili(p.luogo);
        const mancanti: Blocco[] = [];
        for (const nome of await elencoRecuperabili(v)) {
          if (presenti.has(nome)) continue;
          const dati = await v.leggi(nome);
          if (dati !== null && bloccoIntegro(nome, dati)) mancanti.push({ nome, dati });
        }
        trovate.push({
          idCopia: p.id,
          file: v.descrizione(),
          ripresi: await scriviRecuperati(p.luogo, mancanti),
        });
      } catch {
        // A neighbour that cannot be read is skipped.
      }
    }
    return trovate;
  }

  private async daRevisioni(
    id: string,
    copia: Copia,
    luogo: FileReplica,
  ): Promise<ConflittoRipreso | null> {
    let persi: { blocchi: Blocco[]; ultima: string | null };
    try {
      persi = await luogo.blocchiPersi(copia.revisioneVista ?? "");
    } catch {
      return null;
    }
    const integri = persi.blocchi.filter((b) => bloccoIntegro(b.nome, b.dati));
    let scritti = 0;
    try {
      if (integri.length > 0) scritti = await luogo.scriviMolti(integri);
    } catch {
      scritti = 0;
    }
    // Searched again next time unless every block found is in.
    if (persi.ultima !== null && (integri.length === 0 || scritti === integri.length)) {
      try {
        await this.registro.impostaRevisioneVista(id, copia.id, persi.ultima);
      } catch {
        // Searched again next time.
      }
    }
    if (scritti === 0) return null;
    return {
      idCopia: copia.id,
      file: copia.descrizione + " · versione sovrascritta",
      ripresi: scritti,
    };
  }

  /**
   * Writes this device's sightings of the replicas just synchronised, and
   * each replica's card when it has none, in the open Bunch's sister map.
   * A sighting is refreshed only when 6 hours old, so the map grows by at
   * most one entry per replica and device every 6 hours.
   */
  async annotaViste(id: string, pronte: readonly CopiaPronta[]): Promise<void> {
    const c = this.cassaforte;
    if (c === null || c.id !== id || pronte.length === 0) return;
    const mappa = c.mappa(MAPPA_SORELLE);
    const leggi = (k: string): unknown =>
      mappa instanceof Map ? mappa.get(k) : (mappa as Readonly<Record<string, unknown>>)[k];
    const ora = Date.now();
    const adesso = new Date(ora).toISOString();
    const voci: Record<string, unknown> = {};
    for (const p of pronte) {
      const copia = this.registro.copia(id, p.id);
      if (copia?.idGlobale === undefined) continue;
      const chiaveVista = PREFISSO_VISTA + copia.idGlobale + "@" + this.registro.dispositivo;
      if (vistaDaRinnovare(leggi(chiaveVista), ora)) {
        const vista: Record<string, unknown> = {
          t: adesso,
          quando: adesso,
          nomeDispositivo: this.registro.nomeDispositivo,
          tipo: copia.tipo,
          descrizione: copia.descrizione,
        };
        if (typeof copia.rif === "string") vista.rif = copia.rif;
        if (copia.formato !== undefined) vista.formato = copia.formato;
        voci[chiaveVista] = vista;
      }
      const chiaveScheda = PREFISSO_SCHEDA + copia.idGlobale;
      if (leggi(chiaveScheda) === undefined) {
        voci[chiaveScheda] = {
          t: adesso,
          tipo: copia.tipo,
          descrizione: copia.descrizione,
          occasionale: copia.occasionale === true,
        };
      }
    }
    if (Object.keys(voci).length > 0) await this.scriviMappa(MAPPA_SORELLE, voci);
  }

  /** After an opening: the users' follow-up; the users glue fills it in. */
  async dopoAperturaUtenti(): Promise<void> {}

  /**
   * Links by itself the replicas other devices saw that this device can
   * reach too, and takes over the dead marks of the sisters it knows. A
   * place is tried only when it is one morvel would itself hold (an absolute
   * disk path; a ".morvel" name for a file) and its identity, read and never
   * written, is the sister's. Answers how many were linked.
   */
  async collegaSorelleNote(): Promise<number> {
    const c = this.cassaforte;
    if (c === null) return 0;
    const id = c.id;
    const uso = this.copiaInUso?.id;
    const copie = (): Copia[] => this.registro.voce(id)?.copie ?? [];
    const sorelle = sorelleDaMappa(c.mappa(MAPPA_SORELLE));
    for (const s of sorelle) {
      const morta = s.morta !== undefined;
      const diverse = copie().some(
        (x) => x.idGlobale === s.id && x.id !== uso && (x.morta === true) !== morta,
      );
      if (diverse && !copie().some((x) => x.idGlobale === s.id && x.id === uso)) {
        try {
          await this.registro.segnaMorta(id, s.id, morta);
        } catch {
          // Taken over at the next opening.
        }
      }
    }
    let collegate = 0;
    for (const s of sorelle) {
      if (s.morta !== undefined || copie().some((x) => x.idGlobale === s.id)) continue;
      if (await this.collegaSorella(c, s)) collegate++;
      if (this.cassaforte !== c) return collegate;
    }
    if (collegate > 0) {
      this.avvisa();
      try {
        await this.riallinea(id);
      } catch {
        // The replicas report their own state.
      }
    }
    return collegate;
  }

  private async collegaSorella(c: C, s: Sorella): Promise<boolean> {
    const id = c.id;
    for (const v of vieDaProvare(s)) {
      if ((this.registro.voce(id)?.copie ?? []).some((x) => x.rif === v.rif)) return false;
      const prova: Copia = {
        id: "prova",
        tipo: v.tipo as TipoCopia,
        descrizione: v.descrizione !== "" ? v.descrizione : v.rif,
        rif: v.rif,
        dissociata: false,
        daAllineare: false,
        aggiunta: "",
      };
      if (v.formato === "file") prova.formato = "file";
      try {
        if ((await this.fabbrica.soloLettura?.(prova)) === true) continue;
        const luogo = await this.fabbrica.apri(prova);
        if ((await identitaReplica(luogo, id, false, this.casuali)) !== s.id) continue;
        if (this.cassaforte !== c) return false;
        const info: InfoCopia = { tipo: prova.tipo, descrizione: prova.descrizione, rif: v.rif };
        if (prova.formato !== undefined) info.formato = prova.formato;
        const r = await this.registro.aggiungiCopia(c.testata, info);
        await this.registro.impostaIdentita(id, r.copia.id, s.id);
        if (s.occasionale) await this.registro.impostaOccasionale(id, r.copia.id, true);
        this.luoghi.set(r.copia.id, Promise.resolve(luogo));
        return true;
      } catch {
        // The next sighting may serve.
      }
    }
    return false;
  }

  /** Checks the deposit key after an opening; the deposit glue fills it in. */
  async controllaChiaveDeposito(): Promise<void> {}

  /** Applies waiting deposits; the deposit glue fills it in. */
  async applicaDepositi(): Promise<unknown[]> {
    return [];
  }

  /** Goes on with a deletion; the deletion flow fills it in. */
  async proseguiCancellazione(_id: string): Promise<unknown[]> {
    return [];
  }
}
