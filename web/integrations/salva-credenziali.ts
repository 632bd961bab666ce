// Saving credentials typed into a page (the browser extension) or captured
// by the phone's autofill into the open Bunch: a changed password replaces
// the login's one and the old value stays as an obsolete element; an unknown
// user gets a new login named after the host.

import {
  adessoIso,
  corpoVuoto,
  nuovoElemento,
  prossimoCodice,
  sostituisciElemento,
  testataVuota,
  type CorpoLogin,
  type TestataLogin,
} from "../engine/formato";
import type { Confronto } from "../engine/verifiche";

/** What the save needs of the open Bunch. */
export interface BunchPerSalvare {
  elenco(): readonly { rec: string; testata: TestataLogin }[];
  corpo(rec: string): CorpoLogin | null;
  /** Whether this user may change the login; absent means always. */
  puoModificare?(rec: string): boolean;
  /** Saves a login (a new one with `rec` null) and answers its record id. */
  salva(rec: string | null, testata: TestataLogin, corpo: CorpoLogin): Promise<string>;
}

export type OrigineCredenziali = "browser" | "android";

/** Shows the notice of a save; the shell adds "Apri" to the login `rec`. */
export type AvvisoSalvataggio = (testo: string, nome: string, rec: string) => void;

const testi = {
  aggiornato: {
    browser: "Password di «{0}» aggiornata dal browser (la vecchia resta fra gli obsoleti).",
    android: "Password di «{0}» aggiornata da Android (la vecchia resta fra gli obsoleti).",
  },
  creato: {
    browser: "Login «{0}» salvato dal browser.",
    android: "Login «{0}» salvato da Android.",
  },
} as const;

/** The origin of a page address (scheme, host and port); an app's address ("android://…") as it is. */
function origineDi(url: string): string {
  try {
    const origine = new URL(url).origin;
    return origine === "null" ? url : origine;
  } catch {
    return url;
  }
}

export async function salvaCredenziali(
  bunch: BunchPerSalvare,
  confronto: Exclude<Confronto, { tipo: "uguale" }>,
  url: string,
  utente: string,
  password: string,
  origine: OrigineCredenziali,
  avviso: AvvisoSalvataggio,
): Promise<Record<string, unknown>> {
  try {
    if (confronto.tipo === "aggiorna") {
      if (bunch.puoModificare?.(confronto.rec) === false) return { errore: "sola-lettura" };
      const voce = bunch.elenco().find((v) => v.rec === confronto.rec);
      const corpo = bunch.corpo(confronto.rec);
      if (voce === undefined || corpo === null) throw new Error("Login non leggibile.");
      const nuovoCorpo = structuredClone(corpo);
      sostituisciElemento(nuovoCorpo, confronto.idElemento, adessoIso(), password);
      const rec = await bunch.salva(confronto.rec, structuredClone(voce.testata), nuovoCorpo);
      avviso(testi.aggiornato[origine], confronto.nome, rec);
      return { esito: "aggiornato", nome: confronto.nome };
    }
    const testata = testataVuota();
    const t = testata.creato;
    testata.codice = prossimoCodice(bunch.elenco().map((v) => v.testata.codice));
    testata.attr.descrizione = { v: confronto.host, t };
    testata.attr.urlAccesso = { v: origineDi(url), t };
    testata.attr.utente = { v: utente, t };
    testata.origine = origine;
    const corpo: CorpoLogin = {
      ...corpoVuoto(),
      elementi: [nuovoElemento("password", password, { segreto: true, origine }, t)],
    };
    const rec = await bunch.salva(null, testata, corpo);
    avviso(testi.creato[origine], confronto.host, rec);
    return { esito: "creato", nome: confronto.host };
  } catch (e) {
    return { errore: e instanceof Error ? e.message : String(e) };
  }
}
