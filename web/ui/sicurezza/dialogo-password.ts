// The change of password: the Bunch is rewritten under a new key and the new
// password, and put in place of the old one in every replica reached. The
// engine's refusals (same password, several users, no replica reached) are
// shown as they come. Every password typed here is cleared on all paths.

import { dimenticaPassword } from "../../integrations";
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
import { apertaConRecupero, testoFallimento } from "./dialogo-recupero";
import {
  cambioPronto,
  esitoRiuscito,
  rigaRobustezza,
  testoEsitoReplica,
  testoPortati,
} from "./regole-password";
import { robustezza } from "../../engine/cripto";

interface EsitoReplica {
  descrizione: string;
  esito: string;
  errore?: string;
}

/** The manager as the change of password needs it. */
export interface GestoreCambioPassword extends GestoreCompleto {
  cambiaPassword(
    id: string,
    vecchia: string,
    nuova: string,
    opzioni?: { progresso?: (passo: string, fatto: number, totale: number) => void },
  ): Promise<{
    idNuovo: string;
    login: number;
    eliminatiLasciati: number;
    repliche: readonly EsitoReplica[];
  }>;
}

/** Whether the manager can change a Bunch's password. */
export function puoCambiarePassword(g: Interfaccia["gestore"]): g is GestoreCambioPassword {
  return (
    gestoreCompleto(g) && typeof (g as Partial<GestoreCambioPassword>).cambiaPassword === "function"
  );
}

const SENZA_AIUTI = { autocomplete: "off", autocapitalize: "off", spellcheck: false };

interface Scelta {
  vecchia: string;
  nuova: string;
  teme: boolean;
}

function chiediPasswords(etichetta: string, conRecupero: boolean): Promise<Scelta | undefined> {
  const vecchia = creaNodo("input", { type: "password", ...SENZA_AIUTI });
  const nuova = creaNodo("input", { type: "password", ...SENZA_AIUTI });
  const ripeti = creaNodo("input", { type: "password", ...SENZA_AIUTI });
  const teme = creaNodo("input", { type: "checkbox" });
  const capito = creaNodo("input", { type: "checkbox" });
  const misuratore = creaNodo(
    "div",
    { class: "misuratore", dataset: { livello: 0, vuoto: 1 }, "aria-hidden": "true" },
    [0, 1, 2, 3, 4].map(() => creaNodo("span")),
  );
  const riga = creaNodo("p", { class: "campo__aiuto", "aria-live": "polite" }, " ");
  const cambia = creaNodo(
    "button",
    { type: "submit", class: "btn btn--pieno", disabled: true },
    traduci("Cambia la password"),
  );
  const aggiorna = () => {
    const p = nuova.value;
    misuratore.dataset["livello"] = String(p === "" ? 0 : robustezza(p).livello);
    if (p === "") misuratore.dataset["vuoto"] = "1";
    else delete misuratore.dataset["vuoto"];
    riga.textContent = rigaRobustezza(p) || " ";
    cambia.disabled = !cambioPronto({
      vecchia: vecchia.value,
      nuova: p,
      ripeti: ripeti.value,
      capito: capito.checked,
      conRecupero,
    });
  };
  const svuota = () => {
    for (const i of [vecchia, nuova, ripeti]) i.value = "";
  };
  const spunta = (input: HTMLInputElement, testo: string) =>
    creaNodo("label", { class: "spunta" }, input, creaNodo("span", null, testo));
  return apriDialogo<Scelta>(
    (chiudi) =>
      creaNodo(
        "form",
        {
          class: "dialogo",
          novalidate: true,
          oninput: aggiorna,
          onchange: aggiorna,
          onsubmit: (e: Event) => {
            e.preventDefault();
            aggiorna();
            if (cambia.disabled) return;
            const s = { vecchia: vecchia.value, nuova: nuova.value, teme: teme.checked };
            svuota();
            chiudi(s);
          },
        },
        creaNodo("div", { class: "dialogo__icona" }, creaIcona("lock_reset")),
        creaNodo("h2", null, traduci("Cambiare la password di «{0}»?", etichetta)),
        creaNodo(
          "p",
          { class: "dialogo__testo" },
          traduci(
            "morvel riscrive tutto il Bunch con una chiave nuova e la password nuova, e lo mette al posto del vecchio in ogni replica raggiungibile (stesso file, stesso link di Drive; su Drive cancella anche le versioni vecchie). La storia delle versioni dei login non passa nel Bunch nuovo. Le repliche che ora non si raggiungono diventano lapidi appena tornano raggiungibili: aggiungile di nuovo al Bunch nuovo da lì. Gli altri dispositivi dovranno aggiungere una replica del Bunch nuovo («Aggiungi una replica esistente») e aprirlo con la password nuova.",
          ),
        ),
        conRecupero
          ? creaNodo(
              "p",
              { class: "dialogo__testo" },
              traduci("Hai aperto con la chiave di recupero: la password di prima non serve."),
            )
          : campo(traduci("Password di adesso"), vecchia, {
              accanto: pulsanteMostraPassword(vecchia),
            }).nodo,
        (() => {
          const g = campo(traduci("Password nuova"), nuova, {
            accanto: pulsanteMostraPassword(nuova),
          });
          g.nodo.insertBefore(misuratore, g.aiuto);
          return g.nodo;
        })(),
        campo(traduci("Ripeti la password nuova"), ripeti).nodo,
        riga,
        spunta(teme, traduci("Temo che qualcuno conosca la password di adesso")),
        spunta(
          capito,
          traduci("Ho capito: se dimentico la password nuova nessuno potrà recuperare i dati."),
        ),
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
          cambia,
        ),
      ),
    { etichetta: traduci("Cambia la password") },
  ).finally(svuota);
}

function mostraRisultato(
  r: { login: number; eliminatiLasciati: number; repliche: readonly EsitoReplica[] },
  teme: boolean,
): Promise<unknown> {
  return apriDialogo(
    (chiudi) =>
      creaNodo(
        "div",
        { class: "dialogo" },
        creaNodo("div", { class: "dialogo__icona" }, creaIcona("verified_user")),
        creaNodo("h2", null, traduci("Password cambiata")),
        creaNodo(
          "p",
          { class: "dialogo__testo" },
          traduci(
            "Il Bunch nuovo non ha ancora una chiave di recupero: creala dal menu ⋮ → «Chiave di recupero…» e stampala.",
          ),
        ),
        creaNodo("p", null, testoPortati(r.login, r.eliminatiLasciati)),
        creaNodo(
          "ul",
          { class: "elenco-salute" },
          r.repliche.map((x) =>
            creaNodo(
              "li",
              null,
              creaIcona(esitoRiuscito(x) ? "check_circle" : "warning", "piccola"),
              creaNodo("b", null, x.descrizione),
              " — ",
              testoEsitoReplica(x),
            ),
          ),
        ),
        teme &&
          creaNodo(
            "p",
            { class: "avviso-password" },
            traduci(
              "Se qualcuno conosce la password vecchia, può ancora aprire le COPIE vecchie del Bunch che ha già preso (esportazioni, backup, repliche non raggiungibili): cambia le password dei login più importanti nei loro siti, e dai la nuova chiave dei depositi a chi deposita.",
            ),
          ),
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            { type: "button", class: "btn btn--pieno", onclick: () => chiudi() },
            traduci("Chiudi"),
          ),
        ),
      ),
    { etichetta: traduci("Password cambiata") },
  );
}

/** The change-of-password dialog for a Bunch, then its result. */
export async function cambiaPasswordDialogo(
  ui: Interfaccia,
  voce: { readonly id: string; readonly etichetta: string },
): Promise<void> {
  const g = ui.gestore;
  if (!puoCambiarePassword(g) || g.aperta?.id !== voce.id) {
    ui.avviso(traduci("Apri il Bunch per cambiarne la password."));
    return;
  }
  const conRecupero = apertaConRecupero(g);
  const scelta = await chiediPasswords(voce.etichetta, conRecupero);
  if (scelta === undefined) return;
  try {
    const r = await conAvanzamento(
      traduci("Cambio la password di «{0}»…", voce.etichetta),
      (passo) => {
        passo(traduci("Ricifro tutti i login con la chiave nuova e riscrivo le repliche."));
        return g.cambiaPassword(voce.id, conRecupero ? "" : scelta.vecchia, scelta.nuova);
      },
    );
    await dimenticaPassword([voce.id]).catch(() => undefined);
    ui.ridisegna();
    await mostraRisultato(r, scelta.teme);
  } catch (e) {
    ui.avviso(testoFallimento(e), undefined, 12_000);
  } finally {
    scelta.vecchia = "";
    scelta.nuova = "";
  }
}
