// The worker that derives keys for the page (see derivazione.ts). It holds
// no state beyond the library; each key is transferred to the page, which
// leaves nothing of it behind here.

import { eseguiDerivazione, type RichiestaDerivazione } from "./derivazione";
import { sodioPronto } from "./primitivi";

const ambito = globalThis as unknown as {
  addEventListener(tipo: "message", fn: (ev: MessageEvent<RichiestaDerivazione>) => void): void;
  postMessage(messaggio: unknown, trasferiti?: Transferable[]): void;
};

ambito.addEventListener("message", (ev) => {
  void sodioPronto().then(() => {
    const risposta = eseguiDerivazione(ev.data);
    ambito.postMessage(risposta, "chiave" in risposta ? [risposta.chiave.buffer] : []);
  });
});
