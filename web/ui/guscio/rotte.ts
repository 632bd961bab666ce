// Routes of the interface and their URL fragments.

export type Vista = "cassaforti" | "login" | "aiuto" | "impostazioni";
export type Modo = "nuovo" | "modifica" | "versione";

export interface Rotta {
  vista: Vista;
  rec?: string;
  modo?: Modo;
  op?: string;
  ancora?: string;
}

/**
 * The route of a fragment. Anything unknown is the Bunch panel, and so is a
 * fragment with a piece that cannot be decoded (a stray "%"): a broken link
 * must never leave the page without a screen.
 */
export function rottaDi(hash: string): Rotta {
  const testo = hash.replace(/^#/, "").replace(/^\//, "");
  let pezzi: string[];
  try {
    pezzi = testo.split("/").map((p) => decodeURIComponent(p));
  } catch {
    return { vista: "cassaforti" };
  }
  const [a, b = "", c = "", d] = pezzi;
  if (a === "login") {
    if (b === "nuovo") return { vista: "login", modo: "nuovo" };
    const r: Rotta = { vista: "login" };
    if (b !== "") r.rec = b;
    if (c === "modifica" || c === "versione") r.modo = c;
    if (d !== undefined && d !== "") r.op = d;
    return r;
  }
  if (a === "aiuto") return b !== "" ? { vista: "aiuto", ancora: b } : { vista: "aiuto" };
  if (a === "impostazioni") return { vista: "impostazioni" };
  return { vista: "cassaforti" };
}

/** Whether every piece of a fragment decodes; one that does not is dropped from the address. */
export function frammentoLeggibile(hash: string): boolean {
  try {
    for (const p of hash.split("/")) decodeURIComponent(p);
    return true;
  } catch {
    return false;
  }
}

/** The fragment of a route; records and anchors are encoded. */
export function hashDi(r: Rotta): string {
  if (r.vista === "login") {
    if (r.modo === "nuovo") return "#/login/nuovo";
    let h = "#/login";
    if (r.rec !== undefined) h += "/" + encodeURIComponent(r.rec);
    if (r.modo === "modifica") h += "/modifica";
    if (r.modo === "versione" && r.rec !== undefined)
      h += "/versione/" + encodeURIComponent(r.op ?? "");
    return h;
  }
  if (r.vista === "aiuto" && r.ancora !== undefined)
    return "#/aiuto/" + encodeURIComponent(r.ancora);
  return "#/" + r.vista;
}

/** Whether going from one route to the other counts as a change of screen. */
export function rottaCambiata(prima: Rotta, dopo: Rotta): boolean {
  if (prima.vista !== dopo.vista || prima.rec !== dopo.rec || prima.modo !== dopo.modo) return true;
  return dopo.vista === "aiuto" && prima.ancora !== dopo.ancora;
}
