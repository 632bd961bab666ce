import { build, defineConfig, type Plugin } from "vite";
import { resolve } from "node:path";
import { fontiGooglePolitica } from "./web/integrations/configurazione-google";

const radice = __dirname;
// The test build of the interface (MORVEL_WEB_PROVA=1) goes to dist-prova/:
// it alone may be pointed at a fake Google on the loopback.
const prova = process.env.MORVEL_WEB_PROVA === "1";
const uscita = resolve(radice, prova ? "dist-prova" : "dist");
// The OAuth client of the browser sign-in, from the environment at build
// time; never committed. Without it a browser is not offered Google Drive.
const clientWeb = process.env.MORVEL_GOOGLE_CLIENT_WEB ?? "";
if (!/^[A-Za-z0-9._-]*$/.test(clientWeb)) {
  throw new Error("MORVEL_GOOGLE_CLIENT_WEB holds characters an OAuth client id never has");
}
const definizioni = {
  __MORVEL_PROVA__: JSON.stringify(prova),
  __MORVEL_GOOGLE_CLIENT_WEB__: JSON.stringify(clientWeb),
};

/**
 * The Google entries of the page's content-security policy come from the
 * Google configuration (web/integrations/configurazione-google.ts); a test
 * build may also reach a fake on the loopback.
 */
function politicaGoogle(): Plugin {
  const f = fontiGooglePolitica(prova);
  const voci: Record<string, string> = {
    "__GOOGLE_SCRIPT__": f.script.join(" "),
    "__GOOGLE_STILE__": f.stile.join(" "),
    "__GOOGLE_CONNESSIONI__": f.connessioni.join(" "),
    "__GOOGLE_CORNICI__": f.cornici.join(" "),
  };
  return {
    name: "morvel-politica-google",
    transformIndexHtml(html) {
      let uscitaHtml = html;
      for (const [segnaposto, valore] of Object.entries(voci)) {
        if (!uscitaHtml.includes(segnaposto)) throw new Error(`index.html: manca ${segnaposto}`);
        uscitaHtml = uscitaHtml.replaceAll(segnaposto, valore);
      }
      return uscitaHtml;
    },
  };
}

/**
 * The service worker is built on its own into "dist/sw.js": one classic
 * script with nothing to import, at the root so that its scope is the whole
 * interface, and under a fixed name so that the page can register it.
 */
function serviceWorker(): Plugin {
  return {
    name: "morvel-service-worker",
    apply: "build",
    async closeBundle() {
      await build({
        configFile: false,
        logLevel: "warn",
        publicDir: false,
        define: definizioni,
        build: {
          outDir: uscita,
          emptyOutDir: false,
          copyPublicDir: false,
          target: "es2022",
          sourcemap: false,
          lib: {
            entry: resolve(radice, "web/pwa/sw.ts"),
            formats: ["iife"],
            name: "morvelServiceWorker",
            fileName: () => "sw.js",
          },
        },
      });
    },
  };
}

/**
 * The page names its module by a path relative to its own file, which the
 * build resolves but the development server, whose root is web/public,
 * cannot reach; there it goes through the server's file-system prefix.
 */
function moduloInSviluppo(): Plugin {
  return {
    name: "morvel-modulo-in-sviluppo",
    apply: "serve",
    transformIndexHtml(html) {
      return html.replace('src="../app.ts"', `src="/@fs${resolve(radice, "web/app.ts")}"`);
    },
  };
}

// The page lives in web/public; files that are served as they are (icons,
// manifests) sit in web/public/statici. Built names follow one pattern:
// "assets/index-<hash>.js" is the whole application, "assets/core-<hash>.js"
// the command module that the page preloads, "assets/dist-js-<hash>.js" the
// dialog module that a screen loads on first use, "assets/index-<hash>.css"
// every style, and the fonts keep their subset names; the two workers (key
// derivation, appends to the private storage) keep their module names.
export default defineConfig({
  root: resolve(radice, "web/public"),
  publicDir: resolve(radice, "web/public/statici"),
  base: "./",
  plugins: [serviceWorker(), moduloInSviluppo(), politicaGoogle()],
  define: definizioni,
  build: {
    outDir: uscita,
    emptyOutDir: true,
    target: "es2022",
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    sourcemap: false,
    rollupOptions: {
      // The dialog module is an entry of its own so that it is built, whole
      // and under its name, whether or not a screen imports it yet.
      input: {
        index: resolve(radice, "web/public/index.html"),
        "dist-js": resolve(radice, "web/engine/luoghi/dialoghi-ospite.ts"),
      },
      preserveEntrySignatures: "exports-only",
      output: {
        entryFileNames: "assets/[name]-[hash].js",
        chunkFileNames: "assets/[name]-[hash].js",
        assetFileNames: "assets/[name]-[hash][extname]",
        manualChunks(id) {
          if (id.endsWith("/web/engine/luoghi/canale-ospite.ts")) return "core";
          return undefined;
        },
      },
    },
  },
  worker: { format: "es" },
  server: { fs: { allow: [radice] } },
});
