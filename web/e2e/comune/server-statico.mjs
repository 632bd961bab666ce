// Serves the built dist/ on 127.0.0.1 for the browser tests; over https
// when given a key and certificate.
import { createServer } from "node:http";
import { createServer as creaServerTls } from "node:https";
import { readFile } from "node:fs/promises";
import { extname, join, normalize, resolve } from "node:path";

const TIPI = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".webmanifest": "application/manifest+json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".woff2": "font/woff2",
  ".wasm": "application/wasm",
};

export async function avviaServer(
  radice = resolve(import.meta.dirname, "../../../dist"),
  { tls = null } = {},
) {
  const rispondi = async (req, res) => {
    try {
      const url = new URL(req.url ?? "/", "http://127.0.0.1");
      let percorso = decodeURIComponent(url.pathname);
      if (percorso.endsWith("/")) percorso += "index.html";
      const pieno = normalize(join(radice, percorso));
      if (!pieno.startsWith(radice)) throw new Error("fuori dalla radice");
      const corpo = await readFile(pieno);
      res.writeHead(200, { "Content-Type": TIPI[extname(pieno)] ?? "application/octet-stream" });
      res.end(corpo);
    } catch {
      res.writeHead(404, { "Content-Type": "text/plain" });
      res.end("non trovato");
    }
  };
  const server = tls ? creaServerTls(tls, rispondi) : createServer(rispondi);
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  const { port } = server.address();
  const schema = tls ? "https" : "http";
  return {
    url: `${schema}://127.0.0.1:${port}/`,
    chiudi: () => new Promise((ok) => server.close(ok)),
  };
}
