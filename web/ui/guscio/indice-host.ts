// The open Bunch's logins grouped by the host of their access address, for
// the browser bridge: a request about a page then looks only at that host's
// logins instead of walking all of them. The groups are built on the first
// request after the login list changed and kept while it stays the same.

import type { CorpoLogin, TestataLogin } from "../../engine/formato";
import { chiaveAccesso, type LoginPigro } from "../../engine/verifiche";

/** What the index reads of the open Bunch. */
export interface BunchPerIndice {
  elenco(): readonly { readonly rec: string; readonly testata: TestataLogin }[];
  corpo(rec: string): CorpoLogin | null;
}

/**
 * The logins by host, each group in the list's order. An app's login is
 * grouped under its app key ("android://…"), which no page's host equals; a
 * login whose address has no host is in no group: no page's host can match it. Logins no longer
 * in use stay in their group; the page rules leave them out as before.
 */
export function raggruppaPerHost(login: readonly LoginPigro[]): Map<string, LoginPigro[]> {
  const gruppi = new Map<string, LoginPigro[]>();
  for (const l of login) {
    const host = chiaveAccesso(l.testata.attr.urlAccesso.v);
    if (host === undefined) continue;
    const gruppo = gruppi.get(host);
    if (gruppo === undefined) gruppi.set(host, [l]);
    else gruppo.push(l);
  }
  return gruppi;
}

/** The lookup of one host's logins in the open Bunch, and the release of what it keeps. */
export interface IndiceLoginPerHost {
  loginDi(aperta: BunchPerIndice, host: string): readonly LoginPigro[];
  /** Lets go of a closed Bunch's groups. */
  dimentica(): void;
}

/**
 * The engine hands out the same entries until the Bunch changes, and a new
 * entry for each login a change touched (the others stay): comparing the
 * entries one by one tells, without reading any login, whether the groups
 * still hold. Another Bunch (or the same one opened again) is another list.
 */
export function indiceLoginPerHost(): IndiceLoginPerHost {
  let bunch: BunchPerIndice | null = null;
  let note: readonly unknown[] = [];
  let gruppi = new Map<string, LoginPigro[]>();
  return {
    loginDi(aperta, host) {
      const voci = aperta.elenco();
      if (aperta !== bunch || voci.length !== note.length || voci.some((v, i) => v !== note[i])) {
        gruppi = raggruppaPerHost(
          voci.map((v) => ({ rec: v.rec, testata: v.testata, corpo: () => aperta.corpo(v.rec) })),
        );
        bunch = aperta;
        note = voci;
      }
      return gruppi.get(host) ?? [];
    },
    dimentica() {
      bunch = null;
      note = [];
      gruppi = new Map();
    },
  };
}
