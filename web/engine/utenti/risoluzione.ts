// The resolution: from the whole pool of entries and the trust root, the
// users that count, their permissions, the accepted revocations and exits,
// the current epoch and the policy of the intake. A pure function: every
// device holding the same pool and root reaches the same answer, whatever
// the order in which the entries arrived.

import { ID_FONDATORE } from "./impronte";
import {
  leggiVoce,
  type CandidatoFondatore,
  type CandidatoPrima,
  type CandidatoRevoca,
  type CandidatoUscita,
  type CandidatoUtente,
  type ValoreRevoca,
  type ValoreUscita,
  type VocePool,
} from "./voci";

export interface Permessi {
  invita: boolean;
  amministra: boolean;
}

export interface UtenteRisolto {
  id: string;
  nome: string;
  fondatore: boolean;
  /** Base64url of the signing public key. */
  chiave: string;
  /** Base64url of the box public key. */
  box: string;
  permessi: Permessi;
  /** The signer of the chosen entry (absent for the founder). */
  da?: string;
  revocato: boolean;
  uscito: boolean;
  sale?: string;
  ops?: number;
  mem?: number;
  firmaRichiesta?: string;
  /** The chosen entry's map key. */
  voce: string;
  /** The chosen entry's fingerprint ("" for the founder). */
  improntaVoce: string;
}

export interface StatoUtenti {
  utenti: UtenteRisolto[];
  /** Segments written before users were turned on; absent while no list counts. */
  prima?: Set<string>;
  /** Revoked user id → that user's segments that stay valid. */
  esclusi: Map<string, Set<string>>;
  epoca: number;
  revoche: ValoreRevoca[];
  uscite: ValoreUscita[];
}

const ITERAZIONI_ESTERNE = 10;
const ITERAZIONI_INTERNE = 64;

function confronta(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

interface Candidati {
  fondatore?: CandidatoFondatore;
  utenti: CandidatoUtente[];
  revoche: CandidatoRevoca[];
  uscite: CandidatoUscita[];
  prime: CandidatoPrima[];
}

function smista(idBunch: string, pool: Iterable<VocePool>, radice: string | undefined): Candidati {
  const c: Candidati = { utenti: [], revoche: [], uscite: [], prime: [] };
  for (const voce of pool) {
    const x = leggiVoce(idBunch, voce, radice);
    if (!x) continue;
    if (x.tipo === "fondatore") {
      const f = c.fondatore;
      const prima =
        !f ||
        x.valore.t < f.valore.t ||
        (x.valore.t === f.valore.t && x.valore.firmaVoce < f.valore.firmaVoce);
      if (prima) c.fondatore = x;
    } else if (x.tipo === "utente") c.utenti.push(x);
    else if (x.tipo === "revoca") c.revoche.push(x);
    else if (x.tipo === "uscita") c.uscite.push(x);
    else c.prime.push(x);
  }
  c.utenti.sort(
    (a, b) => confronta(a.impronta, b.impronta) || confronta(a.voce.chiave, b.voce.chiave),
  );
  c.revoche.sort((a, b) => confronta(a.valore.firma, b.valore.firma));
  c.uscite.sort((a, b) => confronta(a.valore.firma, b.valore.firma));
  return c;
}

function utenteFondatore(f: CandidatoFondatore): UtenteRisolto {
  return {
    id: ID_FONDATORE,
    nome: f.valore.nome,
    fondatore: true,
    chiave: f.valore.pubFirma,
    box: f.valore.pubBox,
    permessi: { invita: true, amministra: true },
    revocato: false,
    uscito: false,
    voce: f.voce.chiave,
    improntaVoce: "",
  };
}

function utenteDa(e: CandidatoUtente): UtenteRisolto {
  const v = e.valore;
  return {
    id: v.id,
    nome: v.nome,
    fondatore: false,
    chiave: v.pubFirma,
    box: v.pubBox,
    permessi: { invita: v.invita, amministra: v.amministra },
    da: v.da,
    revocato: false,
    uscito: false,
    sale: v.sale,
    ops: v.ops,
    mem: v.mem,
    firmaRichiesta: v.firmaRichiesta,
    voce: e.voce.chiave,
    improntaVoce: e.impronta,
  };
}

/** Whether a revocation keeps a user entry (the people its target admitted stay). */
function revocaTiene(r: CandidatoRevoca, e: CandidatoUtente, tutte: CandidatoUtente[]): boolean {
  const voci = r.valore.voci;
  if (voci.includes(e.impronta)) return true;
  if (!voci.includes(e.voce.chiave) || e.valore.t > r.valore.t) return false;
  return !tutte.some(
    (altra) =>
      altra.voce.chiave === e.voce.chiave &&
      altra.impronta !== e.impronta &&
      altra.valore.t <= r.valore.t,
  );
}

function elencaAlmenoUno(segmenti: readonly unknown[], propri: Set<string>): boolean {
  for (const s of segmenti) if (typeof s === "string" && propri.has(s)) return true;
  return false;
}

function perId<T extends { valore: { id: string } }>(lista: T[]): Map<string, T[]> {
  const m = new Map<string, T[]>();
  for (const x of lista) {
    const g = m.get(x.valore.id);
    if (g) g.push(x);
    else m.set(x.valore.id, [x]);
  }
  return m;
}

function calcolaUtenti(
  c: Candidati,
  gruppi: CandidatoUtente[][],
  revoche: Map<string, CandidatoRevoca[]>,
  uscite: Map<string, CandidatoUscita[]>,
): Map<string, UtenteRisolto> {
  const base = (): Map<string, UtenteRisolto> => {
    const m = new Map<string, UtenteRisolto>();
    if (c.fondatore) m.set(ID_FONDATORE, utenteFondatore(c.fondatore));
    return m;
  };
  let prima = base();
  for (let giro = 0; giro < ITERAZIONI_INTERNE; giro++) {
    const nuova = base();
    for (const gruppo of gruppi) {
      const validi = gruppo.filter((e) => entrataValida(e, prima, revoche, uscite, c.utenti));
      if (validi.length === 0) continue;
      const autorevoli = validi.filter((e) => {
        const s = prima.get(e.valore.da);
        return s !== undefined && (s.fondatore || s.permessi.amministra);
      });
      let scelta: CandidatoUtente;
      if (autorevoli.length > 0) {
        scelta = autorevoli.reduce((a, b) =>
          b.valore.t > a.valore.t || (b.valore.t === a.valore.t && b.impronta > a.impronta) ? b : a,
        );
      } else {
        scelta = validi.reduce((a, b) =>
          b.valore.t < a.valore.t || (b.valore.t === a.valore.t && b.impronta < a.impronta) ? b : a,
        );
      }
      nuova.set(scelta.valore.id, utenteDa(scelta));
    }
    const ferma =
      nuova.size === prima.size &&
      [...nuova].every(([id, u]) => prima.get(id)?.improntaVoce === u.improntaVoce);
    prima = nuova;
    if (ferma) break;
  }
  return prima;
}

function entrataValida(
  e: CandidatoUtente,
  prima: Map<string, UtenteRisolto>,
  revoche: Map<string, CandidatoRevoca[]>,
  uscite: Map<string, CandidatoUscita[]>,
  tutte: CandidatoUtente[],
): boolean {
  const v = e.valore;
  const s = prima.get(v.da);
  if (!s || s.chiave !== v.chiaveDa) return false;
  if (v.id === v.da || v.id === ID_FONDATORE) return false;
  if (!s.permessi.invita && !s.permessi.amministra) return false;
  if (!s.permessi.amministra && (v.amministra || (v.invita && !s.permessi.invita))) return false;
  const rs = revoche.get(v.da);
  if (rs && !rs.some((r) => revocaTiene(r, e, tutte))) return false;
  const xs = uscite.get(v.da);
  if (xs && !xs.every((x) => elencaAlmenoUno(x.valore.segmenti, e.segmentiFirmatario))) {
    return false;
  }
  return true;
}

/** Labels the valid revocations: one cut off by an accepted revocation of its revoker is refused. */
function accettaRevoche(valide: CandidatoRevoca[]): CandidatoRevoca[] {
  const taglia = (b: CandidatoRevoca, a: CandidatoRevoca): boolean =>
    b !== a &&
    b.valore.id === a.valore.da &&
    !elencaAlmenoUno(b.valore.segmenti, a.segmentiFirmatario);
  const esito = new Map<CandidatoRevoca, boolean>();
  for (let cambiato = true; cambiato;) {
    cambiato = false;
    for (const a of valide) {
      if (esito.has(a)) continue;
      const tagli = valide.filter((b) => taglia(b, a));
      if (tagli.some((b) => esito.get(b) === true)) {
        esito.set(a, false);
        cambiato = true;
      } else if (tagli.every((b) => esito.get(b) === false)) {
        esito.set(a, true);
        cambiato = true;
      }
    }
  }
  // Mutual cuts stay unlabelled: both count.
  return valide.filter((a) => esito.get(a) !== false);
}

function firmaRisultato(
  revoche: CandidatoRevoca[],
  uscite: CandidatoUscita[],
  utenti: Map<string, UtenteRisolto>,
): string {
  const r = revoche.map((x) => x.valore.firma).sort();
  const x = uscite.map((u) => u.valore.firma).sort();
  const u = [...utenti.values()].map((v) => v.id + v.improntaVoce).sort();
  return JSON.stringify([r, x, u]);
}

/**
 * Resolves the pool against the trust root. Entries that fail their checks
 * are ignored; an absent root leaves no founder, hence no users.
 */
export function risolviUtenti(
  idBunch: string,
  pool: Iterable<VocePool>,
  radice: string | undefined,
): StatoUtenti {
  const c = smista(idBunch, pool, radice);
  const gruppi = [...perId(c.utenti).values()];
  let R = new Map<string, CandidatoRevoca[]>();
  let X = new Map<string, CandidatoUscita[]>();
  let firmaPrecedente = "";
  let risultato: StatoUtenti | undefined;
  for (let giro = 0; giro < ITERAZIONI_ESTERNE; giro++) {
    const utenti = calcolaUtenti(c, gruppi, R, X);
    const usciteAccettate = c.uscite.filter((x) => {
      const u = utenti.get(x.valore.id);
      return u !== undefined && !u.fondatore && u.chiave === x.valore.chiave;
    });
    const Xp = perId(usciteAccettate);
    const valide = c.revoche.filter((r) => {
      const v = r.valore;
      const revocatore = utenti.get(v.da);
      if (!revocatore || revocatore.chiave !== v.chiaveDa) return false;
      if (!revocatore.fondatore && !revocatore.permessi.amministra) return false;
      const bersaglio = utenti.get(v.id);
      if (!bersaglio || bersaglio.fondatore || v.id === v.da) return false;
      // It travelled in a segment of the epoch it opened.
      const inEpoca = r.voce.origini.some(
        (o) => o.chiave === v.chiaveDa && o.epoche.includes(v.epoca),
      );
      if (!inEpoca) return false;
      const xs = Xp.get(v.da);
      return !xs || xs.every((x) => elencaAlmenoUno(x.valore.segmenti, r.segmentiFirmatario));
    });
    const accettate = accettaRevoche(valide);
    risultato = costruisci(c, utenti, accettate, usciteAccettate);
    const firma = firmaRisultato(accettate, usciteAccettate, utenti);
    if (firma === firmaPrecedente) break;
    firmaPrecedente = firma;
    R = perId(accettate);
    X = perId(usciteAccettate);
  }
  return risultato!;
}

function costruisci(
  c: Candidati,
  mappa: Map<string, UtenteRisolto>,
  revoche: CandidatoRevoca[],
  uscite: CandidatoUscita[],
): StatoUtenti {
  const revocati = new Set(revoche.map((r) => r.valore.id));
  const usciti = new Set(uscite.map((x) => x.valore.id));
  const utenti = [...mappa.values()].map((u) => ({
    ...u,
    permessi: { ...u.permessi },
    revocato: revocati.has(u.id),
    uscito: usciti.has(u.id),
  }));
  const esclusi = new Map<string, Set<string>>();
  let epoca = 0;
  for (const r of revoche) {
    const s = esclusi.get(r.valore.id) ?? new Set<string>();
    for (const n of r.valore.segmenti) if (typeof n === "string") s.add(n);
    esclusi.set(r.valore.id, s);
    epoca = Math.max(epoca, r.valore.epoca);
  }
  // A revocation that counts although its revoker was taken out too (two
  // administrators taking each other out) keeps the segments that carry it:
  // refusing them would drop the revocation the policy was built from, and
  // the reading would swing between the two answers for ever.
  for (const r of revoche) {
    const s = esclusi.get(r.valore.da);
    if (s) for (const n of r.segmentiFirmatario) s.add(n);
  }
  const stato: StatoUtenti = {
    utenti,
    esclusi,
    epoca,
    revoche: revoche.map((r) => r.valore),
    uscite: uscite.map((x) => x.valore),
  };
  if (c.prime.length > 0) {
    const prima = new Set<string>();
    for (const p of c.prime)
      for (const n of p.valore.segmenti) if (typeof n === "string") prima.add(n);
    stato.prima = prima;
  }
  return stato;
}
