// The estimate of a password's strength that gates the creation of a Bunch
// and feeds the strength meters and the login check. It is deliberately
// simple and fixed: the same password must get the same verdict everywhere.

/** Words whose presence costs bits, checked in this order. */
export const paroleComuni: readonly string[] = Object.freeze([
  "password",
  "passw0rd",
  "qwerty",
  "azerty",
  "letmein",
  "admin",
  "welcome",
  "iloveyou",
  "monkey",
  "dragon",
  "football",
  "cassaforte",
  "bunch",
  "segreto",
  "ciaociao",
  "amore",
  "morvel",
  "123456",
  "abcdef",
]);

/** Rows of keys and runs of symbols: neighbours along them count for little. */
export const sequenzeTastiera: readonly string[] = Object.freeze([
  "abcdefghijklmnopqrstuvwxyz",
  "0123456789",
  "qwertyuiop",
  "asdfghjkl",
  "zxcvbnm",
  "qwertzuiop",
]);

export interface Robustezza {
  bit: number;
  forte: boolean;
  livello: 0 | 1 | 2 | 3 | 4;
  consigli: string[];
}

const LUNGHEZZA_MINIMA = 12;
const BIT_FORTE = 60;

function dimensioneInsieme(password: string): number {
  let p = 0;
  if (/[a-z]/.test(password)) p += 26;
  if (/[A-Z]/.test(password)) p += 26;
  if (/[0-9]/.test(password)) p += 10;
  if (/[^A-Za-z0-9\s]/u.test(password)) p += 33;
  if (/\s/u.test(password)) p += 1;
  if (/[^\x00-\x7f]/u.test(password)) p += 40;
  return p;
}

function vicini(a: string, b: string): boolean {
  return sequenzeTastiera.some((s) => {
    const i = s.indexOf(a);
    const j = s.indexOf(b);
    return i >= 0 && j >= 0 && Math.abs(i - j) === 1;
  });
}

function lunghezzaEfficace(password: string): number {
  const caratteri = [...password.toLowerCase()];
  let l = 0;
  let prima: string | undefined;
  for (const c of caratteri) {
    if (prima === undefined) l += 1;
    else if (c === prima) l += 0.25;
    else if (vicini(prima, c)) l += 0.4;
    else l += 1;
    prima = c;
  }
  return Math.min(l, 2.5 * new Set(password).size);
}

/** Bits, verdict, level from 0 to 4 and advice, for one password. */
export function robustezza(password: string): Robustezza {
  const p = dimensioneInsieme(password);
  let bit = p === 0 ? 0 : lunghezzaEfficace(password) * Math.log2(p);
  const consigli: string[] = [];
  const minuscola = password.toLowerCase();
  for (const parola of paroleComuni) {
    if (!minuscola.includes(parola)) continue;
    bit -= parola.length * Math.log2(Math.max(p, 2)) * 0.8;
    consigli.push("Evita parole o sequenze comuni come «" + parola + "».");
  }
  bit = Math.max(0, Math.round(bit));
  const caratteri = [...password].length;
  if (caratteri < LUNGHEZZA_MINIMA) consigli.push("Usa almeno 12 caratteri.");
  if (p < 60) {
    consigli.push(
      "Mescola minuscole, maiuscole, cifre e simboli, oppure usa una frase lunga di parole a caso.",
    );
  }
  const forte = caratteri >= LUNGHEZZA_MINIMA && bit >= BIT_FORTE;
  let livello: Robustezza["livello"] =
    bit < 28 ? 0 : bit < 45 ? 1 : bit < 60 ? 2 : bit < 90 ? 3 : 4;
  if (!forte && livello > 2) livello = 2;
  return { bit, forte, livello, consigli };
}
