// Google Identity Services in a plain browser: its OAuth client is loaded
// once per page from Google's accounts host, on first need.

import { ErroreLuogo } from "../engine/base";
import type { ClientGsi } from "./permessi-drive";

let caricamento: Promise<ClientGsi> | null = null;

function clientPresente(): ClientGsi | null {
  const g = (globalThis as { google?: { accounts?: { oauth2?: ClientGsi } } }).google;
  return g?.accounts?.oauth2 ?? null;
}

/** The OAuth client: already on the page, or from its script (loaded asynchronously). */
export function caricaGsi(indirizzo: string): Promise<ClientGsi> {
  const presente = clientPresente();
  if (presente !== null) return Promise.resolve(presente);
  caricamento ??= new Promise<ClientGsi>((ok, ko) => {
    const script = document.createElement("script");
    script.src = indirizzo;
    script.async = true;
    script.onload = () => {
      const client = clientPresente();
      if (client !== null) ok(client);
      else ko(new ErroreLuogo("Servizio di accesso di Google non disponibile (rete)."));
    };
    script.onerror = () => {
      // The next call tries again.
      caricamento = null;
      script.remove();
      ko(new ErroreLuogo("Servizio di accesso di Google non raggiungibile: controlla la rete."));
    };
    document.head.append(script);
  });
  return caricamento;
}
