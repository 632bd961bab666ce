// What the phone edition's autofill glue sees of the shell: the open Bunch's
// logins, the auto-lock time, and the save shared with the browser bridge.

import { chiaveAccesso, confrontaCredenzialiHost, hostAccesso } from "../../engine/verifiche";
import type { GuscioTelefono } from "../../integrations";
import { gestoreCompleto } from "./contratti";
import type { Impostazioni } from "./impostazioni";
import { salvaNelBunchAperto, type ShellPonte } from "./ponte-guscio";

export function guscioTelefono(shell: ShellPonte & { readonly imp: Impostazioni }): GuscioTelefono {
  const guscio: GuscioTelefono = {
    bunchAperto: () => {
      const g = shell.gestore;
      if (!gestoreCompleto(g) || g.aperta === null) return null;
      const aperta = g.aperta;
      return {
        id: aperta.id,
        login: () =>
          aperta.elenco().map((v) => ({
            rec: v.rec,
            testata: v.testata,
            corpo: () => aperta.corpo(v.rec),
          })),
      };
    },
    bloccoMinuti: () => shell.imp.bloccoMinuti,
    salvaCredenziali: (url, utente, password, origine) => {
      const aperto = guscio.bunchAperto();
      const host = hostAccesso(url);
      const chiave = chiaveAccesso(url);
      if (aperto === null || host === undefined || chiave === undefined) {
        return Promise.resolve(null);
      }
      const confronto = confrontaCredenzialiHost(aperto.login(), host, utente, password, chiave);
      if (confronto === undefined || confronto.tipo === "uguale") return Promise.resolve(null);
      return salvaNelBunchAperto(shell, confronto, url, utente, password, origine);
    },
  };
  return guscio;
}
