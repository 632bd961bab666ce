// The one module that talks to the native host.
//
// In the desktop application the host injects `window.__MORVEL_OSPITE__`
// before the page's scripts run; its presence is how the page knows it runs
// in the app. Commands go to the host's command channel as one POST each:
// a JSON value comes back as JSON, file bytes as an ArrayBuffer, and a
// rejection as the plain text the promise rejects with.

const ORIGINE_CANALE = "ipc://localhost/";

export type FermaAscolto = () => void;

interface OspiteIniettato {
  ascolta(nome: string, fn: (dati: unknown) => void): FermaAscolto;
}

function ospite(): OspiteIniettato | undefined {
  const g = globalThis as { __MORVEL_OSPITE__?: OspiteIniettato };
  return g.__MORVEL_OSPITE__;
}

/** True when the page runs inside the desktop application. */
export function inApp(): boolean {
  return ospite() !== undefined;
}

/**
 * Calls a named host command with one object of named arguments. Resolves
 * with the answer (JSON value, or ArrayBuffer for file bytes); rejects with
 * the host's plain rejection text.
 */
export async function invoca<T = unknown>(
  nome: string,
  argomenti: Record<string, unknown> = {},
): Promise<T> {
  let risposta: Response;
  try {
    risposta = await fetch(ORIGINE_CANALE + encodeURIComponent(nome), {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(argomenti),
    });
  } catch (e) {
    throw String(e instanceof Error ? e.message : e);
  }
  const tipo = risposta.headers.get("Content-Type") ?? "";
  if (!risposta.ok) {
    throw await risposta.text();
  }
  if (tipo.startsWith("application/octet-stream")) {
    return (await risposta.arrayBuffer()) as T;
  }
  return (await risposta.json()) as T;
}

/**
 * Listens to a host event ("richiesta-chiusura", "browser-richiesta").
 * Outside the app there is no host: the returned function does nothing.
 */
export function ascolta(nome: string, fn: (dati: unknown) => void): FermaAscolto {
  const o = ospite();
  if (o === undefined) return () => {};
  return o.ascolta(nome, fn);
}
