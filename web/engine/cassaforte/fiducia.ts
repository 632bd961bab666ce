// Which Bunch keys a device trusts follows from the user map: a key taken
// on the word of an administrator stops counting once that administrator
// is revoked, and an accepted segment may stop counting once a revocation
// or an exit names its author. Trust is only ever added while the Bunch
// reads, so when the facts it rests on change, a reload starts over from
// the keys this device opened with (and the one it drew itself), exactly as
// a fresh opening would: every device then ends with the same keys.

import { azzera } from "../cripto";
import type { StatoUtenti } from "../utenti";
import { azzeraStato } from "./cassaforte-lettura";
import type { StatoCassaforte } from "./stato-cassaforte";

/** What trust is read from and reset on: the Bunch state with its users. */
export interface StatoFiducia extends StatoCassaforte {
  statoUtenti(): StatoUtenti;
  epocaScelta: number | undefined;
}

/**
 * What trust rests on besides the blocks: the accepted revocations and
 * exits, and who administers (a block hands out later epochs' keys only on
 * an administrator's word).
 */
export function firmaFiducia(c: StatoFiducia): string {
  const s = c.statoUtenti();
  const firme = [
    ...s.revoche.map((r) => "r" + r.firma + "|" + String(r.epoca)),
    ...s.uscite.map((x) => "x" + x.firma),
    ...s.utenti.filter((u) => u.permessi.amministra).map((u) => "a" + u.id + "|" + u.chiave),
  ];
  return firme.sort().join(" ");
}

/** Forgets every trusted key and accepted segment, keeping the opening key and the drawn one. */
export function ricominciaFiducia(c: StatoFiducia): void {
  for (const x of c.chiavi) if (x.k !== c.chiave) azzera(x.k);
  c.chiavi = [{ epoca: 0, k: c.chiave, fidata: c.chiaveInizialeFidata }];
  if (c.scelta !== null && c.epocaScelta !== undefined) {
    c.chiavi.push({ epoca: c.epocaScelta, k: c.scelta.slice(), fidata: true });
  }
  c.politica = { prima: null, esclusi: new Map(), usciti: new Map() };
  azzeraStato(c);
}
