// What the rest of the engine asks of a resolution: the intake's policy,
// the author behind a signing key, and the flags of the Bunch as to users.
// Plain functions over a resolution, so the open Bunch only caches it.

import { ID_FONDATORE } from "./impronte";
import type { Permessi, StatoUtenti, UtenteRisolto } from "./risoluzione";
import { segmentiUsciti } from "./uscite";

/**
 * What the intake applies: the earlier unsigned segments, each revoked
 * user's kept ones, and each departed user's listed ones.
 */
export interface Politica {
  prima?: Set<string>;
  esclusi: Map<string, Set<string>>;
  usciti: Map<string, Set<string>>;
}

export function calcolaPolitica(stato: StatoUtenti): Politica {
  const p: Politica = { esclusi: stato.esclusi, usciti: segmentiUsciti(stato) };
  if (stato.prima) p.prima = stato.prima;
  return p;
}

function stessiMembri(a: Set<string>, b: Set<string>): boolean {
  if (a.size !== b.size) return false;
  for (const x of a) if (!b.has(x)) return false;
  return true;
}

function stesseMappe(a: Map<string, Set<string>>, b: Map<string, Set<string>>): boolean {
  if (a.size !== b.size) return false;
  for (const [id, s] of a) {
    const t = b.get(id);
    if (!t || !stessiMembri(s, t)) return false;
  }
  return true;
}

/** Whether two policies let the same segments in: a change of who left counts as much as a revocation. */
export function stessaPolitica(a: Politica, b: Politica): boolean {
  if ((a.prima === undefined) !== (b.prima === undefined)) return false;
  if (a.prima && b.prima && !stessiMembri(a.prima, b.prima)) return false;
  return stesseMappe(a.esclusi, b.esclusi) && stesseMappe(a.usciti, b.usciti);
}

/**
 * The author behind a segment's signing key. The trust root is the founder
 * even before the founder entry arrives; another key gives the first user
 * with it, revoked and departed ones included, so that the intake can apply
 * the policy to them. An unknown key gives nothing: the segment waits.
 */
export function risolviFirmatario(
  stato: StatoUtenti,
  radice: string | undefined,
  chiave: string,
): UtenteRisolto | undefined {
  if (radice !== undefined && chiave === radice) {
    return (
      stato.utenti.find((u) => u.fondatore) ?? {
        id: ID_FONDATORE,
        nome: "",
        fondatore: true,
        chiave: radice,
        box: "",
        permessi: { invita: true, amministra: true },
        revocato: false,
        uscito: false,
        voce: "",
        improntaVoce: "",
      }
    );
  }
  return stato.utenti.find((u) => !u.fondatore && u.chiave === chiave);
}

/**
 * Whether the author of a segment signed by this key may write what belongs
 * to the whole Bunch: the founder, or a user holding `amministra`, revoked
 * or departed ones included (what they wrote while they could stays; what
 * they write later the intake refuses).
 */
export function autoreAmministra(
  stato: StatoUtenti,
  radice: string | undefined,
  chiave: string,
): boolean {
  const u = risolviFirmatario(stato, radice, chiave);
  return u !== undefined && (u.fondatore || u.permessi.amministra);
}

/** A valid founder entry exists. */
export function utentiAttivi(stato: StatoUtenti): boolean {
  return stato.utenti.some((u) => u.fondatore);
}

/** The Bunch is shared: an earlier-segments list counts, or two users do. */
export function multiutente(stato: StatoUtenti): boolean {
  return stato.prima !== undefined || stato.utenti.length >= 2;
}

/** A user's own permissions: none once revoked or departed. */
export function permessiDi(stato: StatoUtenti, id: string): Permessi {
  if (id === ID_FONDATORE) return { invita: true, amministra: true };
  const u = stato.utenti.find((x) => x.id === id);
  if (!u || u.revocato || u.uscito) return { invita: false, amministra: false };
  return { ...u.permessi };
}

/** The signing keys of those who administer, the trust root first. */
export function amministratori(stato: StatoUtenti, radice: string | undefined): string[] {
  const chiavi = stato.utenti
    .filter((u) => (u.fondatore || u.permessi.amministra) && !u.revocato && !u.uscito)
    .map((u) => u.chiave);
  if (radice !== undefined && !chiavi.includes(radice)) chiavi.unshift(radice);
  return chiavi;
}
