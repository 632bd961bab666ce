// The login check's rules, apart from the screen: which logins are read, what
// goes to the breach check, which passwords it found, how many things there
// are to fix, and the words of each section and entry. No password value ever
// reaches a text made here.

import type { CorpoLogin, TestataLogin } from "../../engine/formato";
import {
  nomeLogin,
  passwordDi,
  type LoginLetto,
  type RapportoSicurezza,
  type VoceViolazioni,
} from "../../engine/verifiche";
import { plurale, traduci, type Lingua } from "../kit";

/** The open Bunch as the check reads it. */
export interface CassaforteLeggibile {
  elenco(): readonly { readonly rec: string; readonly testata: TestataLogin }[];
  corpo(rec: string): CorpoLogin | null;
}

/** The logins whose body can be read; one that fails to read is left out, without a word. */
export function loginLeggibili(aperta: CassaforteLeggibile): LoginLetto[] {
  const letti: LoginLetto[] = [];
  for (const { rec, testata } of aperta.elenco()) {
    let corpo: CorpoLogin | null = null;
    try {
      corpo = aperta.corpo(rec);
    } catch {
      corpo = null;
    }
    if (corpo !== null) letti.push({ rec, testata, corpo });
  }
  return letti;
}

/** What the breach check is asked: every password of every login in use, keyed "rec/element". */
export function domandeViolazioni(login: readonly LoginLetto[]): VoceViolazioni[] {
  const voci: VoceViolazioni[] = [];
  for (const { rec, testata, corpo } of login) {
    if (testata.obsoleto !== undefined) continue;
    for (const e of passwordDi(corpo)) voci.push({ chiave: `${rec}/${e.id}`, valore: e.valore });
  }
  return voci;
}

/** An entry of the check screen. */
export interface VoceControllo {
  rec: string;
  nome: string;
  etichetta?: string;
}

export interface VoceViolata extends VoceControllo {
  volte: number;
}

/** The passwords seen in breaches, most seen first (ties keep the logins' order). */
export function passwordViolate(
  login: readonly LoginLetto[],
  conteggi: ReadonlyMap<string, number>,
): VoceViolata[] {
  const violate: VoceViolata[] = [];
  for (const { rec, testata, corpo } of login) {
    if (testata.obsoleto !== undefined) continue;
    for (const e of passwordDi(corpo)) {
      const volte = conteggi.get(`${rec}/${e.id}`) ?? 0;
      if (volte > 0) violate.push({ rec, nome: nomeLogin(testata), etichetta: e.etichetta, volte });
    }
  }
  return violate.sort((a, b) => b.volte - a.volte);
}

/**
 * Things to fix, as the screen lists them: breached passwords, groups of
 * repeated ones, weak and old ones, and logins that could have a second
 * step. A heading that left out some of what follows it would say "no
 * problem" over a list of logins to fix.
 */
export function daSistemare(r: RapportoSicurezza, violate: readonly VoceViolata[]): number {
  return (
    violate.length + r.ripetute.length + r.deboli.length + r.vecchie.length + r.senza2fa.length
  );
}

/** What the check looked at. */
export function testoEsaminati(login: number, password: number): string {
  return traduci(
    "Esaminati: {0}, {1}.",
    plurale(login, "1 login in uso", "{0} login in uso"),
    plurale(password, "1 password", "{0} password"),
  );
}

/** The screen's heading. */
export function titoloControllo(n: number): string {
  return n === 0
    ? traduci("Nessun problema trovato")
    : plurale(n, "{0} cosa da sistemare", "{0} cose da sistemare");
}

/** A weak entry's word for its strength level. */
export function testoLivello(livello: number): string {
  if (livello <= 0) return traduci("debolissima");
  return livello === 1 ? traduci("debole") : traduci("discreta");
}

/** An old entry's age in whole years. */
export function testoAnni(giorni: number): string {
  return plurale(Math.floor(giorni / 365), "{0} anno", "{0} anni");
}

/** How often a breached password was seen, with the language's digit grouping. */
export function testoVolte(volte: number, lingua: Lingua): string {
  const n = new Intl.NumberFormat(lingua === "en" ? "en-GB" : "it-IT").format(volte);
  return volte === 1 ? traduci("vista 1 volta") : traduci("vista {0} volte", n);
}

/** The text of an entry's link: name, then the element's label, then the section's detail. */
export function testoVoce(v: VoceControllo, dettaglio?: string): string {
  return [v.nome, v.etichetta, dettaglio].filter((x) => x !== undefined && x !== "").join(" · ");
}

/** The address of a login's route. */
export function indirizzoLogin(rec: string): string {
  return "#/login/" + encodeURIComponent(rec);
}

export type ChiaveSezione = "violate" | "ripetute" | "deboli" | "vecchie" | "senza2fa";

/** One section of the screen: its words and, per entry, the text of its link. */
export interface SezioneControllo {
  chiave: ChiaveSezione;
  titolo: string;
  icona: string;
  aperta: boolean;
  spiegazione: string;
  /** The number of the manual's section that tells more, when one does. */
  manuale?: string;
  /** Entries, or groups of entries for the repeated passwords. */
  voci: { rec: string; testo: string }[][];
}

/** The sections with entries, in the screen's order. */
export function sezioniControllo(
  r: RapportoSicurezza,
  violate: readonly VoceViolata[],
  lingua: Lingua,
): SezioneControllo[] {
  const una = (v: VoceControllo, dettaglio?: string) => [
    { rec: v.rec, testo: testoVoce(v, dettaglio) },
  ];
  const sezioni: SezioneControllo[] = [
    {
      chiave: "violate",
      titolo: traduci("Comparse in violazioni note"),
      icona: "gpp_maybe",
      aperta: true,
      spiegazione: traduci(
        "Queste password sono negli elenchi di password rubate: chi attacca le prova per prime. Cambiale subito, anche se il sito non è stato violato.",
      ),
      voci: violate.map((v) => una(v, testoVolte(v.volte, lingua))),
    },
    {
      chiave: "ripetute",
      titolo: traduci("Ripetute"),
      icona: "repeat",
      aperta: true,
      spiegazione: traduci(
        "La stessa password in più login: se un sito la perde, gli altri sono esposti. Ogni gruppo è una password.",
      ),
      voci: r.ripetute.map((g) => g.map((v) => ({ rec: v.rec, testo: testoVoce(v) }))),
    },
    {
      chiave: "deboli",
      titolo: traduci("Deboli"),
      icona: "password",
      aperta: true,
      spiegazione: traduci(
        "Corte o prevedibili: si indovinano in fretta. Usa il dado per generarne una robusta quando la cambi.",
      ),
      voci: r.deboli.map((v) => una(v, testoLivello(v.livello))),
    },
    {
      chiave: "vecchie",
      titolo: traduci("Vecchie"),
      icona: "schedule",
      aperta: false,
      spiegazione: traduci(
        "Inserite più di un anno fa: se il sito lo permette, cambiale ogni tanto, partendo dagli account importanti.",
      ),
      voci: r.vecchie.map((v) => una(v, testoAnni(v.giorni))),
    },
    {
      chiave: "senza2fa",
      titolo: traduci("Senza verifica in due passaggi"),
      icona: "pin",
      aperta: false,
      spiegazione: traduci(
        "Login con un indirizzo d'accesso ma senza un seme 2FA né una nota sul secondo livello. Se il sito la offre, attivala e conserva qui il seme.",
      ),
      manuale: "4.16",
      voci: r.senza2fa.map((v) => una(v)),
    },
  ];
  return sezioni.filter((s) => s.voci.length > 0);
}
