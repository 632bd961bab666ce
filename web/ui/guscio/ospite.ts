// The exit handshake's side of the native host: the end of the application
// and the held-close event (the manager sends the can-exit flag). Outside
// the app there is no host, and these do nothing.

import { ascolta, inApp, invoca, type FermaAscolto } from "../../engine/luoghi";

/** Ends the application with exit code 0; the host never holds this exit. */
export async function comandoEsci(): Promise<void> {
  if (!inApp()) return;
  await invoca("esci");
}

/** Calls `fn` each time the host held a close of the window. */
export function suRichiestaChiusura(fn: () => void): FermaAscolto {
  return ascolta("richiesta-chiusura", () => fn());
}
