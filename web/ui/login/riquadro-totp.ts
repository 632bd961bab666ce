// The one-time-code box under an element that holds a TOTP seed: the code,
// the seconds it has left and a circle that empties with them. It refreshes
// every second while it is in the page and stops by itself once removed.

import { codiceTotp, semeTotp, type CodiceOtp } from "../../engine/verifiche";
import type { Elemento } from "../../engine/formato";
import type { Interfaccia } from "../guscio";
import { creaIcona, creaNodo, pulsanteIcona, traduci } from "../kit";
import { vistaCodice } from "./codice-totp";

export function riquadroTotp(ui: Interfaccia, e: Elemento): HTMLElement | null {
  const letto = semeTotp(e.etichetta, e.valore);
  if (letto === undefined) return null;
  const seme = letto;
  let nascosto = ui.imp.riservata;
  let ultimo: CodiceOtp | null = null;

  const codice = creaNodo("span", { class: "totp__codice mono", "aria-live": "off" });
  const secondi = creaNodo("span", { class: "totp__secondi" });
  const cerchio = creaNodo("span", { class: "totp__cerchio", "aria-hidden": "true" });
  const mostra = creaNodo(
    "button",
    {
      type: "button",
      class: "btn btn--testo totp__mostra",
      hidden: !nascosto,
      onclick: () => {
        nascosto = false;
        mostra.hidden = true;
        disegna();
      },
    },
    traduci("Mostra il codice"),
  );
  const copia = pulsanteIcona("content_copy", traduci("Copia il codice 2FA"), () => {
    void codiceTotp(seme).then(
      (c) => ui.copia(c.codice, true),
      (err: unknown) =>
        ui.avviso(traduci("Non riuscito: {0}", err instanceof Error ? err.message : String(err))),
    );
  });
  const titolo = [seme.emittente, seme.account].filter((x) => x !== undefined).join(" · ");
  const box = creaNodo(
    "div",
    { class: "totp", title: titolo || undefined },
    creaIcona("pin", "piccola"),
    creaNodo("span", { class: "totp__nome" }, traduci("codice 2FA")),
    codice,
    cerchio,
    secondi,
    mostra,
    copia,
  );

  function disegna(): void {
    const v = vistaCodice(ultimo, nascosto);
    codice.textContent = v.testo;
    secondi.textContent = v.restano === null ? "" : traduci("{0} s", v.restano);
    box.style.setProperty("--quota", String(v.quota));
    if (v.scade) box.dataset.scade = "1";
    else delete box.dataset.scade;
  }

  // The first tick runs before the box is placed in the page.
  let primo = true;
  function aggiorna(): void {
    if (!primo && !box.isConnected) {
      clearInterval(timer);
      return;
    }
    primo = false;
    void codiceTotp(seme).then(
      (c) => {
        ultimo = c;
        disegna();
      },
      () => clearInterval(timer),
    );
  }
  disegna();
  const timer = setInterval(aggiorna, 1000);
  aggiorna();
  return box;
}
