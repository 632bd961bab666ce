// The export dialogs: the choice between the whole encrypted Bunch and its
// logins as JSON or XML, then the logins' export itself, which asks how to
// pack them, checks the Bunch password again, and saves the file (the
// native save dialog in the app, a download in a browser).

import { Cassaforte } from "../../engine/cassaforte";
import { azzera } from "../../engine/cripto";
import type { TestataBunch } from "../../engine/formato";
import { inApp, inAppAndroid, salvaConNome } from "../../engine/luoghi";
import { ErroreCassaforte } from "../../engine/base";
import { nomeFileBunch } from "../bunch";
import {
  gestoreCompleto,
  type CassaforteVista,
  type Interfaccia,
  type RegistroVista,
  type VoceVista,
} from "../guscio";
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
import { ErroreScambio } from "./errori";
import { impacchetta, MINIMO_PASSWORD_ZIP, type ModoPacchetto, type Pacchetto } from "./pacchetti";
import { esportaJson, esportaXml, ordinaPerCodice, type VoceEsportazione } from "./scrittura";

export type FormatoEsportazione = "json" | "xml";

/** The open Bunch as the export needs it: its logins and its header, to check the password. */
export interface CassaforteEsportabile extends CassaforteVista {
  readonly testata: TestataBunch;
}

function esportabile(c: CassaforteVista | null): c is CassaforteEsportabile {
  return c !== null && typeof (c.testata as Partial<TestataBunch>).kdf === "object";
}

/** Every login of the open Bunch's list, with its body, sorted by code. */
export function vociEsportazione(c: CassaforteVista): VoceEsportazione[] {
  return ordinaPerCodice(
    c
      .elenco()
      .map((v) => ({ testata: v.testata, corpo: c.corpo(v.rec) ?? { v: 2, elementi: [] } })),
  );
}

const due = (n: number) => String(n).padStart(2, "0");

/** The export's file name: the Bunch's file name, the local date and time, the format. */
export function nomeEsportazione(etichetta: string, formato: string, ora = new Date()): string {
  const base = nomeFileBunch(etichetta).replace(/\.morvel$/i, "");
  const quando =
    `${ora.getFullYear()}-${due(ora.getMonth() + 1)}-${due(ora.getDate())}_` +
    `${due(ora.getHours())}-${due(ora.getMinutes())}`;
  return `${base}_${quando}.${formato}`;
}

/**
 * The notice after an export of `n` logins to `dove` (a path, or the file
 * name among the browser's downloads when `scaricato`), followed by `nota`.
 */
export function testoEsportati(n: number, dove: string, nota: string, scaricato = false): string {
  return scaricato
    ? plurale(
        n,
        "Esportato un login in {1} (Download). {2}",
        "Esportati {0} login in {1} (Download). {2}",
        dove,
        nota,
      )
    : plurale(n, "Esportato un login in {1}. {2}", "Esportati {0} login in {1}. {2}", dove, nota);
}

/** Whether the dialog's "Esporta" may be pressed. */
export function esportazionePronta(s: {
  modo: ModoPacchetto;
  password: string;
  capito: boolean;
  zip: string;
  ripeti: string;
}): boolean {
  if (s.password === "" || !s.capito) return false;
  if (s.modo !== "zip") return true;
  return [...s.zip].length >= MINIMO_PASSWORD_ZIP && s.zip === s.ripeti;
}

function percorsiProtetti(r: RegistroVista): readonly string[] {
  const conPercorsi = r as RegistroVista & { percorsiRepliche?: () => string[] };
  return typeof conPercorsi.percorsiRepliche === "function" ? conPercorsi.percorsiRepliche() : [];
}

export interface SceltaEsportazione {
  modo: ModoPacchetto;
  password: string;
  zip: string;
}

function inputPassword(nome: string, autocomplete: string): HTMLInputElement {
  return creaNodo("input", { type: "password", name: nome, autocomplete, spellcheck: false });
}

/** Asks how to pack the export and for the passwords; null when cancelled. */
function chiediModo(
  formato: FormatoEsportazione,
  etichetta: string,
): Promise<SceltaEsportazione | undefined> {
  const titolo = traduci("Esporta {0}", formato.toUpperCase());
  const password = inputPassword("password", "current-password");
  const zip = inputPassword("zip", "new-password");
  const ripeti = inputPassword("ripeti", "new-password");
  const capito = creaNodo("input", { type: "checkbox", name: "capito" });
  const esporta = creaNodo(
    "button",
    { type: "submit", class: "btn btn--pieno", disabled: true },
    traduci("Esporta"),
  );
  const modi: ReadonlyArray<readonly [ModoPacchetto, string, string]> = [
    ["zip", traduci("ZIP con password"), traduci("cifrato, consigliato")],
    ["gzip", traduci("Compresso gzip"), traduci("più piccolo, ma leggibile da chiunque")],
    ["chiaro", traduci("In chiaro"), traduci("leggibile da chiunque")],
  ];
  const radio = modi.map(([modo], i) =>
    creaNodo("input", { type: "radio", name: "modo", value: modo, checked: i === 0 }),
  );
  const spiegaZip = creaNodo(
    "div",
    null,
    creaNodo(
      "p",
      { class: "dialogo__testo" },
      traduci(
        "Lo ZIP è cifrato con AES-256: senza la sua password non si legge. Si apre con 7-Zip, Keka, The Unarchiver, WinRAR o Windows 11 (NON con «Utility Archivio» di macOS). Usa una password diversa da quella del Bunch.",
      ),
    ),
    campo(traduci("Password dello ZIP (almeno {0} caratteri)", MINIMO_PASSWORD_ZIP), zip, {
      accanto: pulsanteMostraPassword(zip),
    }).nodo,
    campo(traduci("Ripeti la password dello ZIP"), ripeti).nodo,
  );
  const avvisoChiaro = creaNodo("p", { class: "dialogo__testo", hidden: true });
  const modo = (): ModoPacchetto =>
    (radio.find((r) => r.checked)?.value as ModoPacchetto | undefined) ?? "zip";
  const aggiorna = () => {
    const m = modo();
    spiegaZip.hidden = m !== "zip";
    avvisoChiaro.hidden = m === "zip";
    avvisoChiaro.textContent = traduci(
      "Il file conterrà TUTTE le password di «{0}» in chiaro{1}: chiunque lo legga (un programma di backup, la sincronizzazione del cloud, chi usa questo computer) vede tutto. Salvalo in un posto sicuro, usalo e cancellalo appena puoi.",
      etichetta,
      m === "gzip" ? traduci(" (compresso con gzip, che NON ha password)") : "",
    );
    esporta.disabled = !esportazionePronta({
      modo: m,
      password: password.value,
      capito: capito.checked,
      zip: zip.value,
      ripeti: ripeti.value,
    });
  };
  const svuota = () => {
    for (const i of [password, zip, ripeti]) i.value = "";
  };
  return apriDialogo<SceltaEsportazione>(
    (chiudi) =>
      creaNodo(
        "form",
        {
          class: "dialogo",
          role: "alertdialog",
          novalidate: true,
          oninput: aggiorna,
          onchange: aggiorna,
          onsubmit: (e: Event) => {
            e.preventDefault();
            aggiorna();
            if (esporta.disabled) return;
            const scelta = { modo: modo(), password: password.value, zip: zip.value };
            svuota();
            chiudi(scelta);
          },
        },
        creaNodo("div", { class: "dialogo__icona" }, creaIcona("warning")),
        creaNodo("h2", null, titolo),
        creaNodo(
          "div",
          { class: "scelte", role: "radiogroup", "aria-label": traduci("Come salvo il file") },
          modi.map(([, testo, riga], i) =>
            creaNodo(
              "label",
              { class: "scelta" },
              radio[i],
              creaNodo(
                "span",
                { class: "scelta__testi" },
                creaNodo("span", { class: "scelta__titolo" }, testo),
                creaNodo("span", { class: "scelta__riga" }, riga),
              ),
            ),
          ),
        ),
        spiegaZip,
        avvisoChiaro,
        campo(traduci("Password del Bunch (di nuovo)"), password, {
          accanto: pulsanteMostraPassword(password),
        }).nodo,
        creaNodo(
          "label",
          { class: "spunta" },
          capito,
          creaNodo(
            "span",
            null,
            traduci("Ho capito che cosa contiene il file e chi lo può leggere."),
          ),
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
          esporta,
        ),
      ),
    { etichetta: titolo },
  ).finally(svuota);
}

/** Checks the Bunch password against the open Bunch's header; the key is wiped at once. */
async function verificaPassword(c: CassaforteEsportabile, password: string): Promise<void> {
  azzera(await Cassaforte.sblocca(c.testata, password));
}

/**
 * Checks the Bunch password, then writes and packs the export. The
 * passwords in `scelta` are dropped once used, on every path.
 */
export async function preparaEsportazione(
  aperta: CassaforteEsportabile,
  etichetta: string,
  formato: FormatoEsportazione,
  scelta: SceltaEsportazione,
  passo: (testo: string) => void = () => {},
): Promise<Pacchetto & { quanti: number }> {
  try {
    passo(traduci("Verifico la password."));
    await verificaPassword(aperta, scelta.password);
    scelta.password = "";
    const voci = vociEsportazione(aperta);
    const testo = formato === "json" ? esportaJson(voci) : esportaXml(voci);
    const nome = nomeEsportazione(etichetta, formato);
    return { quanti: voci.length, ...(await impacchetta(testo, nome, scelta.modo, scelta.zip)) };
  } finally {
    scelta.password = "";
    scelta.zip = "";
  }
}

/** Downloads bytes under a name; the temporary address is released after 30 seconds. */
export function scarica(dati: Uint8Array, nome: string, tipo: string): void {
  const url = URL.createObjectURL(new Blob([dati as Uint8Array<ArrayBuffer>], { type: tipo }));
  const a = creaNodo("a", { href: url, download: nome, hidden: true });
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 30_000);
}

/** Exports every login of the open Bunch as JSON or XML. */
export async function esportaLogin(
  ui: Interfaccia,
  voce: VoceVista,
  formato: FormatoEsportazione,
): Promise<void> {
  if (inAppAndroid()) {
    ui.avviso(
      traduci(
        "L'esportazione in chiaro si fa dal computer (app desktop o browser): sul telefono il file finirebbe fra i file condivisi.",
      ),
      undefined,
      10_000,
    );
    return;
  }
  const g = ui.gestore;
  const aperta = gestoreCompleto(g) ? g.aperta : null;
  if (!aperta || aperta.id !== voce.id || !esportabile(aperta)) {
    ui.avviso(traduci("Apri il Bunch per esportarne i login."));
    return;
  }
  const scelta = await chiediModo(formato, voce.etichetta);
  if (!scelta) return;
  try {
    const pacchetto = await conAvanzamento(traduci("Preparo l'esportazione…"), (passo) =>
      preparaEsportazione(aperta, voce.etichetta, formato, scelta, passo),
    );
    const nota =
      scelta.modo === "zip"
        ? traduci("Il file è cifrato: tieni da parte la password dello ZIP.")
        : traduci("Il file NON è protetto: cancellalo appena puoi.");
    if (inApp()) {
      const estensione = pacchetto.nome.slice(pacchetto.nome.lastIndexOf(".") + 1);
      const percorso = await salvaConNome(
        traduci("Dove salvo l'esportazione?"),
        pacchetto.nome,
        estensione,
        pacchetto.dati,
        percorsiProtetti(g.registro),
      );
      if (percorso === null) return;
      ui.avviso(testoEsportati(pacchetto.quanti, percorso, nota), undefined, 12_000);
    } else {
      scarica(pacchetto.dati, pacchetto.nome, pacchetto.tipo);
      ui.avviso(testoEsportati(pacchetto.quanti, pacchetto.nome, nota, true), undefined, 12_000);
    }
  } catch (e) {
    if (e instanceof ErroreCassaforte) ui.avviso(e.message, undefined, 10_000);
    else if (e instanceof ErroreScambio) ui.avviso(traduci(e.message), undefined, 10_000);
    else
      ui.avviso(
        traduci("Non riuscito: {0}", e instanceof Error ? e.message : String(e)),
        undefined,
        10_000,
      );
  }
}

/**
 * The export choice. The whole encrypted Bunch is offered only when the
 * caller gives its export of the transfer file.
 */
export async function dialogoEsporta(
  ui: Interfaccia,
  voce: VoceVista,
  esportaBunch?: () => Promise<void> | void,
): Promise<void> {
  const titolo = traduci("Esporta «{0}»", voce.etichetta);
  const scelte: Array<[string, string, string, () => unknown]> = [];
  if (esportaBunch) {
    scelte.push([
      "lock",
      traduci("File morvel cifrato"),
      traduci(
        "Il Bunch intero, cifrato: si apre solo con la password. Per un altro dispositivo o una copia di sicurezza.",
      ),
      esportaBunch,
    ]);
  }
  scelte.push(
    [
      "data_object",
      "JSON",
      traduci(
        "Tutti i login, per reimportarli con «Importa»: in un ZIP con password, compresso o in chiaro.",
      ),
      () => esportaLogin(ui, voce, "json"),
    ],
    [
      "code",
      "XML",
      traduci(
        "Come il JSON, in XML, per altri programmi: in un ZIP con password, compresso o in chiaro.",
      ),
      () => esportaLogin(ui, voce, "xml"),
    ],
  );
  const scelta = await apriDialogo<() => unknown>(
    (chiudi) =>
      creaNodo(
        "div",
        { class: "dialogo" },
        creaNodo("h2", null, titolo),
        creaNodo(
          "div",
          { class: "scelte" },
          scelte.map(([icona, testo, riga, fai]) =>
            creaNodo(
              "button",
              { type: "button", class: "scelta", onclick: () => chiudi(fai) },
              creaIcona(icona),
              creaNodo(
                "span",
                { class: "scelta__testi" },
                creaNodo("span", { class: "scelta__titolo" }, testo),
                creaNodo("span", { class: "scelta__riga" }, riga),
              ),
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
        ),
      ),
    { etichetta: titolo },
  );
  await scelta?.();
}
