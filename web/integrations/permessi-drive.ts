// Access tokens for Google Drive: one for a wanted account in each edition
// (the desktop app through the host's permission service, the phone app
// through its plugin, a plain browser through Google Identity Services),
// kept in a cache that survives reloads, and checked against the account a
// replica lives in.
//
// Everything the outside world provides (the host's commands, fetch, the
// clock, randomness, storage, the sign-in client) comes through `AmbienteDrive`,
// so the rules are tested as they run.

import { ErroreLuogo } from "../engine/base";
import { aBase64url, codificaUtf8 } from "../engine/cripto";
import type { ConfigurazioneGoogle } from "./configurazione-google";

export type Edizione = "desktop" | "telefono" | "browser";

/** What Google Identity Services' token client answers. */
export interface RispostaGsi {
  access_token?: string;
  expires_in?: number | string;
  error?: string;
  error_description?: string;
}

/** The part of Google Identity Services' OAuth client that is used. */
export interface ClientGsi {
  initTokenClient(opzioni: {
    client_id: string;
    scope: string;
    login_hint?: string;
    prompt?: string;
    callback: (r: RispostaGsi) => void;
    error_callback?: (e: { type?: string; message?: string }) => void;
  }): { requestAccessToken(opzioni?: { prompt?: string; login_hint?: string }): void };
}

export interface ArchivioLocale {
  getItem(chiave: string): string | null;
  setItem(chiave: string, valore: string): void;
  removeItem(chiave: string): void;
}

export interface AmbienteDrive {
  edizione(): Edizione;
  /** A host command; rejects with the host's text. */
  invoca<T>(nome: string, argomenti?: Record<string, unknown>): Promise<T>;
  fetch(url: string, opzioni?: RequestInit): Promise<Response>;
  ora(): number;
  casuali(n: number): Uint8Array;
  sha256(dati: Uint8Array): Promise<Uint8Array>;
  archivio: ArchivioLocale | null;
  configurazione(): ConfigurazioneGoogle;
  /** Google Identity Services' client (browser only). */
  clientGsi(): Promise<ClientGsi>;
}

export interface Token {
  v: string;
  scade: number;
}

/** {puo, account}: may the user be asked now, and the account the replica lives in. */
export interface Accesso {
  puo: boolean;
  account: string | null;
}

export function normalizzaAccesso(a: boolean | Accesso): Accesso {
  return typeof a === "boolean" ? { puo: a, account: null } : { puo: a.puo, account: a.account };
}

export const chiavePermessi = "morvel.drive.permessi";
export const chiaveUltimo = "morvel.drive.ultimo";

export const testoDaRinnovare =
  "Accesso a Google Drive da rinnovare: permesso da confermare con «Riprova ora».";

const margine = 60_000;

/** The PKCE values of one consent: verifier, its S256 challenge, and the state. */
export async function valoriPkce(
  ambiente: Pick<AmbienteDrive, "casuali" | "sha256">,
): Promise<{ verificatore: string; sfida: string; stato: string }> {
  const verificatore = aBase64url(ambiente.casuali(32));
  const sfida = aBase64url(await ambiente.sha256(codificaUtf8(verificatore)));
  return { verificatore, sfida, stato: aBase64url(ambiente.casuali(16)) };
}

function testoDi(e: unknown): string {
  if (typeof e === "string") return e;
  if (e instanceof Error) return e.message;
  return String(e);
}

/** A failure that needs the user: its own text when it says so, else wrapped. */
function comePermesso(e: unknown): ErroreLuogo {
  const t = testoDi(e);
  return new ErroreLuogo(
    t.includes("permesso") ? t : `Accesso a Google non riuscito (permesso): ${t}`,
    e,
  );
}

interface InVolo {
  puo: boolean;
  promessa: Promise<string>;
}

/**
 * The page's Drive permissions: the token cache, the last account, and the
 * ways to get a new token. One instance per page.
 */
export class PermessiDrive {
  /** E-mail (or "" for the token most recently obtained) → token. */
  readonly cache = new Map<string, Token>();
  ultimo: string | null = null;
  private rinnovo: Promise<boolean> | null = null;
  // One pending sign-in per account: the port of the desktop sign-in is
  // fixed, so a second one at the same time would fail on our own port.
  private readonly inVolo = new Map<string, InVolo>();

  constructor(readonly ambiente: AmbienteDrive) {
    this.caricaPermessi();
  }

  usabile(t: Token | undefined): t is Token {
    return t !== undefined && this.ambiente.ora() < t.scade - margine;
  }

  /** Reads the stored cache: only well-formed tokens that are still usable. */
  caricaPermessi(): void {
    const a = this.ambiente.archivio;
    if (a === null) return;
    let ultimo: unknown = null;
    try {
      const grezzo = a.getItem(chiavePermessi);
      const dati = (grezzo === null ? {} : JSON.parse(grezzo)) as {
        ultimo?: unknown;
        token?: unknown;
      };
      if (typeof dati.token === "object" && dati.token !== null) {
        for (const [k, t] of Object.entries(dati.token as Record<string, unknown>)) {
          const tok = t as { v?: unknown; scade?: unknown } | null;
          if (typeof tok?.v !== "string" || typeof tok.scade !== "number") continue;
          const token = { v: tok.v, scade: tok.scade };
          if (this.usabile(token)) this.cache.set(k, token);
        }
      }
      ultimo = dati.ultimo;
    } catch {
      // Bad JSON or a refused storage: nothing kept.
    }
    try {
      if (typeof ultimo === "string" && this.cache.has(ultimo)) this.ultimo = ultimo;
      else this.ultimo = a.getItem(chiaveUltimo);
      if (this.cache.size === 0) a.removeItem(chiavePermessi);
    } catch {
      // A refused storage: start empty.
    }
  }

  /** Writes the cache: only tokens usable now; the keys go when there is nothing to keep. */
  salvaPermessi(): void {
    const a = this.ambiente.archivio;
    if (a === null) return;
    try {
      const token: Record<string, Token> = {};
      for (const [k, t] of this.cache) if (this.usabile(t)) token[k] = t;
      if (Object.keys(token).length > 0) {
        a.setItem(chiavePermessi, JSON.stringify({ ultimo: this.ultimo, token }));
      } else {
        a.removeItem(chiavePermessi);
      }
      if (this.ultimo !== null) a.setItem(chiaveUltimo, this.ultimo);
      else a.removeItem(chiaveUltimo);
    } catch {
      // A full or refused storage only costs a sign-in after a reload.
    }
  }

  /** Whether the host renews tokens by itself, asked once per page. */
  rinnovoDisponibile(): Promise<boolean> {
    this.rinnovo ??= this.ambiente
      .invoca<boolean>("google_rinnovo_disponibile")
      .then((v) => v === true)
      .catch(() => false);
    return this.rinnovo;
  }

  /** The e-mail of the token's account, from Drive "about"; null when not learned. */
  async emailDelToken(token: string): Promise<string | null> {
    try {
      const r = await this.ambiente.fetch(
        this.ambiente.configurazione().api + "/about?fields=user(emailAddress)",
        { headers: { Authorization: `Bearer ${token}` } },
      );
      if (!r.ok) return null;
      const j = (await r.json()) as { user?: { emailAddress?: unknown } };
      return typeof j.user?.emailAddress === "string" ? j.user.emailAddress : null;
    } catch {
      return null;
    }
  }

  /** A usable access token for the access argument, or an `ErroreLuogo`. */
  async tokenDrive(
    accessoDato: boolean | Accesso,
    opzioni: { scegliAccount?: boolean } = {},
  ): Promise<string> {
    const accesso = normalizzaAccesso(accessoDato);
    const scegli = opzioni.scegliAccount === true;
    const chiave = accesso.account ?? this.ultimo ?? "";
    const inCache = this.cache.get(chiave);
    if (!scegli && this.usabile(inCache)) return inCache.v;

    const account = accesso.account ?? (scegli ? null : this.ultimo);
    const chiaveVolo = `${account ?? ""}|${scegli}`;
    for (;;) {
      const pendente = this.inVolo.get(chiaveVolo);
      if (pendente === undefined) break;
      // Share a pending sign-in unless it cannot ask the user and this call can.
      if (pendente.puo || !accesso.puo) return pendente.promessa;
      await pendente.promessa.catch(() => undefined);
      const t = this.cache.get(chiave);
      if (!scegli && this.usabile(t)) return t.v;
    }
    const promessa = this.nuovoToken(accesso, account, scegli);
    const voce = { puo: accesso.puo, promessa };
    this.inVolo.set(chiaveVolo, voce);
    try {
      return await promessa;
    } finally {
      if (this.inVolo.get(chiaveVolo) === voce) this.inVolo.delete(chiaveVolo);
    }
  }

  private async nuovoToken(
    accesso: Accesso,
    account: string | null,
    scegli: boolean,
  ): Promise<string> {
    let token: Token;
    switch (this.ambiente.edizione()) {
      case "desktop":
        token = await this.tokenDesktop(accesso.puo, account, scegli);
        break;
      case "telefono":
        token = await this.tokenTelefono(accesso.puo, account);
        break;
      default:
        token = await this.tokenBrowser(accesso.puo, account, scegli);
    }
    const email = await this.emailDelToken(token.v);
    if (
      accesso.account !== null &&
      email !== null &&
      email.toLowerCase() !== accesso.account.toLowerCase()
    ) {
      throw new ErroreLuogo(
        `Questa replica è nel Google Drive di ${accesso.account}, ma l'accesso è stato dato con ${email}: riprova scegliendo ${accesso.account} (permesso).`,
      );
    }
    if (email !== null) {
      this.cache.set(email, token);
      this.ultimo = email;
    }
    this.cache.set("", token);
    this.salvaPermessi();
    return token.v;
  }

  private daRisposta(r: { token: string; scade_tra: number }): Token {
    return { v: r.token, scade: this.ambiente.ora() + r.scade_tra * 1000 };
  }

  private async fuoco(): Promise<void> {
    await this.ambiente.invoca("plugin:window|focus").catch(() => undefined);
  }

  /** The desktop: silent renewal from the host's stored permission, then a consent. */
  async tokenDesktop(puo: boolean, account: string | null, scegli: boolean): Promise<Token> {
    if (await this.rinnovoDisponibile()) {
      if (account !== null && !scegli) {
        try {
          return this.daRisposta(
            await this.ambiente.invoca<{ token: string; scade_tra: number }>("google_rinnova", {
              account,
            }),
          );
        } catch (e) {
          // Google out of reach is not a permission to confirm: the replica
          // waits for the network and retries by itself.
          if (!puo && testoDi(e).includes("(rete)")) throw new ErroreLuogo(testoDi(e), e);
        }
      }
      if (!puo) throw new ErroreLuogo(testoDaRinnovare);
      try {
        const pkce = await valoriPkce(this.ambiente);
        const r = await this.ambiente.invoca<{ token: string; scade_tra: number }>(
          "google_consenso",
          {
            ambito: this.ambiente.configurazione().ambito,
            sfida: pkce.sfida,
            verificatore: pkce.verificatore,
            stato: pkce.stato,
            account,
            scegli,
          },
        );
        await this.fuoco();
        return this.daRisposta(r);
      } catch (e) {
        await this.fuoco();
        throw comePermesso(e);
      }
    }
    if (!puo) throw new ErroreLuogo(testoDaRinnovare);
    try {
      let r: { token: string; scade_tra: number } | null = null;
      if (account !== null) {
        r = await this.accessoImplicito(true, account, false).catch(() => null);
      }
      r ??= await this.accessoImplicito(false, account, scegli);
      await this.fuoco();
      return this.daRisposta(r);
    } catch (e) {
      throw comePermesso(e);
    }
  }

  /** The implicit sign-in through the host's loopback (a host without renewal). */
  accessoImplicito(
    sfondo: boolean,
    account: string | null,
    scegli: boolean,
  ): Promise<{ token: string; scade_tra: number }> {
    const c = this.ambiente.configurazione();
    const stato = aBase64url(this.ambiente.casuali(16));
    const q = new URLSearchParams({
      client_id: c.clientWeb,
      response_type: "token",
      scope: c.ambito,
      state: stato,
    });
    if (sfondo) q.set("prompt", "none");
    if (account !== null) q.set("login_hint", account);
    else if (scegli) q.set("prompt", "select_account");
    return this.ambiente.invoca("oauth_desktop", {
      urlBase: `${c.autorizzazione}?${q.toString()}`,
      stato,
      sfondo,
      account,
    });
  }

  private async tokenTelefono(puo: boolean, account: string | null): Promise<Token> {
    try {
      const v = await this.ambiente.invoca<string>("drive_token", { interattivo: puo, account });
      return { v, scade: this.ambiente.ora() + 3_000_000 };
    } catch (e) {
      throw comePermesso(e);
    }
  }

  private async tokenBrowser(
    puo: boolean,
    account: string | null,
    scegli: boolean,
  ): Promise<Token> {
    if (!puo) throw new ErroreLuogo(testoDaRinnovare);
    const client = await this.ambiente.clientGsi();
    const c = this.ambiente.configurazione();
    const r = await new Promise<RispostaGsi>((ok, ko) => {
      const opzioni: Parameters<ClientGsi["initTokenClient"]>[0] = {
        client_id: c.clientWeb,
        scope: c.ambito,
        callback: ok,
        error_callback: (e) =>
          ko(
            new ErroreLuogo(
              `Accesso a Google non concesso (permesso): ${e.message || e.type || "finestra chiusa"}`,
              e,
            ),
          ),
      };
      if (account !== null) opzioni.login_hint = account;
      if (scegli) opzioni.prompt = "select_account";
      client.initTokenClient(opzioni).requestAccessToken();
    });
    if (typeof r.access_token !== "string" || r.access_token === "") {
      throw new ErroreLuogo(
        `Accesso a Google non concesso (permesso): ${r.error_description || r.error || "nessun token"}`,
      );
    }
    const durata = Number(r.expires_in ?? 3600);
    return {
      v: r.access_token,
      scade: this.ambiente.ora() + (Number.isFinite(durata) ? durata : 3600) * 1000,
    };
  }

  /** Forgets every cache entry that holds `token` (Drive refused it). */
  dimenticaToken(token: string): void {
    for (const [k, t] of [...this.cache]) if (t.v === token) this.cache.delete(k);
    this.salvaPermessi();
  }

  /** The accounts with a cached token, without "". */
  accountNoti(): string[] {
    return [...this.cache.keys()].filter((k) => k !== "");
  }
}
