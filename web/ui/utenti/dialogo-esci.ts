// Leaving a Bunch: one's own logins go into a new Bunch, created and
// verified first; only then does the manager leave the old one. The new
// password may be the one of the Bunch being left. It is cleared on every
// path.

import { robustezza } from "../../engine/cripto";
import { scegliLuogoSicuro } from "../bunch";
import type { Interfaccia } from "../guscio";
import {
  apriDialogo,
  campo,
  conAvanzamento,
  creaIcona,
  creaNodo,
  plurale,
  pulsanteMostraPassword,
  traduci,
} from "../kit";
import { DURATA_FALLIMENTO, messaggio } from "./esiti";
import { testoRobustezza, uscitaPronta } from "./regole-utenti";
import { gestoreUtenti, type GestoreUtenti } from "./tipi-utenti";

/** Whether the manager can leave a Bunch with one's own logins. */
export function puoUscire(
  g: unknown,
): g is GestoreUtenti & Required<Pick<GestoreUtenti, "esciDalBunch">> {
  return gestoreUtenti(g) && typeof g.esciDalBunch === "function";
}

interface Uscita {
  nome: string;
  password: string;
}

function contaMiei(a: unknown): number {
  const x = a as { loginMiei?: () => readonly unknown[] | number } | null;
  const m = typeof x?.loginMiei === "function" ? x.loginMiei() : 0;
  return typeof m === "number" ? m : m.length;
}

function modulo(etichetta: string, miei: number): Promise<Uscita | undefined> {
  const vuota = traduci("Può essere la stessa password che usi in questo Bunch.");
  const nome = creaNodo("input", {
    type: "text",
    name: "nome",
    maxLength: 60,
    autofocus: true,
    autocomplete: "off",
    value: traduci("I miei login"),
  });
  const password = creaNodo("input", {
    type: "password",
    name: "password",
    autocomplete: "new-password",
    spellcheck: false,
  });
  const misuratore = creaNodo(
    "div",
    { class: "misuratore", dataset: { livello: 0, vuoto: 1 }, "aria-hidden": "true" },
    [0, 1, 2, 3, 4].map(() => creaNodo("span")),
  );
  const gPassword = campo(traduci("Password del Bunch nuovo"), password, {
    aiuto: vuota,
    stato: true,
    accanto: pulsanteMostraPassword(password),
  });
  gPassword.nodo.insertBefore(misuratore, gPassword.aiuto);
  const esci = creaNodo(
    "button",
    { type: "submit", class: "btn btn--errore", disabled: true },
    traduci("Esci e porta via i login"),
  );
  const aggiorna = () => {
    const p = password.value;
    misuratore.dataset["livello"] = String(p === "" ? 0 : robustezza(p).livello);
    if (p === "") misuratore.dataset["vuoto"] = "1";
    else delete misuratore.dataset["vuoto"];
    gPassword.aiuto.textContent = testoRobustezza(p, vuota);
    esci.disabled = !uscitaPronta({ nome: nome.value, password: p });
  };
  return apriDialogo<Uscita>(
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
            if (esci.disabled) return;
            const s = { nome: nome.value.trim(), password: password.value };
            password.value = "";
            chiudi(s);
          },
        },
        creaNodo("div", { class: "dialogo__icona stato--errore" }, creaIcona("logout")),
        creaNodo("h2", null, traduci("Uscire da «{0}»?", etichetta)),
        creaNodo("p", { class: "dialogo__testo" }, testoUscita(miei)),
        campo(traduci("Nome del Bunch nuovo"), nome).nodo,
        gPassword.nodo,
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            { type: "button", class: "btn btn--testo", onclick: () => chiudi() },
            traduci("Annulla"),
          ),
          esci,
        ),
      ),
    { pieno: true, etichetta: traduci("Esci dal Bunch") },
  ).finally(() => {
    password.value = "";
  });
}

/** What leaving does, for `miei` logins of one's own. */
export function testoUscita(miei: number): string {
  if (miei === 0) {
    return traduci(
      "Non hai login tuoi in questo Bunch: il Bunch nuovo nasce vuoto; poi esci da questo. I login condivisi con te dagli altri restano a loro. L'uscita non si annulla: per rientrare serve un nuovo invito.",
    );
  }
  return plurale(
    miei,
    "Il login di cui sei il proprietario va in un Bunch nuovo, tutto tuo; poi esci da questo, dove viene cancellato. I login condivisi con te dagli altri restano a loro. L'uscita non si annulla: per rientrare serve un nuovo invito.",
    "I {0} login di cui sei il proprietario vanno in un Bunch nuovo, tutto tuo; poi esci da questo, dove vengono cancellati. I login condivisi con te dagli altri restano a loro. L'uscita non si annulla: per rientrare serve un nuovo invito.",
  );
}

/** The notice once left, with the `portati` logins carried into the new Bunch `nome`. */
export function testoUscito(portati: number, nome: string): string {
  if (portati === 0) {
    return traduci(
      "Fatto: il Bunch nuovo «{0}», vuoto, è ora aperto. Il vecchio resta nell'elenco: puoi toglierlo.",
      nome,
    );
  }
  return plurale(
    portati,
    "Fatto: un login portato nel Bunch nuovo «{1}», ora aperto. Il vecchio resta nell'elenco: puoi toglierlo.",
    "Fatto: {0} login portati nel Bunch nuovo «{1}», ora aperto. Il vecchio resta nell'elenco: puoi toglierlo.",
    nome,
  );
}

/** The leave form, the place of the new Bunch, then the manager's leave. */
export async function esciDialogo(
  ui: Interfaccia,
  voce: { readonly id: string; readonly etichetta: string },
): Promise<void> {
  const g = ui.gestore;
  if (!puoUscire(g) || g.aperta?.id !== voce.id) return;
  const scelta = await modulo(voce.etichetta, contaMiei(g.aperta));
  if (scelta === undefined) return;
  try {
    const luogo = await scegliLuogoSicuro(ui, "crea", scelta.nome);
    if (luogo === null) return;
    const r = await ui.conGesto(() =>
      conAvanzamento(traduci("Esco da «{0}»…", voce.etichetta), (passo) => {
        passo(
          traduci(
            "Creo il Bunch nuovo con i tuoi login e lo verifico; solo dopo esco dal vecchio.",
          ),
        );
        return g.esciDalBunch(luogo.luogo, luogo.info, scelta.nome, scelta.password);
      }),
    );
    scelta.password = "";
    ui.avviso(testoUscito(r.portati, r.voce.etichetta), undefined, 12_000);
    ui.vai("#/login");
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", messaggio(e)), undefined, DURATA_FALLIMENTO);
  } finally {
    scelta.password = "";
  }
}
