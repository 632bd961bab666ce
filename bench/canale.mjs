// The command channel, measured from the page of the real host (test build):
// the round trip of a main-thread command (`google_rinnovo_disponibile`,
// median of 1,000 sequential calls) and a 30 MiB binary answer (median of 5).
//
//   node bench/canale.mjs
//
// Needs build-prova/ (`make app-prova`). Prints figures; asserts nothing.

import { avviaApp, avviaXvfb, cartelleTemporanee } from "../web/e2e/comune/desktop.mjs";

const schermo = await avviaXvfb();
const cartelle = await cartelleTemporanee();
let app;
try {
  app = await avviaApp({ schermo, cartelle });
  const giro = await app.eseguiAsync(
    `const fatto = arguments[0];
     (async () => {
       const chiama = async (nome, argomenti) => {
         const r = await fetch("ipc://localhost/" + encodeURIComponent(nome), {
           method: "POST", headers: { "Content-Type": "application/json" },
           body: JSON.stringify(argomenti),
         });
         return r.headers.get("Content-Type").startsWith("application/octet-stream")
           ? r.arrayBuffer() : r.json();
       };
       const mediana = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
       for (let i = 0; i < 50; i++) await chiama("google_rinnovo_disponibile", {});
       const tempi = [];
       for (let i = 0; i < 1000; i++) {
         const t = performance.now();
         await chiama("google_rinnovo_disponibile", {});
         tempi.push(performance.now() - t);
       }
       const grandi = [];
       for (let i = 0; i < 5; i++) {
         const t = performance.now();
         const b = await chiama("prova:byte", { n: 30 * 1024 * 1024 });
         if (b.byteLength !== 30 * 1024 * 1024) throw new Error("lunghezza sbagliata");
         grandi.push(performance.now() - t);
       }
       return { giro: mediana(tempi), p95: [...tempi].sort((a, b) => a - b)[949], grande: mediana(grandi) };
     })().then(fatto, (e) => fatto({ errore: String(e) }));`,
  );
  if (giro.errore) throw new Error(giro.errore);
  console.log("command channel (from the page)");
  console.log(
    `  google_rinnovo_disponibile round trip  median ${giro.giro.toFixed(3)} ms, p95 ${giro.p95.toFixed(3)} ms (1,000 calls)`,
  );
  console.log(
    `  30 MiB binary answer                   median ${giro.grande.toFixed(1)} ms (5 calls), ${(30 / (giro.grande / 1000)).toFixed(0)} MiB/s`,
  );
} finally {
  await app?.chiudi();
  await cartelle.pulisci();
  await schermo.chiudi();
}
