// The login check report: passwords shared by different logins, weak ones,
// old ones, and logins that could use a second factor but have none.

import { robustezza, type Robustezza } from "../cripto";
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
  const gruppi = new Map<string, VoceRapporto[]>();
  // The same password in many logins is scored once.
  const punteggi = new Map<string, Robustezza>();
  for (const { rec, testata, corpo } of login) {
    if (testata.obsoleto !== undefined) continue;
    r.esaminati++;
    const nome = nomeLogin(testata);
    const passwords = passwordDi(corpo);
    for (const e of passwords) {
      r.password++;
      const voce: VoceRapporto = {
        rec,
        nome,
        etichetta: e.etichetta,
        idElemento: e.id,
        inserito: e.inserito,
      };
      const gruppo = gruppi.get(e.valore);
      if (gruppo === undefined) gruppi.set(e.valore, [voce]);
      else gruppo.push(voce);
      let punteggio = punteggi.get(e.valore);
      if (punteggio === undefined) {
        punteggio = robustezza(e.valore);
        punteggi.set(e.valore, punteggio);
      }
      if (punteggio.livello <= LIVELLO_DEBOLE)
        r.deboli.push({ ...voce, livello: punteggio.livello });
      const inserito = Date.parse(e.inserito);
      const giorni = Number.isNaN(inserito) ? 0 : Math.floor((ms - inserito) / GIORNO_MS);
      if (giorni > GIORNI_VECCHIA) r.vecchie.push({ ...voce, giorni });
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
  for (const gruppo of gruppi.values()) {
    if (gruppo.length >= 2 && gruppo.some((v) => v.rec !== gruppo[0]?.rec)) r.ripetute.push(gruppo);
  }
  // Sorting is stable: ties keep the order of the logins given.
  r.ripetute.sort((a, b) => b.length - a.length);
  r.deboli.sort((a, b) => a.livello - b.livello);
  r.vecchie.sort((a, b) => b.giorni - a.giorni);
  return r;
}
