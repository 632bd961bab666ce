// The worker that appends to private-storage files for the page (see
// accoda-sincrono.ts): sync access handles exist only here.

import { eseguiAccoda, type RichiestaAccoda } from "./accoda-sincrono";

const ambito = globalThis as unknown as {
  addEventListener(tipo: "message", fn: (ev: MessageEvent<RichiestaAccoda>) => void): void;
  postMessage(messaggio: unknown): void;
};

ambito.addEventListener("message", (ev) => {
  void eseguiAccoda(ev.data).then((r) => ambito.postMessage(r));
});
