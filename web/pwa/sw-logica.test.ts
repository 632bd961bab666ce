import { describe, expect, it } from "vitest";
import {
  NOME_CACHE,
  attiva,
  daGestire,
  rispondi,
  type CacheVista,
  type MagazzinoVisto,
  type RichiestaVista,
} from "./sw-logica";

const ORIGINE = "https://morvel.example";
const RADICE = `${ORIGINE}/`;

/** An in-memory cache storage keyed by URL, like the browser's for plain GETs. */
class MagazzinoMemoria implements MagazzinoVisto<RichiestaVista> {
  readonly cache = new Map<string, Map<string, Response>>();
  rifiutaScritture = false;

  open(nome: string): Promise<CacheVista<RichiestaVista>> {
    let voci = this.cache.get(nome);
    if (voci === undefined) {
      voci = new Map();
      this.cache.set(nome, voci);
    }
    const tabella = voci;
    return Promise.resolve({
      match: (r) => Promise.resolve(tabella.get(typeof r === "string" ? r : r.url)?.clone()),
      put: (r, risposta) => {
        if (this.rifiutaScritture) return Promise.reject(new Error("QuotaExceededError"));
        tabella.set(r.url, risposta);
        return Promise.resolve();
      },
    });
  }
  keys(): Promise<string[]> {
    return Promise.resolve([...this.cache.keys()]);
  }
  delete(nome: string): Promise<boolean> {
    return Promise.resolve(this.cache.delete(nome));
  }
  conservato(url: string): Response | undefined {
    return this.cache.get(NOME_CACHE)?.get(url);
  }
}

function richiesta(percorso: string, mode: RequestMode = "cors", method = "GET"): RichiestaVista {
  return { url: new URL(percorso, RADICE).href, method, mode };
}

function pagina(testo: string, status = 200): Response {
  return new Response(status === 204 ? null : testo, { status });
}

describe("daGestire", () => {
  it.each([
    ["a GET of the own origin", richiesta("/assets/index-x.js"), true],
    ["a navigation of the own origin", richiesta("/", "navigate"), true],
    ["a POST of the own origin", richiesta("/x", "cors", "POST"), false],
    ["a HEAD of the own origin", richiesta("/x", "cors", "HEAD"), false],
    ["a Drive request", richiesta("https://www.googleapis.com/drive/v3/files"), false],
    ["another port of the same host", richiesta("https://morvel.example:8443/"), false],
    ["a plain-http copy of the origin", richiesta("http://morvel.example/"), false],
    ["the host's command channel", richiesta("ipc://localhost/esci"), false],
  ])("%s → %s", (_caso, r, atteso) => {
    expect(daGestire(r, ORIGINE)).toBe(atteso);
  });
});

describe("rispondi", () => {
  async function esegui(
    r: RichiestaVista,
    rete: () => Promise<Response>,
    magazzino = new MagazzinoMemoria(),
  ): Promise<{ risposta: Promise<Response>; magazzino: MagazzinoMemoria }> {
    const lavori: Promise<unknown>[] = [];
    const risposta = rispondi(r, {
      magazzino,
      rete,
      radice: RADICE,
      attendi: (p) => lavori.push(p),
    });
    await risposta.catch(() => undefined);
    await Promise.all(lavori);
    return { risposta, magazzino };
  }

  const offline = (): Promise<Response> => Promise.reject(new TypeError("Failed to fetch"));

  it.each([
    ["a whole answer", 200, true],
    ["a missing file", 404, false],
    ["a server failure", 500, false],
    ["a partial answer", 206, false],
    ["an empty answer", 204, false],
  ])("online, %s (%i) is returned; stored: %s", async (_caso, status, conservato) => {
    const { risposta, magazzino } = await esegui(richiesta("/a.js"), () =>
      Promise.resolve(pagina("corpo", status)),
    );
    expect((await risposta).status).toBe(status);
    expect(magazzino.conservato(`${ORIGINE}/a.js`) !== undefined).toBe(conservato);
  });

  it("returns the answer whole to the page while its copy goes to the cache", async () => {
    const { risposta, magazzino } = await esegui(richiesta("/a.js"), () =>
      Promise.resolve(pagina("console.log(1)")),
    );
    expect(await (await risposta).text()).toBe("console.log(1)");
    expect(await magazzino.conservato(`${ORIGINE}/a.js`)?.text()).toBe("console.log(1)");
  });

  it("a fresh answer replaces an older copy, and an error page does not", async () => {
    const magazzino = new MagazzinoMemoria();
    await esegui(richiesta("/a.js"), () => Promise.resolve(pagina("v1")), magazzino);
    await esegui(richiesta("/a.js"), () => Promise.resolve(pagina("v2")), magazzino);
    await esegui(richiesta("/a.js"), () => Promise.resolve(pagina("rotto", 500)), magazzino);
    expect(await magazzino.conservato(`${ORIGINE}/a.js`)?.text()).toBe("v2");
  });

  it("a cache that refuses to store still lets the answer through", async () => {
    const magazzino = new MagazzinoMemoria();
    magazzino.rifiutaScritture = true;
    const { risposta } = await esegui(
      richiesta("/a.js"),
      () => Promise.resolve(pagina("x")),
      magazzino,
    );
    expect(await (await risposta).text()).toBe("x");
  });

  // Offline: what is in the cache ("/" and "/a.js") decides the answer.
  it.each([
    ["a stored script", richiesta("/a.js"), "script"],
    ["a stored page, navigated to", richiesta("/", "navigate"), "radice"],
    ["a navigation never stored", richiesta("/mai/vista", "navigate"), "radice"],
    ["a navigation with a query never stored", richiesta("/?x=1", "navigate"), "radice"],
    ["a script never stored", richiesta("/assets/altro.js"), "errore"],
    ["a style sheet never stored", richiesta("/assets/altro.css", "no-cors"), "errore"],
    ["a fetch of the root from a script", richiesta("/mai/vista"), "errore"],
  ])("offline, %s → %s", async (_caso, r, atteso) => {
    const magazzino = new MagazzinoMemoria();
    await esegui(richiesta("/", "navigate"), () => Promise.resolve(pagina("radice")), magazzino);
    await esegui(richiesta("/a.js"), () => Promise.resolve(pagina("script")), magazzino);
    const { risposta } = await esegui(r, offline, magazzino);
    if (atteso === "errore") {
      await expect(risposta).rejects.toThrow("Failed to fetch");
    } else {
      expect(await (await risposta).text()).toBe(atteso);
    }
  });

  it("offline with nothing stored, a navigation fails as the network failed", async () => {
    const { risposta } = await esegui(richiesta("/", "navigate"), offline);
    await expect(risposta).rejects.toThrow("Failed to fetch");
  });
});

describe("attiva", () => {
  it("deletes every other cache, keeps its own, then takes control", async () => {
    const magazzino = new MagazzinoMemoria();
    for (const nome of ["morvel-v0", NOME_CACHE, "altro"]) await magazzino.open(nome);
    const visti: string[][] = [];
    await attiva(magazzino, async () => {
      visti.push(await magazzino.keys());
    });
    expect(visti).toEqual([[NOME_CACHE]]);
  });
});
