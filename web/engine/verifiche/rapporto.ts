// The login check report: passwords shared by different logins, weak ones,
// old ones, and logins that could use a second factor but have none.

import { robustezza } from "../cripto";
import type { CorpoLogin, Elemento, TestataLogin } from "../formato";
import { elementoInUso } from "../formato";
import { msDaIso } from "./data-iso";
import { aggiungiPasswordDi, eSeme, nomeLogin } from "./password";

/** A login with its body already read. */
export interface LoginLetto {
  rec: string;
  testata: TestataLogin;
  corpo: CorpoLogin;
}

export interface VoceRapporto {
  rec: string;
  nome: string;
  etichetta: string;
  idElemento: string;
  inserito: string;
}

export interface RapportoSicurezza {
  esaminati: number;
  password: number;
  ripetute: VoceRapporto[][];
  deboli: (VoceRapporto & { livello: number })[];
  vecchie: (VoceRapporto & { giorni: number })[];
  senza2fa: { rec: string; nome: string }[];
}

const GIORNO_MS = 86_400_000;
const GIORNI_VECCHIA = 365;
const LIVELLO_DEBOLE = 2;

/** The report over `login` at `ms` (default now); logins set aside are left out. */
export function rapportoSicurezza(
  login: readonly LoginLetto[],
  ms: number = Date.now(),
): RapportoSicurezza {
  const r: RapportoSicurezza = {
    esaminati: 0,
    password: 0,
    ripetute: [],
    deboli: [],
    vecchie: [],
    senza2fa: [],
  };
  const { distinti, quali, elementi, valori, usi } = raccogliPassword(login);
  // Each distinct value is scored once, and before anything of the report is
  // built: the estimate leaves much short-lived garbage, and every collection
  // it causes would otherwise copy the entries built so far again.
  const livelli = new Uint8Array(distinti.length);
  for (let k = 0; k < distinti.length; k++) livelli[k] = robustezza(distinti[k] ?? "").livello;

  // A group per value used more than once, filled in the order of the logins.
  const gruppi: (VoceRapporto[] | undefined)[] = [];
  let j = 0;
  for (let i = 0; i < login.length; i++) {
    const l = login[i];
    if (l === undefined || l.testata.obsoleto !== undefined) continue;
    const { rec, testata, corpo } = l;
    r.esaminati++;
    const nome = nomeLogin(testata);
    const prima = j;
    for (; j < quali.length && quali[j] === i; j++) {
      const e = elementi[j];
      const k = valori[j] ?? 0;
      if (e === undefined) continue;
      r.password++;
      const { etichetta, id: idElemento, inserito } = e;
      if ((usi[k] ?? 0) >= 2) {
        const voce: VoceRapporto = { rec, nome, etichetta, idElemento, inserito };
        const gruppo = gruppi[k];
        if (gruppo === undefined) gruppi[k] = [voce];
        else gruppo.push(voce);
      }
      const livello = livelli[k] ?? 0;
      if (livello <= LIVELLO_DEBOLE) {
        r.deboli.push({ rec, nome, etichetta, idElemento, inserito, livello });
      }
      const giorni = giorniDa(inserito, ms);
      if (giorni > GIORNI_VECCHIA) {
        r.vecchie.push({ rec, nome, etichetta, idElemento, inserito, giorni });
      }
    }
    if (j > prima && senzaSecondoFattore(testata, corpo)) r.senza2fa.push({ rec, nome });
  }
  // Groups in the order their values first appear, as the sort below keeps ties.
  for (const gruppo of gruppi) {
    if (gruppo !== undefined && gruppo.some((v) => v.rec !== gruppo[0]?.rec)) {
      r.ripetute.push(gruppo);
    }
  }
  // Sorting is stable: ties keep the order of the logins given.
  r.ripetute.sort((a, b) => b.length - a.length);
  r.deboli.sort((a, b) => a.livello - b.livello);
  r.vecchie.sort((a, b) => b.giorni - a.giorni);
  return r;
}

/**
 * The passwords of the logins not set aside, in login and body order, as
 * parallel flat lists (the login's index, the element, the index of its value
 * among the distinct ones), with each distinct value's number of uses.
 */
function raccogliPassword(login: readonly LoginLetto[]): {
  distinti: string[];
  quali: number[];
  elementi: Elemento[];
  valori: number[];
  usi: number[];
} {
  // A dictionary without prototype, not a Map: with thousands of distinct
  // values it is measurably quicker here, and with no prototype every string
  // ("__proto__", "constructor", "123") is an ordinary key.
  const indici = Object.create(null) as Record<string, number | undefined>;
  const distinti: string[] = [];
  const quali: number[] = [];
  const elementi: Elemento[] = [];
  const valori: number[] = [];
  const usi: number[] = [];
  for (let i = 0; i < login.length; i++) {
    const l = login[i];
    if (l === undefined || l.testata.obsoleto !== undefined) continue;
    const da = elementi.length;
    aggiungiPasswordDi(l.corpo, elementi);
    for (let m = da; m < elementi.length; m++) {
      const e = elementi[m] as Elemento;
      let k = indici[e.valore];
      if (k === undefined) {
        k = distinti.length;
        distinti.push(e.valore);
        usi.push(0);
        indici[e.valore] = k;
      }
      usi[k] = (usi[k] ?? 0) + 1;
      quali.push(i);
      valori.push(k);
    }
  }
  return { distinti, quali, elementi, valori, usi };
}

/** Whole days from `inserito` to `ms`; 0 when the date cannot be read. */
function giorniDa(inserito: string, ms: number): number {
  const quando = msDaIso(inserito);
  return Number.isNaN(quando) ? 0 : Math.floor((ms - quando) / GIORNO_MS);
}

/** A login with an access address, no second-factor note and no seed in use. */
function senzaSecondoFattore(testata: TestataLogin, corpo: CorpoLogin): boolean {
  return (
    testata.attr.urlAccesso.v.trim() !== "" &&
    testata.attr.secondoLivello.v.trim() === "" &&
    !corpo.elementi.some((e) => elementoInUso(e) && eSeme(e))
  );
}
