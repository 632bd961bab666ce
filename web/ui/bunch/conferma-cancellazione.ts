// The confirmation every deletion goes through: type the name, tick the
// statement, wait out the countdown, give the password when asked, then
// answer a last question. Slow on purpose: this is where data is destroyed.

import { apriDialogo, campo, chiediConferma, creaIcona, creaNodo, traduci } from "../kit";

export interface OpzioniConferma {
  titolo: string;
  testo: string;
  righe?: readonly { icona: string; testo: string }[];
  /** The name the user must type, case included. */
  nome: string;
  password: boolean;
  secondi: number;
  siTesto: string;
  capito: string;
  ultima: string;
}

/** What the form holds at one moment. */
export interface StatoConferma {
  scritto: string;
  nome: string;
  capito: boolean;
  /** The typed password, or null when none is asked. */
  password: string | null;
  /** Seconds left on the countdown. */
  secondi: number;
}

/** Whether the action may be chosen: the exact name (case counts), the box, the password, the countdown over. */
export function confermaAbilitata(s: StatoConferma): boolean {
  const nome = s.nome.trim();
  return (
    nome !== "" &&
    s.scritto.trim() === nome &&
    s.capito &&
    (s.password === null || s.password !== "") &&
    s.secondi <= 0
  );
}

/** The action's text while counting down, then alone. */
export function testoAzione(siTesto: string, secondi: number): string {
  return secondi > 0 ? `${siTesto} (${secondi})` : siTesto;
}

/** The password text ("" when none is asked), or null when the user gave up at any point. */
export async function confermaCancellazione(o: OpzioniConferma): Promise<string | null> {
  const scritto = creaNodo("input", {
    type: "text",
    autocomplete: "off",
    spellcheck: false,
    autocapitalize: "off",
  });
  const password = o.password
    ? creaNodo("input", { type: "password", autocomplete: "current-password" })
    : null;
  const capito = creaNodo("input", { type: "checkbox" });
  let secondi = o.secondi;
  const azione = creaNodo("button", {
    type: "submit",
    class: "btn btn--errore",
    disabled: true,
  });
  const aggiorna = () => {
    azione.textContent = testoAzione(o.siTesto, secondi);
    azione.disabled = !confermaAbilitata({
      scritto: scritto.value,
      nome: o.nome,
      capito: capito.checked,
      password: password ? password.value : null,
      secondi,
    });
  };
  aggiorna();
  const orologio = window.setInterval(() => {
    secondi = Math.max(0, secondi - 1);
    aggiorna();
    if (secondi === 0) window.clearInterval(orologio);
  }, 1000);
  let dato: string | undefined;
  try {
    dato = await apriDialogo<string>(
      (chiudi) =>
        creaNodo(
          "form",
          {
            class: "dialogo dialogo--cancella",
            role: "alertdialog",
            oninput: aggiorna,
            onchange: aggiorna,
            onsubmit: (e: Event) => {
              e.preventDefault();
              aggiorna();
              if (!azione.disabled) chiudi(password ? password.value : "");
            },
          },
          creaNodo(
            "div",
            { class: "dialogo__icona dialogo__icona--errore" },
            creaIcona("delete_forever"),
          ),
          creaNodo("h2", null, o.titolo),
          creaNodo("p", { class: "dialogo__testo" }, o.testo),
          o.righe &&
            o.righe.length > 0 &&
            creaNodo(
              "ul",
              { class: "elenco-righe" },
              o.righe.map((r) =>
                creaNodo(
                  "li",
                  null,
                  creaIcona(r.icona, "piccola"),
                  creaNodo("span", null, r.testo),
                ),
              ),
            ),
          campo(traduci("Per confermare scrivi il nome: {0}", o.nome), scritto, {
            aiuto: traduci("Esattamente come è scritto, maiuscole comprese."),
          }).nodo,
          password && campo(traduci("Password del Bunch"), password).nodo,
          creaNodo("label", { class: "spunta" }, capito, creaNodo("span", null, o.capito)),
          creaNodo(
            "div",
            { class: "dialogo__azioni" },
            creaNodo(
              "button",
              { type: "button", class: "btn btn--testo", autofocus: true, onclick: () => chiudi() },
              traduci("Annulla"),
            ),
            azione,
          ),
        ),
      { pieno: true, etichetta: o.titolo },
    );
  } finally {
    window.clearInterval(orologio);
    if (password) password.value = "";
  }
  if (dato === undefined) return null;
  const ultima = await chiediConferma(
    traduci("Ultima conferma"),
    o.ultima,
    o.siTesto,
    true,
    "delete_forever",
  );
  return ultima ? dato : null;
}
