// The one module that talks to the native host.
//
// In the desktop application the host injects `window.__MORVEL_OSPITE__`
// before the page's scripts run; its presence is how the page knows it runs
// in the app. Commands go to the host's command channel as one POST each,
// their arguments as JSON, or as the envelope when file bytes go with them:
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
 * The content type of the envelope: a command's arguments with raw bytes
 * beside them, so that file contents never travel as base64url inside JSON
 * (a third larger, and an encoding pass on each side). The body is:
 *
 *   4 bytes   N, the length of the JSON text, unsigned, most significant first
 *   N bytes   the JSON text of the arguments (UTF-8)
 *   the rest  the bytes: the command's `dati`, or for `luogo_scrivi_molti`
 *             every block one after the other, cut by `lunghezze`
 */
export const TIPO_BUSTA = "application/x-morvel-busta";

/** The envelope's body: the arguments, then every part of the bytes in order. */
export function busta(
  argomenti: Record<string, unknown>,
  parti: readonly Uint8Array[],
): Uint8Array {
  const testo = new TextEncoder().encode(JSON.stringify(argomenti));
  let lunghezza = 4 + testo.length;
  for (const p of parti) lunghezza += p.length;
  const corpo = new Uint8Array(lunghezza);
  new DataView(corpo.buffer).setUint32(0, testo.length);
  corpo.set(testo, 4);
  let dove = 4 + testo.length;
  for (const p of parti) {
    corpo.set(p, dove);
    dove += p.length;
  }
  return corpo;
}

/**
 * Calls a named host command with one object of named arguments. Resolves
 * with the answer (JSON value, or ArrayBuffer for file bytes); rejects with
 * the host's plain rejection text. With `byte`, the call goes as the
 * envelope: those bytes (one array, or parts taken one after the other) stand
 * for the command's byte argument, which is then left out of `argomenti`.
 */
export async function invoca<T = unknown>(
  nome: string,
  argomenti: Record<string, unknown> = {},
  byte?: Uint8Array | readonly Uint8Array[],
): Promise<T> {
  let risposta: Response;
  try {
    const richiesta: RequestInit =
      byte === undefined
        ? {
            method: "POST",
            headers: { "Content-Type": "application/json" },
            body: JSON.stringify(argomenti),
          }
        : {
            method: "POST",
            headers: { "Content-Type": TIPO_BUSTA },
            body: busta(argomenti, byte instanceof Uint8Array ? [byte] : byte) as BodyInit,
          };
    risposta = await fetch(ORIGINE_CANALE + encodeURIComponent(nome), richiesta);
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
