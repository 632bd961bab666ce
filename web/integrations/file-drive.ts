// One single-file replica on Drive seen as a replica file (`file`). Drive has
// no append at a position, so every write rewrites the whole file. Writers on
// several devices are kept apart by a lease in the file's application
// properties (`morvelOccupato`: holder and expiry); a tombstone mark
// (`morvelLapide`) forbids every ordinary write; the file's own revisions let
// a reader recover blocks that a concurrent rewrite dropped. Drive's MD5
// checksum tells whether the cached copy is current, so most reads cost one
// small metadata request or none.

import { ErroreLapide, ErroreLuogo } from "../engine/base";
import { lapideDaFile, leggiContenitore } from "../engine/formato";
import { Serratura, type FileDiReplica, type Revisione } from "../engine/luoghi";
import { confineAggiornamento, corpoMultipart, type ClienteDrive } from "./api-drive";
import { md5Hex } from "./md5";
import type { Accesso } from "./permessi-drive";
import { byteDi, jsonDi } from "./richiesta-drive";

export const durataSegnale = 120_000;
export const passoSegnale = 2_000;
export const attesaMassimaSegnale = 30_000;
const freschezzaMd5 = 1500;
const finestraVersioni = 172_800_000;

/** This page's id in leases: up to 8 base-36 digits, drawn once. */
export const idPagina = Math.random().toString(36).slice(2, 10);

// One exclusive section per Drive file for the whole page, so two objects of
// one file never overlap.
const serrature = new Map<string, Serratura>();
function serraturaDi(id: string): Serratura {
  let s = serrature.get(id);
  if (s === undefined) serrature.set(id, (s = new Serratura()));
  return s;
}

interface MetaDrive {
  md5Checksum?: string;
  appProperties?: Record<string, string | null | undefined>;
}

const testoSegnoLapide =
  "Questo file su Drive è segnato come lapide di un Bunch cancellato: non ci scrivo.";
const testoMd5 =
  "Il file su Google Drive non è arrivato intero (il checksum non torna): riprova (rete).";

export class FileDrive implements FileDiReplica {
  readonly tipo = "drive" as const;
  copia: { md5: string; dati: Uint8Array } | null = null;
  md5Noto: { v: string; quando: number } | null = null;
  dentroBlocco = false;
  segnaleAcceso = false;
  lapideSegnata = false;
  /** MD5 of a content → the names of its blocks. */
  readonly md5Visti = new Map<string, string[]>();

  constructor(
    readonly cliente: ClienteDrive,
    readonly idFile: string,
    readonly etichetta: string,
    readonly puoChiedere: () => boolean,
    readonly account: string | null,
    readonly pagina: string = idPagina,
  ) {}

  descrizione(): string {
    return this.etichetta;
  }

  private accesso(): Accesso {
    return { puo: this.puoChiedere(), account: this.account };
  }

  private url(resto = ""): string {
    return this.cliente.api(`/files/${encodeURIComponent(this.idFile)}${resto}`);
  }

  async meta(): Promise<MetaDrive> {
    const m = await this.cliente.json<MetaDrive>(
      this.url("?fields=md5Checksum%2CappProperties"),
      {},
      this.accesso(),
    );
    if (typeof m.md5Checksum === "string") {
      this.md5Noto = { v: m.md5Checksum, quando: this.cliente.ora() };
    }
    return m;
  }

  private async scarica(): Promise<Uint8Array> {
    return byteDi(await this.cliente.richiesta(this.url("?alt=media"), {}, this.accesso()));
  }

  private copiaDi(dati: Uint8Array): Uint8Array | null {
    return dati.length === 0 ? null : dati.slice();
  }

  private fresco(): boolean {
    return (
      this.md5Noto !== null &&
      (this.dentroBlocco || this.cliente.ora() - this.md5Noto.quando < freschezzaMd5)
    );
  }

  async leggi(): Promise<Uint8Array | null> {
    if (this.copia !== null) {
      if (!this.fresco()) await this.meta();
      if (this.md5Noto?.v === this.copia.md5) return this.copiaDi(this.copia.dati);
    }
    let dati = await this.scarica();
    let md5 = md5Hex(dati);
    // A checksum learned just now that the bytes do not match: the file
    // changed in between, or the download was cut. Ask once more; keep
    // nothing that Drive does not vouch for.
    if (this.fresco() && this.md5Noto!.v !== md5) {
      await this.meta();
      if (this.md5Noto!.v !== md5) {
        dati = await this.scarica();
        md5 = md5Hex(dati);
        if (this.md5Noto!.v !== md5) throw new ErroreLuogo(testoMd5);
      }
    }
    this.copia = { md5, dati };
    if (dati.length > 0) this.ricorda(md5, dati);
    return this.copiaDi(dati);
  }

  ricorda(md5: string, dati: Uint8Array): void {
    let nomi: string[] = [];
    try {
      nomi = leggiContenitore(dati).blocchi.map((b) => b.nome);
    } catch {
      nomi = [];
    }
    this.md5Visti.set(md5, nomi);
  }

  giaContenuta(md5: string, noti: ReadonlySet<string>): boolean {
    const nomi = this.md5Visti.get(md5);
    return nomi !== undefined && nomi.every((n) => noti.has(n));
  }

  async carica(dati: Uint8Array, meta: Record<string, unknown>): Promise<MetaDrive> {
    const confine = confineAggiornamento();
    const r = await this.cliente.richiesta(
      this.cliente.caricamento(
        `/files/${encodeURIComponent(this.idFile)}?uploadType=multipart&fields=md5Checksum`,
      ),
      {
        method: "PATCH",
        headers: { "Content-Type": `multipart/related; boundary=${confine}` },
        body: corpoMultipart(confine, meta, dati),
      },
      this.accesso(),
    );
    return jsonDi<MetaDrive>(r);
  }

  private scritto(dati: Uint8Array, risposta: MetaDrive): void {
    this.segnaleAcceso = false;
    const md5 = md5Hex(dati);
    this.copia = { md5, dati: dati.slice() };
    this.ricorda(md5, dati);
    this.md5Noto = { v: risposta.md5Checksum ?? "", quando: this.cliente.ora() };
  }

  /** The ordinary whole-file write; refused on a file marked as a tombstone. */
  async riscrivi(dati: Uint8Array): Promise<void> {
    if (this.lapideSegnata) {
      const lapide = lapideDaFile(await this.scarica());
      if (lapide !== null) throw new ErroreLapide(lapide);
      throw new ErroreLuogo(testoSegnoLapide);
    }
    // The write itself releases a lease this page holds.
    const meta = this.segnaleAcceso ? { appProperties: { morvelOccupato: null } } : {};
    this.scritto(dati, await this.carica(dati, meta));
  }

  /** Replaces the content and leaves the file with a single revision. */
  private async sostituisci(dati: Uint8Array, lapide: boolean): Promise<void> {
    const risposta = await this.carica(dati, {
      appProperties: {
        morvelLapide: lapide ? new Date(this.cliente.ora()).toISOString() : null,
        morvelOccupato: null,
      },
    });
    this.scritto(dati, risposta);
    this.lapideSegnata = lapide;
    try {
      const r = await this.cliente.json<{ revisions: { id: string }[] }>(
        this.url("/revisions?fields=revisions(id)&pageSize=200"),
        {},
        this.accesso(),
      );
      const revisioni = r.revisions ?? [];
      for (const rev of revisioni.slice(0, -1)) {
        await this.cliente
          .richiesta(
            this.url(`/revisions/${encodeURIComponent(rev.id)}`),
            { method: "DELETE" },
            this.accesso(),
          )
          .catch(() => undefined);
      }
    } catch {
      // Older revisions only cost space; the content is already replaced.
    }
  }

  sostituisciConLapide(dati: Uint8Array): Promise<void> {
    return this.sostituisci(dati, true);
  }

  /**
   * Rewrites the whole file (after a change of password). Taken under the
   * lease unless already inside it: a concurrent writer's revision must not
   * be pruned unseen.
   */
  sostituisciTutto(dati: Uint8Array): Promise<void> {
    if (this.dentroBlocco) return this.sostituisci(dati, false);
    return this.conBlocco(() => this.sostituisci(dati, false));
  }

  async distruggi(): Promise<void> {
    try {
      await this.cliente.richiesta(this.url(), { method: "DELETE" }, this.accesso());
    } catch (e) {
      if (!(e instanceof Error) || !/non trovat/i.test(e.message)) throw e;
    }
    this.copia = null;
    this.md5Noto = null;
  }

  async versioniRecenti(da: string, noti: ReadonlySet<string>): Promise<Revisione[]> {
    const r = await this.cliente.json<{
      revisions: { id: string; modifiedTime: string; md5Checksum?: string }[];
    }>(
      this.url("/revisions?fields=revisions(id%2CmodifiedTime%2Cmd5Checksum)&pageSize=200"),
      {},
      this.accesso(),
    );
    const revisioni = r.revisions ?? [];
    const attuale = revisioni.at(-1);
    const dal = da || new Date(this.cliente.ora() - finestraVersioni).toISOString();
    const scelte = revisioni
      .slice(0, -1)
      .filter(
        (v) =>
          v.modifiedTime > dal &&
          v.md5Checksum !== attuale?.md5Checksum &&
          !(v.md5Checksum !== undefined && this.giaContenuta(v.md5Checksum, noti)),
      )
      .slice(-5);
    const raccolte: Revisione[] = [];
    for (const v of scelte) {
      try {
        const dati = await byteDi(
          await this.cliente.richiesta(
            this.url(`/revisions/${encodeURIComponent(v.id)}?alt=media`),
            {},
            this.accesso(),
          ),
        );
        if (v.md5Checksum !== undefined) this.ricorda(v.md5Checksum, dati);
        raccolte.push({ quando: v.modifiedTime, dati });
      } catch {
        // A revision that cannot be had is skipped.
      }
    }
    if (raccolte.length === 0 && attuale !== undefined) {
      return [{ quando: attuale.modifiedTime, dati: new Uint8Array(0) }];
    }
    return raccolte;
  }

  async impostaSegnale(valore: string | null): Promise<void> {
    await this.cliente.richiesta(
      this.url("?fields=id"),
      {
        method: "PATCH",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ appProperties: { morvelOccupato: valore } }),
      },
      this.accesso(),
    );
  }

  conBlocco<T>(lavoro: () => Promise<T>): Promise<T> {
    return serraturaDi(this.idFile).esegui(() => this.conSegnale(lavoro));
  }

  /** Whether a lease read from the file lets this page in now. */
  segnaleLibero(segnale: string | null | undefined): boolean {
    if (typeof segnale !== "string" || segnale === "") return true;
    const taglio = segnale.lastIndexOf("|");
    const chi = taglio < 0 ? segnale : segnale.slice(0, taglio);
    const scade = Number(taglio < 0 ? NaN : segnale.slice(taglio + 1));
    // An unreadable expiry is no lease: nobody could ever release it.
    return chi === this.pagina || !Number.isFinite(scade) || scade < this.cliente.ora();
  }

  /** Runs `lavoro` holding the lease in the file's application properties. */
  async conSegnale<T>(lavoro: () => Promise<T>): Promise<T> {
    const inizio = this.cliente.ora();
    for (;;) {
      const m = await this.meta();
      const lapide = m.appProperties?.morvelLapide;
      this.lapideSegnata = typeof lapide === "string" && lapide !== "";
      if (this.segnaleLibero(m.appProperties?.morvelOccupato)) break;
      if (this.cliente.ora() - inizio > attesaMassimaSegnale) break;
      await this.cliente.attendi(passoSegnale);
    }
    await this.impostaSegnale(`${this.pagina}|${this.cliente.ora() + durataSegnale}`);
    this.segnaleAcceso = true;
    this.dentroBlocco = true;
    try {
      return await lavoro();
    } finally {
      this.dentroBlocco = false;
      if (this.segnaleAcceso) {
        this.segnaleAcceso = false;
        await this.impostaSegnale(null).catch(() => undefined);
      }
    }
  }
}
