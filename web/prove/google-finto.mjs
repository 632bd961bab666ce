// A fake Google on 127.0.0.1 for the tests: the OAuth endpoints (consent,
// token with both grants, revocation), Drive "about" and the part of Drive v3
// that morvel uses, all in memory, with failures on demand. No dependency
// beyond node itself. Nothing here is part of a build.
//
// In a test:
//   const google = await avviaGoogleFinto({ clienti: [{ id, segreto }] });
//   google.origine                 // "http://127.0.0.1:<port>"
//   google.guasto({ percorso: "/upload/", stato: 500, volte: 1 });
//   await google.sospendi(); await google.riprendi();   // an outage, same port
//   await google.ferma();
//
// From another process (the C++ tests): `node google-finto.mjs --client-id X
// --client-secret Y` prints {"origine": …} on its first line and serves until
// its standard input closes; it is driven over HTTP under "/_finto/" (query
// or form parameters):
//   POST /_finto/guasto?percorso=&metodo=&stato=&corpo=&quota=1&ritardo=&volte=&tronca=1
//   POST /_finto/consenso?esito=consenti|rifiuta&email=
//   POST /_finto/risposta-token?senza=refresh_token|expires_in&expires_in=abc
//   POST /_finto/about?senza-email=1
//   POST /_finto/revoca            every permission and token becomes invalid
//   POST /_finto/permesso?email=   a refresh token for the account → {refresh_token}
//   POST /_finto/accesso?email=    an access token, as the browser's token client gives one
//   GET  /_finto/stato             what it saw and holds (JSON)
//   GET  /_finto/file?id=          a Drive file with content, properties, revisions

import { createHash, randomBytes } from "node:crypto";
import { createServer } from "node:http";
import { pathToFileURL } from "node:url";

const AMBITO = "https://www.googleapis.com/auth/drive.file";
const CARTELLA = "application/vnd.google-apps.folder";
const URI_DESKTOP = "http://127.0.0.1:47391/ritorno";

const casuale = (n = 18) => randomBytes(n).toString("base64url");
const md5 = (b) => createHash("md5").update(b).digest("hex");
const sha256url = (t) => createHash("sha256").update(t, "utf8").digest("base64url");

/** The Drive id form: 33 characters of letters, digits, "_" and "-". */
const nuovoId = () => ("1" + casuale(32)).replace(/[^A-Za-z0-9_-]/g, "x").slice(0, 33);

/**
 * The part of Drive's query language morvel writes: clauses joined by
 * " and " among `'id' in parents`, `trashed = false`, `name = 'x'` and
 * `mimeType (=|!=) 'x'`, with "\'" and "\\" escapes. Anything else is refused
 * like Drive refuses it.
 */
export function analizzaQuery(q) {
  const clausole = [];
  let i = 0;
  const spazi = () => {
    while (q[i] === " ") i++;
  };
  const stringa = () => {
    if (q[i] !== "'") throw new Error("stringa attesa");
    i++;
    let s = "";
    while (i < q.length && q[i] !== "'") {
      if (q[i] === "\\") {
        i++;
        if (q[i] !== "'" && q[i] !== "\\") throw new Error("escape non valido");
      }
      s += q[i++];
    }
    if (q[i] !== "'") throw new Error("stringa non chiusa");
    i++;
    return s;
  };
  const parola = () => {
    const m = /^[A-Za-z]+|^!=|^=/.exec(q.slice(i));
    if (!m) throw new Error("parola attesa");
    i += m[0].length;
    return m[0];
  };
  for (;;) {
    spazi();
    if (q[i] === "'") {
      const id = stringa();
      spazi();
      if (parola() !== "in") throw new Error("in atteso");
      spazi();
      if (parola() !== "parents") throw new Error("parents atteso");
      clausole.push({ tipo: "genitore", valore: id });
    } else {
      const campo = parola();
      spazi();
      const op = parola();
      spazi();
      if (campo === "trashed" && op === "=") {
        const v = parola();
        if (v !== "false" && v !== "true") throw new Error("booleano atteso");
        clausole.push({ tipo: "cestino", valore: v === "true" });
      } else if ((campo === "name" || campo === "mimeType") && (op === "=" || op === "!=")) {
        clausole.push({ tipo: campo, op, valore: stringa() });
      } else {
        throw new Error(`clausola non gestita: ${campo} ${op}`);
      }
    }
    spazi();
    if (i >= q.length) return clausole;
    if (parola() !== "and") throw new Error("and atteso");
  }
}

function soddisfa(file, clausole) {
  return clausole.every((c) => {
    switch (c.tipo) {
      case "genitore":
        return file.parents.includes(c.valore);
      case "cestino":
        return file.trashed === c.valore;
      default: {
        const uguale = file[c.tipo] === c.valore;
        return c.op === "=" ? uguale : !uguale;
      }
    }
  });
}

/** The members of `file` that a Drive `fields` list names ("files(id,name)" → id, name). */
function scegliCampi(file, campi) {
  const tutto = {
    id: file.id,
    name: file.name,
    mimeType: file.mimeType,
    parents: file.parents,
    modifiedTime: file.modifiedTime,
    trashed: file.trashed,
  };
  if (file.mimeType !== CARTELLA) {
    tutto.md5Checksum = file.md5;
    tutto.size = String(file.contenuto.length);
  }
  if (Object.keys(file.appProperties).length > 0) tutto.appProperties = { ...file.appProperties };
  if (campi === null || campi === "*") return tutto;
  const nomi = campi.split(",").map((s) => s.trim());
  const scelti = {};
  for (const n of nomi) if (n in tutto) scelti[n] = tutto[n];
  return scelti;
}

/** The fields asked inside "files(…)" or "revisions(…)", or null for all. */
function campiInterni(fields, contenitore) {
  if (!fields) return null;
  const m = new RegExp(`${contenitore}\\(([^)]*)\\)`).exec(fields);
  return m ? m[1] : null;
}

/** Splits a multipart/related body (bytes) into its JSON metadata and its content bytes. */
export function leggiMultipart(corpo, tipo) {
  const m = /boundary=("?)([^";]+)\1/.exec(tipo ?? "");
  if (!m) throw new Error("boundary mancante");
  const limite = Buffer.from(`--${m[2]}`);
  const parti = [];
  let da = corpo.indexOf(limite);
  while (da >= 0) {
    const dopo = da + limite.length;
    if (corpo.subarray(dopo, dopo + 2).toString() === "--") break;
    const prossimo = corpo.indexOf(limite, dopo);
    if (prossimo < 0) throw new Error("parte non chiusa");
    let parte = corpo.subarray(dopo + 2, prossimo - 2); // CRLF after the boundary, before the next
    const fineTesta = parte.indexOf("\r\n\r\n");
    if (fineTesta < 0) throw new Error("testa della parte mancante");
    const testa = parte.subarray(0, fineTesta).toString();
    parte = parte.subarray(fineTesta + 4);
    parti.push({ testa, dati: Buffer.from(parte) });
    da = prossimo;
  }
  if (parti.length !== 2) throw new Error(`attese 2 parti, trovate ${parti.length}`);
  if (!/application\/json/i.test(parti[0].testa)) throw new Error("la prima parte non è JSON");
  return { meta: JSON.parse(parti[0].dati.toString("utf8")), contenuto: parti[1].dati };
}

/** The body of Drive's full-storage refusal. */
export const CORPO_QUOTA = JSON.stringify({
  error: {
    code: 403,
    message: "The user's Drive storage quota has been exceeded.",
    errors: [{ domain: "usageLimits", reason: "storageQuotaExceeded" }],
  },
});

/**
 * Starts the fake. `clienti`: the OAuth clients it accepts ({id, segreto};
 * a web client has no secret). `email`: the account that consents.
 */
export async function avviaGoogleFinto({
  clienti = [],
  email = "utente@example.com",
  porta = 0,
} = {}) {
  const s = {
    email,
    consenso: "consenti",
    codici: new Map(), // code → {cliente, uri, sfida, email}
    rinnovi: new Map(), // refresh token → {cliente, email, revocato}
    accessi: new Map(), // access token → {email, scade, rinnovo}
    file: new Map(), // id → file
    guasti: [],
    richieste: [], // {metodo, percorso, query, modulo}
    consensi: [], // the raw query strings of the consent requests
    rispostaToken: { senza: [], expiresIn: undefined },
    aboutSenzaEmail: false,
    ultimoCorpoToken: null,
    tempo: 0,
  };

  const cliente = (id) => clienti.find((c) => c.id === id);
  const ora = () => new Date(Date.now() + s.tempo).toISOString();

  const server = createServer((req, res) => {
    gestisci(req, res).catch((e) => {
      if (!res.headersSent) json(res, 500, { error: { code: 500, message: String(e) } });
      else res.destroy();
    });
  });

  function intestazioniCors(req) {
    const origine = req.headers.origin;
    return origine
      ? {
          "Access-Control-Allow-Origin": origine,
          "Access-Control-Expose-Headers": "Content-Length, Content-Type",
          Vary: "Origin",
        }
      : {};
  }

  function json(res, stato, valore, extra = {}) {
    const corpo = Buffer.from(JSON.stringify(valore));
    res.writeHead(stato, {
      "Content-Type": "application/json; charset=UTF-8",
      "Content-Length": corpo.length,
      ...intestazioniCors(res.req),
      ...extra,
    });
    res.end(corpo);
  }

  const erroreDrive = (res, stato, motivo, messaggio) =>
    json(res, stato, { error: { code: stato, message: messaggio, errors: [{ reason: motivo }] } });

  async function leggiCorpo(req) {
    const pezzi = [];
    for await (const p of req) pezzi.push(p);
    return Buffer.concat(pezzi);
  }

  function tokenDi(req) {
    const m = /^Bearer (.+)$/.exec(req.headers.authorization ?? "");
    if (!m) return null;
    const a = s.accessi.get(m[1]);
    if (!a || a.scade < Date.now() + s.tempo) return null;
    if (a.rinnovo && s.rinnovi.get(a.rinnovo)?.revocato) return null;
    return a;
  }

  function emettiToken(cl, email, rinnovo) {
    const token = "ya29." + casuale(24);
    s.accessi.set(token, { email, scade: Date.now() + s.tempo + 3599_000, rinnovo });
    const r = { access_token: token, token_type: "Bearer", scope: AMBITO };
    if (!s.rispostaToken.senza.includes("expires_in")) {
      r.expires_in = s.rispostaToken.expiresIn ?? 3599;
    }
    return r;
  }

  function guastoPer(req, percorso) {
    const g = s.guasti.find(
      (x) =>
        (x.volte === undefined || x.volte > 0) &&
        (!x.metodo || x.metodo === req.method) &&
        percorso.startsWith(x.percorso),
    );
    if (g && g.volte !== undefined) g.volte--;
    return g;
  }

  async function gestisci(req, res) {
    const url = new URL(req.url, "http://127.0.0.1");
    const percorso = url.pathname;
    const corpo = await leggiCorpo(req);

    if (req.method === "OPTIONS") {
      res.writeHead(204, {
        ...intestazioniCors(req),
        "Access-Control-Allow-Methods": "GET, POST, PATCH, DELETE, OPTIONS",
        "Access-Control-Allow-Headers": req.headers["access-control-request-headers"] ?? "*",
        "Access-Control-Max-Age": "600",
      });
      res.end();
      return;
    }

    if (percorso.startsWith("/_finto/")) return amministra(req, res, url, corpo);

    const modulo = /x-www-form-urlencoded/.test(req.headers["content-type"] ?? "")
      ? Object.fromEntries(new URLSearchParams(corpo.toString("utf8")))
      : null;
    s.richieste.push({
      metodo: req.method,
      percorso,
      query: url.search,
      modulo,
      byte: corpo.length,
    });

    const g = guastoPer(req, percorso);
    if (g) {
      if (g.ritardo) await new Promise((ok) => setTimeout(ok, g.ritardo));
      if (g.tronca) {
        // A head that promises more than the body brings, then a cut.
        res.writeHead(200, { "Content-Type": "application/octet-stream", "Content-Length": 1000 });
        res.write(Buffer.alloc(10));
        setTimeout(() => res.destroy(), 10);
        return;
      }
      if (g.stato) {
        const testo = g.quota
          ? CORPO_QUOTA
          : (g.corpo ?? JSON.stringify({ error: { code: g.stato } }));
        res.writeHead(g.stato, {
          "Content-Type": "application/json; charset=UTF-8",
          ...intestazioniCors(req),
        });
        res.end(testo);
        return;
      }
    }

    if (percorso === "/o/oauth2/v2/auth" && req.method === "GET") return consenso(res, url);
    if (percorso === "/token" && req.method === "POST") return token(res, modulo ?? {});
    if (percorso === "/revoke" && req.method === "POST") return revoca(res, modulo ?? {});
    if (percorso.startsWith("/drive/v3/") || percorso.startsWith("/upload/drive/v3/")) {
      const accesso = tokenDi(req);
      if (!accesso) {
        return erroreDrive(
          res,
          401,
          "authError",
          "Request had invalid authentication credentials.",
        );
      }
      return drive(req, res, url, corpo, accesso);
    }
    json(res, 404, { error: "not_found" });
  }

  function consenso(res, url) {
    s.consensi.push(url.search.slice(1));
    const p = url.searchParams;
    const cl = cliente(p.get("client_id"));
    const uri = p.get("redirect_uri") ?? "";
    if (!cl) return json(res, 401, { error: "invalid_client" });
    if (!/^http:\/\/127\.0\.0\.1(:\d+)?\//.test(uri))
      return json(res, 400, { error: "redirect_uri_mismatch" });
    const torna = (pezzi, frammento) => {
      const q = new URLSearchParams(pezzi).toString();
      res.writeHead(302, { Location: frammento ? `${uri}#${q}` : `${uri}?${q}` });
      res.end();
    };
    const stato = p.get("state") ?? "";
    const implicito = p.get("response_type") === "token";
    if (p.get("scope") !== AMBITO)
      return torna({ error: "invalid_scope", state: stato }, implicito);
    if (s.consenso === "rifiuta") return torna({ error: "access_denied", state: stato }, implicito);
    if (implicito) {
      const t = emettiToken(cl, s.email, null);
      return torna(
        { access_token: t.access_token, token_type: "Bearer", expires_in: "3599", state: stato },
        true,
      );
    }
    if (p.get("response_type") !== "code" || p.get("code_challenge_method") !== "S256") {
      return torna({ error: "invalid_request", state: stato }, false);
    }
    const codice = "4/" + casuale(24);
    s.codici.set(codice, { cliente: cl.id, uri, sfida: p.get("code_challenge"), email: s.email });
    torna({ state: stato, code: codice, scope: AMBITO }, false);
  }

  function token(res, m) {
    s.ultimoCorpoToken = m;
    const cl = cliente(m.client_id);
    if (!cl || (cl.segreto !== undefined && cl.segreto !== m.client_secret)) {
      return json(res, 401, {
        error: "invalid_client",
        error_description: "The OAuth client was not found.",
      });
    }
    if (m.grant_type === "authorization_code") {
      const c = s.codici.get(m.code ?? "");
      s.codici.delete(m.code ?? "");
      if (!c || c.cliente !== cl.id || c.uri !== m.redirect_uri) {
        return json(res, 400, { error: "invalid_grant", error_description: "Bad Request" });
      }
      if (sha256url(m.code_verifier ?? "") !== c.sfida) {
        return json(res, 400, {
          error: "invalid_grant",
          error_description: "Invalid code verifier.",
        });
      }
      const rinnovo = "1//" + casuale(30);
      s.rinnovi.set(rinnovo, { cliente: cl.id, email: c.email, revocato: false });
      const r = emettiToken(cl, c.email, rinnovo);
      if (!s.rispostaToken.senza.includes("refresh_token")) r.refresh_token = rinnovo;
      return json(res, 200, r);
    }
    if (m.grant_type === "refresh_token") {
      const r = s.rinnovi.get(m.refresh_token ?? "");
      if (!r || r.revocato || r.cliente !== cl.id) {
        return json(res, 400, {
          error: "invalid_grant",
          error_description: "Token has been expired or revoked.",
        });
      }
      return json(res, 200, emettiToken(cl, r.email, m.refresh_token));
    }
    json(res, 400, { error: "unsupported_grant_type" });
  }

  function revoca(res, m) {
    const r = s.rinnovi.get(m.token ?? "");
    if (r) {
      r.revocato = true;
      return json(res, 200, {});
    }
    if (s.accessi.delete(m.token ?? "")) return json(res, 200, {});
    json(res, 400, { error: "invalid_token" });
  }

  function nuovoFile(meta, contenuto, email) {
    const file = {
      id: nuovoId(),
      proprietario: email,
      name: meta.name ?? "Untitled",
      mimeType: meta.mimeType ?? "application/octet-stream",
      parents: Array.isArray(meta.parents) && meta.parents.length > 0 ? meta.parents : ["root"],
      trashed: false,
      appProperties: {},
      contenuto: Buffer.alloc(0),
      md5: md5(Buffer.alloc(0)),
      modifiedTime: ora(),
      revisioni: [],
    };
    applicaProprieta(file, meta.appProperties);
    if (file.mimeType !== CARTELLA) nuovaRevisione(file, contenuto ?? Buffer.alloc(0));
    s.file.set(file.id, file);
    return file;
  }

  function applicaProprieta(file, p) {
    if (!p || typeof p !== "object") return;
    for (const [k, v] of Object.entries(p)) {
      if (v === null) delete file.appProperties[k];
      else file.appProperties[k] = String(v);
    }
  }

  function nuovaRevisione(file, contenuto) {
    // Distinct, increasing times even within one millisecond.
    s.tempo += 1;
    file.contenuto = Buffer.from(contenuto);
    file.md5 = md5(file.contenuto);
    file.modifiedTime = ora();
    file.revisioni.push({
      id: String((file.revisioni.at(-1)?.numero ?? 0) + 1),
      numero: (file.revisioni.at(-1)?.numero ?? 0) + 1,
      modifiedTime: file.modifiedTime,
      md5Checksum: file.md5,
      dati: file.contenuto,
    });
  }

  function pagina(res, elenco, url, chiave, campi, scegli = scegliCampi) {
    const dimensione = Math.min(Number(url.searchParams.get("pageSize") ?? 100) || 100, 1000);
    const da = Number(url.searchParams.get("pageToken") ?? 0) || 0;
    const fetta = elenco.slice(da, da + dimensione);
    const risposta = { [chiave]: fetta.map((x) => scegli(x, campi)) };
    if (da + dimensione < elenco.length) risposta.nextPageToken = String(da + dimensione);
    json(res, 200, risposta);
  }

  async function drive(req, res, url, corpo, accesso) {
    const p = url.pathname.replace(/^\/upload/, "");
    const caricamento = url.pathname.startsWith("/upload/");
    const fields = url.searchParams.get("fields");
    const mio = (id) => {
      const f = s.file.get(id);
      return f && f.proprietario === accesso.email ? f : null;
    };

    if (p === "/drive/v3/about")
      return json(
        res,
        200,
        s.aboutSenzaEmail ? { user: {} } : { user: { emailAddress: accesso.email } },
      );

    if (p === "/drive/v3/files" && req.method === "GET") {
      let clausole;
      try {
        clausole = analizzaQuery(url.searchParams.get("q") ?? "");
      } catch (e) {
        return erroreDrive(res, 400, "invalid", `Invalid Value: ${e.message}`);
      }
      if (url.searchParams.get("spaces") !== "drive")
        return erroreDrive(res, 400, "invalid", "spaces");
      const elenco = [...s.file.values()].filter(
        (f) => f.proprietario === accesso.email && soddisfa(f, clausole),
      );
      return pagina(res, elenco, url, "files", campiInterni(fields, "files"));
    }

    // The parts of an upload, or null once a 400 has answered a bad body.
    const multipart = () => {
      try {
        return leggiMultipart(corpo, req.headers["content-type"]);
      } catch (e) {
        erroreDrive(res, 400, "badContent", e.message);
        return null;
      }
    };
    const media = (dati) => {
      res.writeHead(200, {
        "Content-Type": "application/octet-stream",
        "Content-Length": dati.length,
        ...intestazioniCors(req),
      });
      res.end(dati);
    };

    if (p === "/drive/v3/files" && req.method === "POST") {
      if (caricamento) {
        const parti = multipart();
        if (parti === null) return;
        const f = nuovoFile(parti.meta, parti.contenuto, accesso.email);
        return json(res, 200, scegliCampi(f, fields));
      }
      const f = nuovoFile(JSON.parse(corpo.toString("utf8") || "{}"), null, accesso.email);
      return json(res, 200, scegliCampi(f, fields));
    }

    const m = /^\/drive\/v3\/files\/([^/]+)(?:\/revisions(?:\/([^/]+))?)?$/.exec(p);
    if (!m) return erroreDrive(res, 404, "notFound", "Not Found");
    const file = mio(m[1]);
    if (!file || file.trashed) return erroreDrive(res, 404, "notFound", `File not found: ${m[1]}.`);
    const revisioni = p.includes("/revisions");

    if (!revisioni && req.method === "GET") {
      if (url.searchParams.get("alt") === "media") return media(file.contenuto);
      return json(res, 200, scegliCampi(file, fields));
    }
    if (!revisioni && req.method === "PATCH") {
      if (caricamento) {
        const parti = multipart();
        if (parti === null) return;
        applicaProprieta(file, parti.meta.appProperties);
        nuovaRevisione(file, parti.contenuto);
        return json(res, 200, scegliCampi(file, fields));
      }
      const meta = JSON.parse(corpo.toString("utf8") || "{}");
      applicaProprieta(file, meta.appProperties);
      return json(res, 200, scegliCampi(file, fields));
    }
    if (!revisioni && req.method === "DELETE") {
      s.file.delete(file.id);
      res.writeHead(204, intestazioniCors(req));
      return res.end();
    }
    if (revisioni && !m[2] && req.method === "GET") {
      return pagina(
        res,
        file.revisioni,
        url,
        "revisions",
        campiInterni(fields, "revisions"),
        (r, campi) => {
          const tutto = {
            id: r.id,
            modifiedTime: r.modifiedTime,
            md5Checksum: r.md5Checksum,
            size: String(r.dati.length),
          };
          if (campi === null) return tutto;
          return Object.fromEntries(
            campi
              .split(",")
              .filter((n) => n in tutto)
              .map((n) => [n, tutto[n]]),
          );
        },
      );
    }
    const rev = file.revisioni.find((r) => r.id === m[2]);
    if (!rev) return erroreDrive(res, 404, "notFound", "Revision not found.");
    if (req.method === "GET" && url.searchParams.get("alt") === "media") return media(rev.dati);
    if (req.method === "DELETE") {
      if (file.revisioni.length === 1)
        return erroreDrive(
          res,
          400,
          "cannotDeleteOnlyRevision",
          "The last revision cannot be deleted.",
        );
      file.revisioni = file.revisioni.filter((r) => r !== rev);
      res.writeHead(204, intestazioniCors(req));
      return res.end();
    }
    erroreDrive(res, 405, "methodNotAllowed", "Method not allowed");
  }

  function descriviFile(f) {
    return {
      id: f.id,
      name: f.name,
      mimeType: f.mimeType,
      parents: f.parents,
      appProperties: f.appProperties,
      md5Checksum: f.md5,
      contenuto: f.contenuto.toString("base64"),
      revisioni: f.revisioni.map((r) => ({
        id: r.id,
        modifiedTime: r.modifiedTime,
        md5Checksum: r.md5Checksum,
      })),
    };
  }

  function amministra(req, res, url, corpo) {
    const p = Object.fromEntries(url.searchParams);
    if (/x-www-form-urlencoded/.test(req.headers["content-type"] ?? "")) {
      Object.assign(p, Object.fromEntries(new URLSearchParams(corpo.toString("utf8"))));
    }
    switch (url.pathname) {
      case "/_finto/guasto":
        controllo.guasto({
          percorso: p.percorso ?? "/",
          metodo: p.metodo,
          stato: p.stato ? Number(p.stato) : undefined,
          corpo: p.corpo,
          quota: p.quota === "1",
          ritardo: p.ritardo ? Number(p.ritardo) : undefined,
          volte: p.volte ? Number(p.volte) : undefined,
          tronca: p.tronca === "1",
        });
        return json(res, 200, {});
      case "/_finto/consenso":
        if (p.esito) s.consenso = p.esito;
        if (p.email) s.email = p.email;
        return json(res, 200, {});
      case "/_finto/risposta-token":
        s.rispostaToken = { senza: p.senza ? p.senza.split(",") : [], expiresIn: p.expires_in };
        return json(res, 200, {});
      case "/_finto/about":
        s.aboutSenzaEmail = p["senza-email"] === "1";
        return json(res, 200, {});
      case "/_finto/revoca":
        controllo.revoca();
        return json(res, 200, {});
      case "/_finto/permesso":
        return json(res, 200, { refresh_token: controllo.permesso(p.email ?? s.email) });
      case "/_finto/accesso":
        // What Google Identity Services' token client hands a page.
        return json(res, 200, emettiToken(clienti.at(-1), p.email ?? s.email, null));
      case "/_finto/stato":
        return json(res, 200, controllo.stato());
      case "/_finto/file": {
        const f = s.file.get(p.id ?? "");
        return f ? json(res, 200, descriviFile(f)) : json(res, 404, {});
      }
      default:
        return json(res, 404, {});
    }
  }

  const aperte = new Set();
  server.on("connection", (c) => {
    aperte.add(c);
    c.on("close", () => aperte.delete(c));
  });
  await new Promise((ok) => server.listen(porta, "127.0.0.1", ok));
  const portaScelta = server.address().port;

  const controllo = {
    origine: `http://127.0.0.1:${portaScelta}`,
    porta: portaScelta,
    dati: s,
    /** A failure for requests whose path begins with `percorso` (all `volte` times, or always). */
    guasto(g) {
      s.guasti.unshift(g);
    },
    togliGuasti() {
      s.guasti = [];
    },
    /** Every permission and access token becomes invalid, as a revocation in Google's account page. */
    revoca() {
      for (const r of s.rinnovi.values()) r.revocato = true;
      s.accessi.clear();
    },
    /** A file put straight into `email`'s Drive (for tests that need many); answers its id. */
    crea(meta, contenuto = null, email = s.email) {
      return nuovoFile(meta, contenuto, email).id;
    },
    /** A refresh token of the first client for `email`, as a consent would give. */
    permesso(email = s.email) {
      const rinnovo = "1//" + casuale(30);
      s.rinnovi.set(rinnovo, { cliente: clienti[0]?.id, email, revocato: false });
      return rinnovo;
    },
    /** Moves the fake's clock (token expiry, modification times) by `ms`. */
    avanza(ms) {
      s.tempo += ms;
    },
    file(id) {
      const f = s.file.get(id);
      return f ? descriviFile(f) : null;
    },
    /** Only the files whose name is `nome`. */
    fileChiamati(nome) {
      return [...s.file.values()].filter((f) => f.name === nome).map(descriviFile);
    },
    stato() {
      return {
        consensi: s.consensi,
        richieste: s.richieste.map((r) => ({
          metodo: r.metodo,
          percorso: r.percorso,
          query: r.query,
          byte: r.byte,
        })),
        ultimoCorpoToken: s.ultimoCorpoToken,
        rinnovi: [...s.rinnovi.entries()].map(([token, r]) => ({
          token,
          email: r.email,
          revocato: r.revocato,
        })),
        file: [...s.file.values()].map((f) => ({
          id: f.id,
          name: f.name,
          revisioni: f.revisioni.length,
        })),
      };
    },
    /** An outage: the port stops answering (open connections are cut); the state stays. */
    async sospendi() {
      await new Promise((ok) => {
        server.close(() => ok());
        for (const c of aperte) c.destroy();
      });
    },
    /** The end of the outage, on the same port. */
    async riprendi() {
      await new Promise((ok, ko) => {
        server.once("error", ko);
        server.listen(portaScelta, "127.0.0.1", () => {
          server.off("error", ko);
          ok();
        });
      });
    },
    async ferma() {
      if (server.listening) await controllo.sospendi();
    },
  };
  return controllo;
}

// As a program: clients from the command line, then serve until stdin closes.
if (import.meta.url === pathToFileURL(process.argv[1] ?? "").href) {
  const arg = (nome) => {
    const i = process.argv.indexOf(nome);
    return i > 0 ? process.argv[i + 1] : undefined;
  };
  const clienti = [];
  if (arg("--client-id"))
    clienti.push({ id: arg("--client-id"), segreto: arg("--client-secret") ?? "" });
  if (arg("--client-web")) clienti.push({ id: arg("--client-web") });
  const google = await avviaGoogleFinto({
    clienti,
    email: arg("--email") ?? "utente@example.com",
    porta: Number(arg("--porta") ?? 0),
  });
  process.stdout.write(JSON.stringify({ origine: google.origine }) + "\n");
  process.stdin.resume();
  process.stdin.on("end", () => void google.ferma().then(() => process.exit(0)));
  process.on("SIGTERM", () => void google.ferma().then(() => process.exit(0)));
}

export { AMBITO, URI_DESKTOP };
