// The recovery key dialog: a new code shown on its printable sheet, the
// confirmation that the sheet was kept (its last group retyped), the Bunch
// password, then the manager writes the key. The code lives only here until
// it is written: closing the dialog discards it.

import { ErroreCassaforte } from "../../engine/base";
import { nuovoCodiceRecupero } from "../../engine/cripto";
import { gestoreCompleto, type GestoreCompleto, type Interfaccia } from "../guscio";
import {
  apriDialogo,
  campo,
  conAvanzamento,
  creaIcona,
  creaNodo,
  pulsanteMostraPassword,
  traduci,
} from "../kit";
import { foglioRecupero, stampaFoglioRecupero } from "./foglio-recupero";
import { attivazionePronta, numeroChiave, testoChiaveAttiva } from "./regole-recupero";

/** The manager as the recovery key needs it. */
export interface GestoreRecupero extends GestoreCompleto {
  creaRecupero(
    password?: string,
    opzioni?: { codice?: string },
  ): Promise<{ codice: string; tolteDa: number; restano: string[] }>;
}

/** Whether the manager can write a recovery key. */
export function puoCreareRecupero(g: Interfaccia["gestore"]): g is GestoreRecupero {
  return gestoreCompleto(g) && typeof (g as Partial<GestoreRecupero>).creaRecupero === "function";
}

/** Whether the open Bunch was opened with its recovery key (no password needed then). */
export function apertaConRecupero(g: GestoreCompleto): boolean {
  return (g.aperta as { apertaConRecupero?: unknown } | null)?.apertaConRecupero === true;
}

/** The text of a failure: the engine's refusals as they are, anything else wrapped. */
export function testoFallimento(e: unknown): string {
  if (e instanceof ErroreCassaforte) return e.message;
  return traduci("Non riuscito: {0}", e instanceof Error ? e.message : String(e));
}

const SENZA_AIUTI = { autocomplete: "off", autocapitalize: "off", spellcheck: false };

/** The recovery key dialog for a Bunch. */
export async function creaChiaveRecupero(
  ui: Interfaccia,
  voce: { readonly id: string; readonly etichetta: string },
): Promise<void> {
  const g = ui.gestore;
  if (!puoCreareRecupero(g) || g.aperta?.id !== voce.id) {
    ui.avviso(traduci("Apri il Bunch per crearne la chiave di recupero."));
    return;
  }
  const codice = nuovoCodiceRecupero();
  const numero = numeroChiave(codice);
  const conRecupero = apertaConRecupero(g);
  const foglio = foglioRecupero(voce, codice);
  const conferma = creaNodo("input", {
    type: "text",
    class: "mono",
    maxlength: 6,
    ...SENZA_AIUTI,
  });
  const password = creaNodo("input", { type: "password", ...SENZA_AIUTI });
  const attiva = creaNodo(
    "button",
    { type: "submit", class: "btn btn--pieno", disabled: true },
    traduci("Attiva questa chiave"),
  );
  const aggiorna = () => {
    attiva.disabled = !attivazionePronta({
      conferma: conferma.value,
      codice,
      password: password.value,
      conRecupero,
    });
  };
  const svuota = () => {
    password.value = "";
    conferma.value = "";
  };
  const etichetta = traduci("Chiave di recupero");
  const scelta = await apriDialogo<string>(
    (chiudi) =>
      creaNodo(
        "form",
        {
          class: "dialogo",
          novalidate: true,
          oninput: aggiorna,
          onsubmit: (e: Event) => {
            e.preventDefault();
            aggiorna();
            if (attiva.disabled) return;
            const p = password.value;
            svuota();
            chiudi(p);
          },
        },
        creaNodo("div", { class: "dialogo__icona" }, creaIcona("key")),
        // The focus goes to the heading: the first field lies below the sheet,
        // and a web view scrolls to a focused field's caret once it draws it,
        // which would open the dialog past its heading and its instructions.
        creaNodo(
          "h2",
          { tabindex: -1, autofocus: true },
          traduci("Chiave di recupero di «{0}»", voce.etichetta),
        ),
        creaNodo(
          "p",
          { class: "dialogo__testo" },
          traduci(
            "1. Stampa il foglio (o scrivi il codice a mano). 2. Riscrivi qui l'ULTIMO gruppo per confermare che l'hai. 3. Scrivi la password del Bunch. La chiave vale da quel momento; le chiavi vecchie smettono di funzionare.",
          ),
        ),
        foglio,
        creaNodo(
          "p",
          null,
          creaNodo(
            "button",
            {
              type: "button",
              class: "btn btn--tonale",
              onclick: () => stampaFoglioRecupero(foglio),
            },
            creaIcona("print"),
            traduci("Stampa il foglio"),
          ),
        ),
        campo(traduci("Ultimo gruppo del codice (conferma)"), conferma).nodo,
        campo(traduci("Password del Bunch"), password, {
          accanto: pulsanteMostraPassword(password),
          aiuto: conRecupero
            ? traduci("Hai aperto con la chiave di recupero: la password di prima non serve.")
            : undefined,
        }).nodo,
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            {
              type: "button",
              class: "btn btn--testo",
              onclick: () => {
                svuota();
                chiudi();
              },
            },
            traduci("Annulla"),
          ),
          attiva,
        ),
      ),
    { pieno: true, etichetta },
  ).finally(svuota);
  if (scelta === undefined) return;
  try {
    const r = await conAvanzamento(traduci("Attivo la chiave di recupero…"), (passo) => {
      passo(traduci("Scrivo il blocco di recupero e tolgo quelli vecchi."));
      return g.creaRecupero(scelta === "" ? undefined : scelta, { codice });
    });
    ui.avviso(testoChiaveAttiva(numero, r.restano), undefined, 12_000);
    ui.ridisegna();
  } catch (e) {
    ui.avviso(testoFallimento(e), undefined, 10_000);
  }
}
