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
    build: {
      outDir: uscita,
      emptyOutDir: true,
      target: "es2022",
      modulePreload: { polyfill: false },
    },
  });
  return avviaServer(uscita);
}

/** A synchronisation of "Casa" (b1) started by the user that reached one replica of two. */
export const SYNC_PARZIALE = {
  idBunch: "b1",
  etichetta: "Casa",
  passo: "fine",
  durata: 2300,
  fatto: 2,
  totale: 2,
  origine: "utente",
  esito: "parziale",
  copie: [
    { id: "c1", descrizione: "Drive", tipo: "drive", stato: "allineata", ricevuti: 2 },
    {
      id: "c2",
      descrizione: "Chiavetta",
      tipo: "disco",
      occasionale: true,
      stato: "irraggiungibile",
      causa: "non-trovata",
    },
  ],
};
