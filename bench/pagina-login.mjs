// The page the login screens' benches run in: 10,000 ready list entries
// of a stand-in open Bunch, and the build of a page around them.
import { writeFile } from "node:fs/promises";
import { join } from "node:path";
import { build } from "esbuild";

/**
 * Source text declaring `voci` (10,000 list entries in the list's order),
 * `c` (the open Bunch answering them), `finto` (the interface the screens
 * are given) and `fotogramma` (resolves after the next painted frame).
 */
export const LOGIN_FINTI = `
import { testataVuota } from "../engine/formato";
const voci = [];
for (let i = 0; i < 10000; i++) {
  const t = testataVuota(new Date(Date.UTC(2020, 0, 1) + i * 3600_000).toISOString());
  t.codice = String(i + 1);
  t.attr.descrizione.v = "Servizio " + ((i * 7919) % 10000);
  t.attr.organizzazione.v = "Org " + (i % 97);
  t.attr.utente.v = "utente" + (i % 13);
  t.attr.tipo.v = ["web", "banca", "posta", "lavoro"][i % 4];
  t.attr.urlAccesso.v = "https://servizio" + i + ".example.org/accesso";
  t.etichette = ["username", "password"];
  voci.push({ rec: "r" + i, testata: t, versione: "v" + i, hlc: "", eliminato: false, conflitti: 0, codiceDoppio: false });
}
voci.sort((a, b) => a.testata.attr.descrizione.v.localeCompare(b.testata.attr.descrizione.v, "it"));
const c = { id: "b", testata: { etichetta: "Prova" }, elenco: () => voci, corpo: () => null };
const finto = { vai() {}, ridisegna() {}, gestore: { aperta: c }, vitaSchermo: new AbortController().signal };
const fotogramma = () => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
`;

/**
 * Builds `sorgente` (a module resolved from the interface folder `ui`)
 * into `cartella` with a page loading it and the style sheet, and `css`
 * added after the sheet; `radice` is the element the interface is drawn in.
 */
export async function costruisciPagina(cartella, sorgente, ui, css = "", radice = "div") {
  await build({
    stdin: { contents: sorgente, resolveDir: ui, loader: "ts", sourcefile: "pagina.ts" },
    bundle: true,
    format: "esm",
    target: "es2022",
    outdir: cartella,
    entryNames: "pagina",
    loader: { ".woff2": "empty", ".woff": "empty" },
    logLevel: "error",
  });
  const stile = css === "" ? "" : `<style>${css}</style>`;
  await writeFile(
    join(cartella, "index.html"),
    `<!doctype html><html lang="it"><head><meta charset="utf-8"><link rel="stylesheet" href="pagina.css">${stile}</head><body><${radice} id="app"></${radice}><script type="module" src="pagina.js"></script></body></html>`,
  );
}
