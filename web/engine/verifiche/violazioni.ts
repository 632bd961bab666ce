// The breach check by k-anonymity range queries: only the first five
// characters of each password's SHA-1 leave the machine, never the password
// or its whole hash; padded answers hide how many suffixes a prefix has.
// The range address comes from the outside-services configuration, since
// the engine does not know which build it runs in.

export interface VoceViolazioni {
  chiave: string;
  valore: string;
}

const LUNGHEZZA_PREFISSO = 5;

async function hashHex(algoritmo: "SHA-1" | "SHA-256", testo: string): Promise<string> {
  const byte = new TextEncoder().encode(testo);
  const hash = new Uint8Array(await crypto.subtle.digest(algoritmo, byte));
  byte.fill(0);
  return Array.from(hash, (b) => b.toString(16).padStart(2, "0")).join("");
}

/** The SHA-256 of a text's UTF-8, as 64 lower-case hexadecimal characters. */
export function sha256Hex(testo: string): Promise<string> {
  return hashHex("SHA-256", testo);
}

/** Suffix → count from one range answer; padding lines count 0, bad counts too. */
export function leggiRisposta(testo: string): Map<string, number> {
  const conteggi = new Map<string, number>();
  for (const riga of testo.split("\n")) {
    const [suffisso = "", volte = ""] = riga.replace(/\r$/u, "").trim().split(":");
    const chiave = suffisso.trim().toUpperCase();
    if (chiave === "" || conteggi.has(chiave)) continue;
    const n = volte.trim();
    conteggi.set(chiave, /^\d+$/u.test(n) ? Number(n) : 0);
  }
  return conteggi;
}

/**
 * How many times each value was seen in breaches, by its key. One query per
 * distinct prefix, one after another; the first unsuccessful answer fails the
 * whole check, and network failures of `recupera` pass through.
 */
export async function controllaViolazioni(
  voci: readonly VoceViolazioni[],
  indirizzo: string,
  recupera: typeof fetch = (...a) => fetch(...a),
  progresso: (fatte: number, totale: number) => void = () => {},
): Promise<Map<string, number>> {
  const hash = await Promise.all(
    voci.map(async (v) => (await hashHex("SHA-1", v.valore)).toUpperCase()),
  );
  const prefissi = [...new Set(hash.map((h) => h.slice(0, LUNGHEZZA_PREFISSO)))];
  const base = indirizzo.replace(/\/+$/u, "");
  const risposte = new Map<string, Map<string, number>>();
  for (const prefisso of prefissi) {
    const r = await recupera(`${base}/range/${prefisso}`, {
      method: "GET",
      headers: { "Add-Padding": "true" },
      cache: "no-store",
      credentials: "omit",
      referrerPolicy: "no-referrer",
    });
    if (!r.ok) throw new Error(`Have I Been Pwned ha risposto ${r.status}`);
    risposte.set(prefisso, leggiRisposta(await r.text()));
    progresso(risposte.size, prefissi.length);
  }
  const esito = new Map<string, number>();
  voci.forEach((v, i) => {
    const h = hash[i] ?? "";
    const conteggi = risposte.get(h.slice(0, LUNGHEZZA_PREFISSO));
    esito.set(v.chiave, conteggi?.get(h.slice(LUNGHEZZA_PREFISSO)) ?? 0);
  });
  return esito;
}
