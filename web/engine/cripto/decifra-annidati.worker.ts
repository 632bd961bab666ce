// A worker of the pool that opens many nested values for the page (see
// decifratori.ts). It keeps nothing between requests: the keys of each are
// wiped before it answers, and the pool ends the worker once its batch is
// done, with whatever text the answer was made of.

import { eseguiAnnidati, type RichiestaAnnidati } from "./decifra-annidati";
import { sodioPronto } from "./primitivi";

const ambito = globalThis as unknown as {
  addEventListener(tipo: "message", fn: (ev: MessageEvent<RichiestaAnnidati>) => void): void;
  postMessage(messaggio: unknown, trasferiti?: Transferable[]): void;
};

// Loaded as soon as the worker starts: the pool starts while the password's
// key is derived, so the library is ready when the key arrives.
const pronto = sodioPronto();

ambito.addEventListener("message", (ev) => {
  void pronto.then(
    () => {
      const risposta = eseguiAnnidati(ev.data);
      ambito.postMessage(risposta, [risposta.testi.lunghezze.buffer]);
    },
    () => {
      // Without the library nothing opens here: the keys go, and the page
      // opens every value itself.
      for (const k of ev.data.chiavi) k.fill(0);
      ambito.postMessage({ id: ev.data.id, errore: true });
    },
  );
});
