// The login check report: passwords shared by different logins, weak ones,
// old ones, and logins that could use a second factor but have none.

import { robustezza } from "../cripto";
import type { CorpoLogin, TestataLogin } from "../formato";
import { elementoInUso } from "../formato";
import { eSeme, nomeLogin, passwordDi } from "./password";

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
  // One entry per distinct value: the logins that use it and its strength,
  // so the same password in many logins is scored once.
  const valori = new Map<string, { voci: VoceRapporto[]; livello: number }>();
  for (const { rec, testata, corpo } of login) {
    if (testata.obsoleto !== undefined) continue;
    r.esaminati++;
    const nome = nomeLogin(testata);
    const passwords = passwordDi(corpo);
    for (const e of passwords) {
      r.password++;
      const { etichetta, id: idElemento, inserito } = e;
      const voce: VoceRapporto = { rec, nome, etichetta, idElemento, inserito };
      let valore = valori.get(e.valore);
      if (valore === undefined) {
        valore = { voci: [voce], livello: robustezza(e.valore).livello };
        valori.set(e.valore, valore);
      } else valore.voci.push(voce);
      const livello = valore.livello;
      if (livello <= LIVELLO_DEBOLE) {
        r.deboli.push({ rec, nome, etichetta, idElemento, inserito, livello });
      }
      const quando = Date.parse(inserito);
      const giorni = Number.isNaN(quando) ? 0 : Math.floor((ms - quando) / GIORNO_MS);
      if (giorni > GIORNI_VECCHIA) {
        r.vecchie.push({ rec, nome, etichetta, idElemento, inserito, giorni });
      }
    }
    if (
      passwords.length > 0 &&
      testata.attr.urlAccesso.v.trim() !== "" &&
      testata.attr.secondoLivello.v.trim() === "" &&
      !corpo.elementi.some((e) => elementoInUso(e) && eSeme(e))
    ) {
      r.senza2fa.push({ rec, nome });
    }
  }
  for (const { voci: gruppo } of valori.values()) {
    if (gruppo.length >= 2 && gruppo.some((v) => v.rec !== gruppo[0]?.rec)) r.ripetute.push(gruppo);
  }
  // Sorting is stable: ties keep the order of the logins given.
  r.ripetute.sort((a, b) => b.length - a.length);
  r.deboli.sort((a, b) => a.livello - b.livello);
  r.vecchie.sort((a, b) => b.giorni - a.giorni);
  return r;
}
