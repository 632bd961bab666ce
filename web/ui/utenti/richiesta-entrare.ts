// Asking to join someone's Bunch: a name and a password of one's own give a
// request code to send and a fingerprint to read aloud. Nothing is stored:
// the same password later opens the shared file, and that opening confirms
// the founder's fingerprint. The password is cleared on every path.

import { robustezza } from "../../engine/cripto";
import { creaRichiesta } from "../../engine/utenti";
import type { Interfaccia } from "../guscio";
import {
  apriDialogo,
  campo,
  conAvanzamento,
  creaIcona,
  creaNodo,
  pulsanteMostraPassword,
  segnaErrore,
  traduci,
} from "../kit";
import { messaggio } from "./esiti";
import { richiestaPronta, testoRobustezza } from "./regole-utenti";

interface DatiRichiesta {
  nome: string;
  password: string;
}

function modulo(): Promise<DatiRichiesta | undefined> {
  const iniziale = traduci(
    "Almeno 12 caratteri. Una frase lunga e insolita è facile da ricordare e difficile da indovinare.",
  );
  const nome = creaNodo("input", {
    type: "text",
    name: "nome",
    maxLength: 60,
    autofocus: true,
    autocomplete: "off",
  });
  const password = creaNodo("input", {
    type: "password",
    name: "password",
    autocomplete: "new-password",
    spellcheck: false,
  });
  const ripeti = creaNodo("input", {
    type: "password",
    name: "ripeti",
    autocomplete: "new-password",
    spellcheck: false,
  });
  const capito = creaNodo("input", { type: "checkbox", name: "capito" });
  const misuratore = creaNodo(
    "div",
    { class: "misuratore", dataset: { livello: 0, vuoto: 1 }, "aria-hidden": "true" },
    [0, 1, 2, 3, 4].map(() => creaNodo("span")),
  );
  const gPassword = campo(traduci("La tua password per quel Bunch"), password, {
    aiuto: iniziale,
    stato: true,
    accanto: pulsanteMostraPassword(password),
  });
  gPassword.nodo.insertBefore(misuratore, gPassword.aiuto);
  const gRipeti = campo(traduci("Ripeti la password"), ripeti);
  const prepara = creaNodo(
    "button",
    { type: "submit", class: "btn btn--pieno", disabled: true },
    traduci("Prepara il codice"),
  );
  const aggiorna = () => {
    const p = password.value;
    misuratore.dataset["livello"] = String(p === "" ? 0 : robustezza(p).livello);
    if (p === "") misuratore.dataset["vuoto"] = "1";
    else delete misuratore.dataset["vuoto"];
    const diverse = ripeti.value !== "" && ripeti.value !== p;
    gPassword.aiuto.textContent = diverse
      ? traduci("Le due password non coincidono.")
      : testoRobustezza(p, iniziale);
    segnaErrore(gRipeti.nodo, diverse);
    prepara.disabled = !richiestaPronta({
      nome: nome.value,
      password: p,
      ripeti: ripeti.value,
      capito: capito.checked,
    });
  };
  const svuota = () => {
    password.value = "";
    ripeti.value = "";
  };
  return apriDialogo<DatiRichiesta>(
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
            if (prepara.disabled) return;
            const d = { nome: nome.value.trim(), password: password.value };
            svuota();
            chiudi(d);
          },
        },
        creaNodo("div", { class: "dialogo__icona" }, creaIcona("key")),
        creaNodo("h2", null, traduci("Chiedi di entrare in un Bunch")),
        creaNodo(
          "p",
          { class: "dialogo__testo" },
          traduci(
            "Qualcuno ti vuole nel suo Bunch? Scegli il nome con cui ti vedrà e una password TUA (non la sua). Ti preparo un codice da mandargli e un'impronta da leggergli a voce.",
          ),
        ),
        campo(traduci("Il tuo nome nel Bunch"), nome).nodo,
        gPassword.nodo,
        gRipeti.nodo,
        creaNodo(
          "label",
          { class: "spunta" },
          capito,
          creaNodo(
            "span",
            null,
            traduci(
              "Ho capito: se dimentico questa password nessuno — neanche l'app — potrà recuperare i dati.",
            ),
          ),
        ),
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            { type: "button", class: "btn btn--testo", onclick: () => chiudi() },
            traduci("Annulla"),
          ),
          prepara,
        ),
      ),
    { pieno: true, etichetta: traduci("Chiedi di entrare in un Bunch") },
  ).finally(svuota);
}

function mostraRichiesta(ui: Interfaccia, codice: string, impronta: string): Promise<unknown> {
  const area = creaNodo("textarea", {
    rows: 4,
    readOnly: true,
    class: "mono",
    spellcheck: false,
  });
  // A text area's content is its property, not an attribute.
  area.value = codice;
  return apriDialogo(
    (chiudi) =>
      creaNodo(
        "div",
        { class: "dialogo" },
        creaNodo("h2", null, traduci("La tua richiesta")),
        creaNodo(
          "p",
          null,
          traduci("1. Manda questo codice a chi ti invita (posta, chat): non contiene segreti."),
        ),
        campo(traduci("Codice di richiesta"), area).nodo,
        creaNodo(
          "button",
          { type: "button", class: "btn btn--testo", onclick: () => void ui.copia(codice, false) },
          creaIcona("content_copy", "piccola"),
          traduci("Copia il codice"),
        ),
        creaNodo(
          "p",
          null,
          traduci(
            "2. Quando te lo chiede, leggigli a voce questa impronta: deve vedere la stessa.",
          ),
        ),
        creaNodo("p", { class: "impronta-grande mono" }, creaIcona("fingerprint"), impronta),
        creaNodo(
          "p",
          null,
          traduci(
            "3. Quando ha approvato, aggiungi il file del Bunch che ti condivide («Aggiungi una replica esistente») e aprilo con la password che hai appena scelto.",
          ),
        ),
        creaNodo(
          "p",
          null,
          traduci(
            "4. Alla prima apertura ti mostro l'impronta del fondatore del Bunch: fattela leggere a voce da chi ti ha invitato e apri solo se è identica.",
          ),
        ),
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            { type: "button", class: "btn btn--pieno", onclick: () => chiudi() },
            traduci("Fatto"),
          ),
        ),
      ),
    { pieno: true, etichetta: traduci("La tua richiesta") },
  );
}

/** The join request: the form, the derivation, then the code and fingerprint. */
export async function richiestaDiEntrare(ui: Interfaccia): Promise<void> {
  const dati = await modulo();
  if (dati === undefined) return;
  let r: { codice: string; impronta: string };
  try {
    r = await conAvanzamento(traduci("Preparo la richiesta…"), (passo) => {
      passo(traduci("Ricavo le tue chiavi dalla password (qualche secondo)."));
      return creaRichiesta(dati.nome, dati.password);
    });
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", messaggio(e)));
    return;
  } finally {
    dati.password = "";
  }
  await mostraRichiesta(ui, r.codice, r.impronta);
}
