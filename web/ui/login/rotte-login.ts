// What the login screens give the shell: the screen of the "login" route
// (list, detail, editor, versions) and its floating "new login" link. The
// shell sends this route here only while a Bunch is open.

import type { Schermi } from "../guscio";
import { creaIcona, creaNodo, traduci } from "../kit";
import { vistaLogin } from "./vista-login";
import { aggiornaVistaLogin } from "./vista-tenuta";

export const schermiLogin: Schermi = {
  rotte: {
    login: {
      disegna: (ui, rotta) => vistaLogin(ui, rotta.rec, rotta.modo, rotta.op),
      aggiorna: aggiornaVistaLogin,
      azione: (ui, rotta) => {
        // On a narrow window an open login fills the screen: the link would cover it.
        if (rotta.modo !== undefined || (rotta.rec !== undefined && !ui.larga())) return null;
        return creaNodo(
          "a",
          {
            class: "fab",
            href: "#/login/nuovo",
            "aria-label": traduci("Nuovo login"),
            title: traduci("Nuovo login (N)"),
          },
          creaIcona("add"),
          creaNodo("span", { class: "fab__testo" }, traduci("Nuovo login")),
        );
      },
    },
  },
};
