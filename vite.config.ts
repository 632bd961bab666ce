import { defineConfig } from "vite";
import { resolve } from "node:path";

// The page lives in web/public; files that are served as they are (icons,
// manifests, the service worker) sit in web/public/statici.
export default defineConfig({
  root: resolve(__dirname, "web/public"),
  publicDir: resolve(__dirname, "web/public/statici"),
  base: "./",
  build: {
    outDir: resolve(__dirname, "dist"),
    emptyOutDir: true,
    target: "es2022",
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    sourcemap: false,
  },
  worker: { format: "es" },
  server: { fs: { allow: [resolve(__dirname)] } },
});
