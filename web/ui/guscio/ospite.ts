// The exit handshake's side of the native host: the can-exit flag, the end
// of the application and the held-close event. Outside the app there is no
// host, and these do nothing.

import { ascolta, inApp, invoca, type FermaAscolto } from "../../engine/luoghi";

/** Mirrors the manager's can-exit state to the host, which holds a close while it is false. */
export async function impostaPuoUscire(valore: boolean): Promise<void> {
  if (!inApp()) return;
  await invoca("imposta_puo_uscire", { valore });
}

/** Ends the application with exit code 0; the host never holds this exit. */
export async function comandoEsci(): Promise<void> {
  if (!inApp()) return;
  await invoca("esci");
}

/** Calls `fn` each time the host held a close of the window. */
export function suRichiestaChiusura(fn: () => void): FermaAscolto {
  return ascolta("richiesta-chiusura", () => fn());
}
