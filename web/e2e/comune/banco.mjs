// Builds the shell's test bench (web/e2e/banco) once per test file, into
// artefatti/banco, and serves it like the real page.
import { build } from "vite";
import { resolve } from "node:path";
import { avviaServer } from "./server-statico.mjs";

const radice = resolve(import.meta.dirname, "../../..");

export async function avviaBanco() {
  const uscita = resolve(radice, "artefatti/banco");
  await build({
    root: resolve(radice, "web/e2e/banco"),
    base: "./",
    logLevel: "error",
    configFile: false,
    // A test build: the page may be told of fakes on the loopback (the breach range).
    define: { __MORVEL_PROVA__: "true" },
    build: { outDir: uscita, emptyOutDir: true, target: "es2022", modulePreload: { polyfill: false } },
  });
  return avviaServer(uscita);
}
