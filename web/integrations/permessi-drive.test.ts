import { createHash } from "node:crypto";
import { describe, expect, it } from "vitest";
import { ErroreLuogo } from "../engine/base";
import { googleSu } from "./configurazione-google";
import {
  chiavePermessi,
  chiaveUltimo,
  PermessiDrive,
  testoDaRinnovare,
  valoriPkce,
  type AmbienteDrive,
  type ArchivioLocale,
  type ClientGsi,
  type Edizione,
} from "./permessi-drive";

const ORA = 1_700_000_000_000;

class ArchivioProva implements ArchivioLocale {
  readonly dati = new Map<string, string>();
  getItem(k: string) {
    return this.dati.get(k) ?? null;
  }
  setItem(k: string, v: string) {
    this.dati.set(k, v);
  }
  removeItem(k: string) {
    this.dati.delete(k);
  }
}

type Risposta = (argomenti: Record<string, unknown>) => unknown;

interface Prova {
  ambiente: AmbienteDrive;
  chiamate: string[];
  argomenti: Record<string, unknown>[];
  archivio: ArchivioProva;
  tempo: { ora: number };
}

/**
 * An edition with scripted host commands. `email` is what Drive "about"
 * says of any token; a command without a script rejects "non previsto".
 */
function prova(
  opzioni: {
    edizione?: Edizione;
    comandi?: Record<string, Risposta>;
    email?: string | null;
    archivio?: ArchivioProva;
    gsi?: ClientGsi;
  } = {},
): Prova {
  const chiamate: string[] = [];
  const argomenti: Record<string, unknown>[] = [];
  const tempo = { ora: ORA };
  const archivio = opzioni.archivio ?? new ArchivioProva();
  const comandi: Record<string, Risposta> = {
    google_rinnovo_disponibile: () => true,
    "plugin:window|focus": () => null,
    ...opzioni.comandi,
  };
  let n = 0;
  const ambiente: AmbienteDrive = {
    edizione: () => opzioni.edizione ?? "desktop",
    async invoca<T>(nome: string, a: Record<string, unknown> = {}) {
      if (nome !== "google_rinnovo_disponibile") {
        chiamate.push(nome);
        argomenti.push(a);
      }
      const f = comandi[nome];
      if (f === undefined) throw "non previsto: " + nome;
      return (await f(a)) as T;
    },
    async fetch(url) {
      expect(url).toContain("/about?fields=user(emailAddress)");
      const email = opzioni.email === undefined ? "anna@example.com" : opzioni.email;
      return new Response(JSON.stringify(email === null ? {} : { user: { emailAddress: email } }));
    },
    ora: () => tempo.ora,
    casuali: (k) => Uint8Array.from({ length: k }, () => ++n & 255),
    sha256: async (d) => new Uint8Array(createHash("sha256").update(d).digest()),
    archivio,
    configurazione: () => googleSu("http://127.0.0.1:9", "web-client"),
    clientGsi: async () => {
      if (!opzioni.gsi) throw new Error("nessun client");
      return opzioni.gsi;
    },
  };
  return { ambiente, chiamate, argomenti, archivio, tempo };
}

const token =
  (v: string, scade_tra = 3600) =>
  () => ({ token: v, scade_tra });
const rifiuta = (testo: string) => () => Promise.reject(testo);

async function esito(
  p: PermessiDrive,
  accesso: Parameters<PermessiDrive["tokenDrive"]>[0],
  scegli = false,
) {
  try {
    return await p.tokenDrive(accesso, { scegliAccount: scegli });
  } catch (e) {
    expect(e).toBeInstanceOf(ErroreLuogo);
    return (e as Error).message;
  }
}

describe("tokenDrive on the desktop", () => {
  const anna = { puo: false, account: "anna@example.com" };
  const annaPuo = { puo: true, account: "anna@example.com" };
  it.each([
    {
      nome: "a usable cached token is answered without a command",
      cache: 3_600_000,
      comandi: {},
      accesso: anna,
      attese: [],
      risposta: "in-cache",
    },
    {
      nome: "a token that expires in 59 s is renewed",
      cache: 59_000,
      comandi: { google_rinnova: token("rinnovato") },
      accesso: anna,
      attese: ["google_rinnova"],
      risposta: "rinnovato",
    },
    {
      nome: "silent renewal",
      comandi: { google_rinnova: token("rinnovato") },
      accesso: anna,
      attese: ["google_rinnova"],
      risposta: "rinnovato",
    },
    {
      nome: "revoked permission and no user to ask",
      comandi: {
        google_rinnova: rifiuta(
          "Permesso di Google scaduto o revocato (permesso): 400 invalid_grant",
        ),
      },
      accesso: anna,
      attese: ["google_rinnova"],
      risposta: testoDaRinnovare,
    },
    {
      nome: "Google out of reach is a network failure, not a permission",
      comandi: { google_rinnova: rifiuta("Google non raggiungibile (rete): Couldn't connect") },
      accesso: anna,
      attese: ["google_rinnova"],
      risposta: "Google non raggiungibile (rete): Couldn't connect",
    },
    {
      nome: "revoked permission with the user there: a consent",
      comandi: {
        google_rinnova: rifiuta("Nessun permesso salvato per questo account (permesso)."),
        google_consenso: token("consentito"),
      },
      accesso: annaPuo,
      attese: ["google_rinnova", "google_consenso", "plugin:window|focus"],
      risposta: "consentito",
    },
    {
      nome: "a forced account choice skips cache and renewal",
      cache: 3_600_000,
      scegli: true,
      comandi: { google_consenso: token("scelto") },
      accesso: annaPuo,
      attese: ["google_consenso", "plugin:window|focus"],
      risposta: "scelto",
    },
    {
      nome: "a consent given with another account",
      comandi: {
        google_rinnova: rifiuta("Nessun permesso salvato per questo account (permesso)."),
        google_consenso: token("altro"),
      },
      email: "bruno@example.com",
      accesso: annaPuo,
      attese: ["google_rinnova", "google_consenso", "plugin:window|focus"],
      risposta:
        "Questa replica è nel Google Drive di anna@example.com, ma l'accesso è stato dato con bruno@example.com: riprova scegliendo anna@example.com (permesso).",
    },
    {
      nome: "a refused consent without the cause word is wrapped",
      comandi: {
        google_rinnova: rifiuta("Nessun permesso salvato per questo account (permesso)."),
        google_consenso: rifiuta(
          "La porta 47391 è occupata da un altro programma: chiudilo e riprova (x).",
        ),
      },
      accesso: annaPuo,
      attese: ["google_rinnova", "google_consenso", "plugin:window|focus"],
      risposta:
        "Accesso a Google non riuscito (permesso): La porta 47391 è occupata da un altro programma: chiudilo e riprova (x).",
    },
    {
      nome: "no account known: a consent without renewal",
      comandi: { google_consenso: token("primo") },
      accesso: true,
      attese: ["google_consenso", "plugin:window|focus"],
      risposta: "primo",
    },
    {
      nome: "no account and no user to ask",
      comandi: {},
      accesso: false,
      attese: [],
      risposta: testoDaRinnovare,
    },
  ])("$nome", async (c) => {
    const p = prova({ comandi: c.comandi as Record<string, Risposta>, email: c.email });
    const permessi = new PermessiDrive(p.ambiente);
    if (c.cache !== undefined) {
      permessi.cache.set("anna@example.com", { v: "in-cache", scade: ORA + c.cache });
    }
    const prima = new Map(permessi.cache);
    expect(await esito(permessi, c.accesso, c.scegli)).toBe(c.risposta);
    expect(p.chiamate).toEqual(c.attese);
    if (c.risposta.includes("Questa replica")) expect(permessi.cache).toEqual(prima);
  });

  it("sends the PKCE values and remembers the account it learned", async () => {
    const p = prova({ comandi: { google_consenso: token("t", 1800) } });
    const permessi = new PermessiDrive(p.ambiente);
    expect(await permessi.tokenDrive(true, { scegliAccount: true })).toBe("t");
    const a = p.argomenti[0]!;
    expect(Object.keys(a)).toEqual([
      "ambito",
      "sfida",
      "verificatore",
      "stato",
      "account",
      "scegli",
    ]);
    expect(a.ambito).toBe("https://www.googleapis.com/auth/drive.file");
    expect(a.sfida).toBe(createHash("sha256").update(String(a.verificatore)).digest("base64url"));
    expect(String(a.verificatore)).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(String(a.stato)).toMatch(/^[A-Za-z0-9_-]{22}$/);
    expect(a).toMatchObject({ account: null, scegli: true });
    expect(permessi.ultimo).toBe("anna@example.com");
    expect(permessi.cache.get("")).toEqual({ v: "t", scade: ORA + 1_800_000 });
    // The next call without an account uses the last one, from the cache.
    expect(await permessi.tokenDrive(false)).toBe("t");
    expect(p.chiamate).toEqual(["google_consenso", "plugin:window|focus"]);
  });

  it("shares one pending consent between concurrent callers", async () => {
    let libera!: () => void;
    const attesa = new Promise<void>((ok) => (libera = ok));
    const p = prova({
      comandi: {
        google_rinnova: rifiuta("Nessun permesso salvato per questo account (permesso)."),
        google_consenso: async () => {
          await attesa;
          return { token: "unico", scade_tra: 3600 };
        },
      },
    });
    const permessi = new PermessiDrive(p.ambiente);
    const accesso = { puo: true, account: "anna@example.com" };
    const primo = permessi.tokenDrive(accesso);
    const secondo = permessi.tokenDrive(accesso);
    await Promise.resolve();
    libera();
    expect(await Promise.all([primo, secondo])).toEqual(["unico", "unico"]);
    expect(p.chiamate.filter((c) => c === "google_consenso")).toHaveLength(1);
  });

  it("a host without renewal tries the silent implicit sign-in first", async () => {
    const p = prova({
      comandi: {
        google_rinnovo_disponibile: () => false,
        oauth_desktop: (a) =>
          a.sfondo
            ? Promise.reject("Rinnovo silenzioso senza risposta (permesso): serve l'utente.")
            : { token: "implicito", scade_tra: 3600 },
      },
    });
    const permessi = new PermessiDrive(p.ambiente);
    expect(await permessi.tokenDrive({ puo: true, account: "anna@example.com" })).toBe("implicito");
    expect(p.chiamate).toEqual(["oauth_desktop", "oauth_desktop", "plugin:window|focus"]);
    const url = new URL(String(p.argomenti[0]!.urlBase));
    expect([...url.searchParams.keys()]).toEqual([
      "client_id",
      "response_type",
      "scope",
      "state",
      "prompt",
      "login_hint",
    ]);
    expect(url.searchParams.get("prompt")).toBe("none");
    expect(url.origin + url.pathname).toBe("http://127.0.0.1:9/o/oauth2/v2/auth");
    expect(url.searchParams.get("state")).toBe(p.argomenti[0]!.stato);
    const interattivo = new URL(String(p.argomenti[1]!.urlBase));
    expect(interattivo.searchParams.has("prompt")).toBe(false);
  });
});

describe("tokenDrive on the phone and in a browser", () => {
  it("the phone asks its plugin; a token lives 3,000,000 ms", async () => {
    const p = prova({ edizione: "telefono", comandi: { drive_token: () => "dal-telefono" } });
    const permessi = new PermessiDrive(p.ambiente);
    expect(await permessi.tokenDrive({ puo: false, account: "anna@example.com" })).toBe(
      "dal-telefono",
    );
    expect(p.argomenti[0]).toEqual({ interattivo: false, account: "anna@example.com" });
    expect(permessi.cache.get("anna@example.com")?.scade).toBe(ORA + 3_000_000);
    const rifiutato = prova({
      edizione: "telefono",
      comandi: { drive_token: rifiuta("annullato") },
    });
    expect(await esito(new PermessiDrive(rifiutato.ambiente), true)).toBe(
      "Accesso a Google non riuscito (permesso): annullato",
    );
  });

  it("a browser needs a gesture, then asks the token client", async () => {
    const opzioniViste: unknown[] = [];
    const gsi: ClientGsi = {
      initTokenClient(o) {
        opzioniViste.push({ ...o, callback: undefined, error_callback: undefined });
        return { requestAccessToken: () => o.callback({ access_token: "gsi", expires_in: 100 }) };
      },
    };
    const p = prova({ edizione: "browser", gsi });
    const permessi = new PermessiDrive(p.ambiente);
    expect(await esito(permessi, false)).toBe(testoDaRinnovare);
    expect(await permessi.tokenDrive({ puo: true, account: "anna@example.com" })).toBe("gsi");
    expect(opzioniViste[0]).toMatchObject({
      client_id: "web-client",
      login_hint: "anna@example.com",
    });
    expect(permessi.cache.get("anna@example.com")?.scade).toBe(ORA + 100_000);

    const senza: ClientGsi = {
      initTokenClient: (o) => ({
        requestAccessToken: () => o.callback({ error: "access_denied" }),
      }),
    };
    expect(
      await esito(new PermessiDrive(prova({ edizione: "browser", gsi: senza }).ambiente), true),
    ).toBe("Accesso a Google non concesso (permesso): access_denied");
    const chiusa: ClientGsi = {
      initTokenClient: (o) => ({
        requestAccessToken: () => o.error_callback?.({ type: "popup_closed" }),
      }),
    };
    expect(
      await esito(new PermessiDrive(prova({ edizione: "browser", gsi: chiusa }).ambiente), true),
    ).toBe("Accesso a Google non concesso (permesso): popup_closed");
  });
});

describe("the token cache in local storage", () => {
  it("keeps only usable tokens across a reload, and forgets them as time passes", () => {
    const archivio = new ArchivioProva();
    const p = prova({ archivio });
    const permessi = new PermessiDrive(p.ambiente);
    permessi.cache.set("anna@example.com", { v: "a", scade: ORA + 600_000 });
    permessi.cache.set("", { v: "a", scade: ORA + 600_000 });
    permessi.cache.set("bruno@example.com", { v: "b", scade: ORA + 30_000 });
    permessi.ultimo = "anna@example.com";
    permessi.salvaPermessi();
    expect(JSON.parse(archivio.getItem(chiavePermessi)!)).toEqual({
      ultimo: "anna@example.com",
      token: {
        "anna@example.com": { v: "a", scade: ORA + 600_000 },
        "": { v: "a", scade: ORA + 600_000 },
      },
    });
    expect(archivio.getItem(chiaveUltimo)).toBe("anna@example.com");

    const ricaricata = new PermessiDrive(prova({ archivio }).ambiente);
    expect(ricaricata.ultimo).toBe("anna@example.com");
    expect([...ricaricata.cache.keys()].sort()).toEqual(["", "anna@example.com"]);

    // Ten minutes later nothing is usable: the key goes, the last account stays.
    const dopo = prova({ archivio });
    dopo.tempo.ora = ORA + 600_000;
    const vuota = new PermessiDrive(dopo.ambiente);
    expect(vuota.cache.size).toBe(0);
    expect(archivio.getItem(chiavePermessi)).toBeNull();
    expect(vuota.ultimo).toBe("anna@example.com");
  });

  it.each([
    ["not JSON", "{x"],
    [
      "tokens of the wrong shape",
      JSON.stringify({ ultimo: 3, token: { a: { v: 1, scade: "x" }, b: null } }),
    ],
  ])("ignores %s", (_nome, grezzo) => {
    const archivio = new ArchivioProva();
    archivio.setItem(chiavePermessi, grezzo);
    archivio.setItem(chiaveUltimo, "ultimo@example.com");
    const permessi = new PermessiDrive(prova({ archivio }).ambiente);
    expect(permessi.cache.size).toBe(0);
    expect(permessi.ultimo).toBe("ultimo@example.com");
    expect(archivio.getItem(chiavePermessi)).toBeNull();
  });

  it("a storage that refuses everything costs nothing but the cache", async () => {
    const rotto: ArchivioLocale = {
      getItem: () => {
        throw new Error("negato");
      },
      setItem: () => {
        throw new Error("pieno");
      },
      removeItem: () => {
        throw new Error("negato");
      },
    };
    const p = prova({ comandi: { google_consenso: token("t") } });
    const permessi = new PermessiDrive({ ...p.ambiente, archivio: rotto });
    expect(await permessi.tokenDrive(true)).toBe("t");
  });
});

describe("valoriPkce", () => {
  it("makes a 43-character verifier and its S256 challenge", async () => {
    const v = await valoriPkce({
      casuali: (n) => new Uint8Array(n),
      sha256: async (d) => new Uint8Array(createHash("sha256").update(d).digest()),
    });
    expect(v.verificatore).toBe("A".repeat(43));
    expect(v.sfida).toBe(createHash("sha256").update("A".repeat(43)).digest("base64url"));
    expect(v.stato).toBe("A".repeat(22));
  });
});
