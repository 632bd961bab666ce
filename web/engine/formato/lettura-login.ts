// The reading of stored login records, version 2 and the version 1 that
// came before: whatever a file holds becomes a well-formed header and body.

import {
  adesso,
  chiaviAttributi,
  comeTesto,
  dividiParoleChiave,
  normalizzaCodice,
  normalizzaEtichetta,
  testataVuota,
  type Attributo,
  type ChiaveAttributo,
  type CorpoLogin,
  type Elemento,
  type TestataLogin,
} from "./login";
import { membriInOrdine } from "./membri-in-ordine";
import { tempoCondiviso } from "./tempi-condivisi";

/** The code a version-1 login gets from its description. */
export function slugDescrizione(descrizione: string): string {
  const s = comeTesto(descrizione)
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "")
    .slice(0, 60)
    .replace(/-+$/, "");
  return s === "" ? "login" : s;
}

function oggetto(v: unknown): Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v)
    ? (v as Record<string, unknown>)
    : {};
}

function elementiGrezzi(corpo: unknown): Record<string, unknown>[] {
  const e = oggetto(corpo).elementi;
  return Array.isArray(e) ? e.map(oggetto) : [];
}

/**
 * Whether a parsed attribute is already what reading makes of it: a text
 * value and a time, no other member, in that order (a header written again
 * keeps the order it had). Such an object, fresh from the parser and held
 * by nobody else, is kept as it is: opening a Bunch reads every login's
 * header, and a copy of each of its attributes doubled what the collector
 * had to handle.
 */
function attributoGiaInForma(a: Record<string, unknown>): a is Attributo & Record<string, unknown> {
  if (typeof a.v !== "string" || typeof a.t !== "string" || a.t === "") return false;
  let n = 0;
  for (const chiave in a) {
    if ((n === 0 && chiave !== "v") || (n === 1 && chiave !== "t") || n === 2) return false;
    n++;
  }
  return n === 2 && Object.getPrototypeOf(a) === Object.prototype;
}

/**
 * A stored header as a version-2 header. Reading is tolerant: a damaged but
 * decryptable record still shows, with empty texts where fields are missing.
 * A version-1 header needs its body, which held some of the attributes.
 * Members of `salvata` already in their form are kept, not copied (as its
 * other members always were): give it what the parser just made.
 */
export function leggiTestataLogin(salvata: unknown, corpoSalvato?: unknown): TestataLogin {
  return testataDaSalvata(salvata, corpoSalvato, false);
}

/**
 * `leggiTestataLogin` for an object fresh from the parser that nobody else
 * holds: a version-2 header is made of that object itself, its members set
 * in place, not copied into a new one. Opening a Bunch reads every login's
 * header, and the copy was one more object per login for the collector.
 */
export function leggiTestataLoginAnalizzata(
  salvata: unknown,
  corpoSalvato?: unknown,
): TestataLogin {
  const semplice =
    typeof salvata === "object" &&
    salvata !== null &&
    Object.getPrototypeOf(salvata) === Object.prototype;
  return testataDaSalvata(salvata, corpoSalvato, semplice);
}

function testataDaSalvata(salvata: unknown, corpoSalvato: unknown, inPosto: boolean): TestataLogin {
  const s = oggetto(salvata);
  if (s.v === 2) {
    const creato = comeTesto(s.creato);
    const attrSalvati = oggetto(s.attr);
    // The parser's attribute object, holding just the attributes in order, is kept.
    const inOrdine = inPosto && membriInOrdine(attrSalvati, chiaviAttributi);
    const attr = (inOrdine ? attrSalvati : {}) as Record<ChiaveAttributo, Attributo>;
    // Equal times share one text: an attribute held by the caller is left
    // as it is, one fresh from the parser or made here takes the shared text.
    const tempi = [creato];
    for (let i = 0; i < chiaviAttributi.length; i++) {
      const k = chiaviAttributi[i]!;
      const a = oggetto(attrSalvati[k]);
      if (!attributoGiaInForma(a)) {
        attr[k] = { v: comeTesto(a.v), t: tempoCondiviso(tempi, comeTesto(a.t) || creato) };
        continue;
      }
      if (inPosto) a.t = tempoCondiviso(tempi, a.t);
      attr[k] = a;
    }
    const etichette = (Array.isArray(s.etichette) ? s.etichette : [])
      .map((e) => normalizzaEtichetta(comeTesto(e)))
      .filter((e) => e !== "");
    const codice = normalizzaCodice(comeTesto(s.codice));
    const modificato = tempoCondiviso(tempi, comeTesto(s.modificato));
    // Assigned in the spread's order: a member the object lacks comes last,
    // in this order, as the copy would have it.
    const testata = inPosto ? s : { ...s };
    testata.v = 2;
    testata.codice = codice;
    testata.attr = attr;
    testata.etichette = etichette;
    testata.creato = creato;
    testata.modificato = modificato;
    return testata as unknown as TestataLogin;
  }
  const creato = comeTesto(s.creato) || adesso();
  const m = comeTesto(s.modificato) || creato;
  const c = oggetto(corpoSalvato);
  const testata = testataVuota(creato);
  const da: [ChiaveAttributo, unknown][] = [
    ["descrizione", s.descrizione],
    ["organizzazione", s.organizzazione],
    ["utente", s.proprietario],
    ["entita", s.soggetto],
    ["tipo", s.tipo],
    ["urlAccesso", s.url],
    ["urlDocumentazione", c.urlDocumentazione],
    ["secondoLivello", c.verifica],
    ["istruzioni", c.istruzioni],
    ["note", c.note],
  ];
  for (const [k, v] of da) testata.attr[k] = { v: comeTesto(v).trim(), t: m };
  const parole = Array.isArray(s.parole) ? s.parole.map(comeTesto).join(" ") : s.parole;
  testata.attr.paroleChiave = { v: dividiParoleChiave(parole).join(" "), t: m };
  const etichette: string[] = [];
  for (const e of elementiGrezzi(corpoSalvato)) {
    if (e.scadenza) continue;
    const n = normalizzaEtichetta(comeTesto(e.etichetta));
    if (n !== "" && !etichette.includes(n)) etichette.push(n);
  }
  testata.etichette = etichette;
  if (s.obsoleto) testata.obsoleto = { dichiarato: m };
  testata.codice = slugDescrizione(comeTesto(s.descrizione));
  testata.modificato = m;
  return testata;
}

function testoNonVuoto(v: unknown): string | undefined {
  return typeof v === "string" && v !== "" ? v : undefined;
}

/** A time read from version 1 in the one stored form, or the fallback. */
function isoOppure(v: unknown, ripiego: string): string {
  const d = typeof v === "string" || typeof v === "number" ? new Date(v) : null;
  return d && !Number.isNaN(d.getTime()) ? d.toISOString() : ripiego;
}

/**
 * A stored body as a version-2 body; `d` (the header's `modificato`) stands
 * in for missing insertion times. Version-1 elements get ids from their
 * positions, and an expiry becomes obsolescence.
 */
export function leggiCorpoLogin(salvato: unknown, d: string): CorpoLogin {
  const versione1 = oggetto(salvato).v !== 2;
  const elementi = elementiGrezzi(salvato).map((e, i): Elemento => {
    const el: Elemento = {
      id: testoNonVuoto(e.id) ?? "v1-" + i,
      etichetta: normalizzaEtichetta(comeTesto(e.etichetta)),
      valore: comeTesto(e.valore),
      modo: e.modo === "mnemonico" ? "mnemonico" : "chiaro",
      segreto: e.segreto === true,
      nota: comeTesto(e.nota),
      inserito: testoNonVuoto(e.inserito) ?? d,
    };
    for (const k of ["notaT", "obsoletoDal", "dichiarato", "origine"] as const) {
      const v = testoNonVuoto(e[k]);
      if (v !== undefined) el[k] = v;
    }
    if (versione1 && e.scadenza) {
      el.obsoletoDal = isoOppure(e.scadenza, d);
      el.dichiarato = d;
    }
    return el;
  });
  return { v: 2, elementi };
}
