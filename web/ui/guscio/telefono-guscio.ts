// What the phone edition's autofill glue sees of the shell: the open Bunch's
// logins and the auto-lock time. Captured credentials are saved once the
// save shared with the browser bridge exists; until then none is imported.

import type { GuscioTelefono } from "../../integrations";
import { gestoreCompleto, type GestoreVista } from "./contratti";
import type { Impostazioni } from "./impostazioni";

export function guscioTelefono(shell: {
  readonly gestore: GestoreVista;
  readonly imp: Impostazioni;
}): GuscioTelefono {
  return {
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
    salvaCredenziali: null,
  };
}
