// The Drive helpers that the place choice, the replica screens and the
// Bunch search use (listing, folder creation, search by name, links, new
// replica files), the multipart body of uploads, and the client that holds
// the page's permissions and Drive's addresses.

import { firmaContenitore } from "../engine/base";
import { codificaUtf8 } from "../engine/cripto";
import { concatena } from "../engine/formato";
import type { ConfigurazioneGoogle } from "./configurazione-google";
import type { Accesso, PermessiDrive } from "./permessi-drive";
import { jsonDi, richiestaDrive } from "./richiesta-drive";

export const tipoCartellaDrive = "application/vnd.google-apps.folder";

/** The page's way to Drive: its permissions and Drive's addresses. */
export class ClienteDrive {
  constructor(
    readonly permessi: PermessiDrive,
    private readonly orologio: { ora(): number; attendi(ms: number): Promise<void> } = {
      ora: () => Date.now(),
      attendi: (ms) => new Promise((ok) => setTimeout(ok, ms)),
    },
  ) {}

  get configurazione(): ConfigurazioneGoogle {
    return this.permessi.ambiente.configurazione();
  }
  ora(): number {
    return this.orologio.ora();
  }
  attendi(ms: number): Promise<void> {
    return this.orologio.attendi(ms);
  }

  /** "{api}{percorso}", the query joined with "spaces=drive" for file listings. */
  api(percorso: string): string {
    return this.configurazione.api + percorso;
  }
  caricamento(percorso: string): string {
    return this.configurazione.caricamenti + percorso;
  }

  richiesta(url: string, opzioni: RequestInit, accesso: boolean | Accesso): Promise<Response> {
    return richiestaDrive(this.permessi, url, opzioni, accesso);
  }

  async json<T extends object>(
    url: string,
    opzioni: RequestInit,
    accesso: boolean | Accesso,
  ): Promise<Partial<T>> {
    return jsonDi<T>(await this.richiesta(url, opzioni, accesso));
  }
}

/** A Drive query value: "\" and "'" escaped, so a name never ends the string early. */
export function valoreQuery(testo: string): string {
  return testo.replace(/\\/g, "\\\\").replace(/'/g, "\\'");
}

export interface VoceDrive {
  id: string;
  name: string;
  mimeType: string;
}

/** The children of a folder not in the trash; with `nome`, only those so named. */
export async function elencaCartellaDrive(
  cliente: ClienteDrive,
  cartella: string,
  accesso: boolean | Accesso,
  nome?: string,
): Promise<VoceDrive[]> {
  let q = `'${valoreQuery(cartella)}' in parents and trashed = false`;
  if (nome !== undefined) q += ` and name = '${valoreQuery(nome)}'`;
  const voci: VoceDrive[] = [];
  let pagina: string | undefined;
  do {
    const url =
      cliente.api("/files") +
      `?q=${encodeURIComponent(q)}&fields=nextPageToken%2Cfiles(id%2Cname%2CmimeType)` +
      `&pageSize=1000&spaces=drive` +
      (pagina !== undefined ? `&pageToken=${encodeURIComponent(pagina)}` : "");
    const r = await cliente.json<{ files: VoceDrive[]; nextPageToken: string }>(url, {}, accesso);
    voci.push(...(r.files ?? []));
    pagina = typeof r.nextPageToken === "string" ? r.nextPageToken : undefined;
  } while (pagina !== undefined);
  return voci;
}

/** The id of a new folder, inside `genitore` when given. */
export async function creaCartellaDrive(
  cliente: ClienteDrive,
  nome: string,
  genitore: string | null,
  accesso: boolean | Accesso,
): Promise<string> {
  const meta: Record<string, unknown> = { name: nome, mimeType: tipoCartellaDrive };
  if (genitore !== null) meta.parents = [genitore];
  const r = await cliente.json<{ id: string }>(
    cliente.api("/files?fields=id"),
    {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(meta),
    },
    accesso,
  );
  return String(r.id);
}

/** The ids of the visible files called `nome` (at most 20). May ask; no account. */
export async function cercaFileDrive(cliente: ClienteDrive, nome: string): Promise<string[]> {
  const q = `name = '${valoreQuery(nome)}' and trashed = false`;
  const r = await cliente.json<{ files: { id: string }[] }>(
    cliente.api("/files") + `?q=${encodeURIComponent(q)}&fields=files(id)&pageSize=20&spaces=drive`,
    {},
    true,
  );
  return (r.files ?? []).map((f) => f.id);
}

export interface FileVisibile {
  id: string;
  name: string;
  modifiedTime: string;
  size?: string;
}

/** The visible files that are not folders, about 2000 at most. */
export async function elencaFileDrive(
  cliente: ClienteDrive,
  accesso: boolean | Accesso = true,
): Promise<FileVisibile[]> {
  const q = `trashed = false and mimeType != '${tipoCartellaDrive}'`;
  const file: FileVisibile[] = [];
  let pagina: string | undefined;
  do {
    const url =
      cliente.api("/files") +
      `?q=${encodeURIComponent(q)}&fields=nextPageToken%2Cfiles(id%2Cname%2CmodifiedTime%2Csize)` +
      `&pageSize=200&spaces=drive` +
      (pagina !== undefined ? `&pageToken=${encodeURIComponent(pagina)}` : "");
    const r = await cliente.json<{ files: FileVisibile[]; nextPageToken: string }>(
      url,
      {},
      accesso,
    );
    file.push(...(r.files ?? []));
    pagina = typeof r.nextPageToken === "string" ? r.nextPageToken : undefined;
  } while (pagina !== undefined && file.length < 2000);
  return file;
}

const formaId = /^[A-Za-z0-9_-]{10,}$/;

/** The Drive id in a folder or file link, an "id=" parameter, or a bare id; else null. */
export function idDaLinkDrive(testo: string): string | null {
  const t = testo.trim();
  const dopo = (m: RegExpExecArray | null) => (m ? (m[1] ?? null) : null);
  const trovato =
    dopo(/\/folders\/([A-Za-z0-9_-]{10,})/.exec(t)) ??
    dopo(/\/file\/d\/([A-Za-z0-9_-]{10,})/.exec(t)) ??
    dopo(/[?&]id=([A-Za-z0-9_-]{10,})/.exec(t));
  if (trovato !== null) return trovato;
  return formaId.test(t) ? t : null;
}

/** The web link of a file or a folder on Drive. */
export function linkDrive(
  configurazione: Pick<ConfigurazioneGoogle, "web">,
  id: string,
  tipo: "file" | "cartella",
): string {
  const i = encodeURIComponent(id);
  return tipo === "file"
    ? `${configurazione.web}/file/d/${i}/view`
    : `${configurazione.web}/drive/folders/${i}`;
}

/**
 * A multipart/related upload body, built from bytes only: the metadata as
 * UTF-8 JSON, then the content as it is (a JavaScript string would mangle
 * bytes that are not text).
 */
export function corpoMultipart(
  confine: string,
  meta: unknown,
  contenuto: Uint8Array,
): Uint8Array<ArrayBuffer> {
  // concatena makes a fresh buffer: never a shared one.
  return concatena([
    codificaUtf8(
      `--${confine}\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n${JSON.stringify(meta)}\r\n` +
        `--${confine}\r\nContent-Type: application/octet-stream\r\n\r\n`,
    ),
    contenuto,
    codificaUtf8(`\r\n--${confine}--`),
  ]) as Uint8Array<ArrayBuffer>;
}

export const confineNuovo = () => "morvel" + Math.random().toString(36).slice(2);
export const confineAggiornamento = () => "morvel-" + Math.random().toString(36).slice(2);

/** Uploads a new file (multipart POST) and answers its id. */
export async function caricaNuovoFile(
  cliente: ClienteDrive,
  meta: Record<string, unknown>,
  contenuto: Uint8Array,
  accesso: boolean | Accesso,
): Promise<string> {
  const confine = confineNuovo();
  const r = await cliente.json<{ id: string }>(
    cliente.caricamento("/files?uploadType=multipart&fields=id"),
    {
      method: "POST",
      headers: { "Content-Type": `multipart/related; boundary=${confine}` },
      body: corpoMultipart(confine, meta, contenuto),
    },
    accesso,
  );
  return String(r.id);
}

/** A new replica file holding only the container's signature; answers its id. */
export function creaFileDrive(
  cliente: ClienteDrive,
  nome: string,
  proprieta?: Record<string, string | null>,
  accesso: boolean | Accesso = true,
): Promise<string> {
  const meta: Record<string, unknown> = { name: nome, mimeType: "application/octet-stream" };
  if (proprieta !== undefined) meta.appProperties = proprieta;
  return caricaNuovoFile(cliente, meta, firmaContenitore, accesso);
}
