// The worker that derives keys for the page (see derivazione.ts). It holds
// no state beyond the library; each key is transferred to the page, which
// leaves nothing of it behind here.

import { eseguiDerivazione, type RichiestaDerivazione } from "./derivazione";
import { sodioPronto } from "./primitivi";

const ambito = globalThis as unknown as {
  addEventListener(tipo: "message", fn: (ev: MessageEvent<RichiestaDerivazione>) => void): void;
  postMessage(messaggio: unknown, trasferiti?: Transferable[]): void;
};

// The library loads as soon as the worker starts: a worker started ahead of
// an unlock has it ready when the password arrives.
const pronto = sodioPronto();

ambito.addEventListener("message", (ev) => {
  void pronto.then(() => {
    const risposta = eseguiDerivazione(ev.data);
    ambito.postMessage(risposta, "chiave" in risposta ? [risposta.chiave.buffer] : []);
  });
});
