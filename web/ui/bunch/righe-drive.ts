// What a Google Drive replica row adds: its Drive id with the ways to pass
// it on (copy, share, open in Drive), and "Riprova ora" when its last sync
// failed. Drive asks again for access only inside a user's gesture, so a
// lapsed permission is mended by this button and not by the timer.

import { condividiTesto, configurazioneGoogle, linkDrive } from "../../integrations";
import { gestoreCompleto, type CopiaVista, type Interfaccia, type VoceVista } from "../guscio";
import { creaIcona, creaNodo, plurale, traduci } from "../kit";
import { esitoRiga } from "./valori-scheda";

/** The Drive id a record points at: its `rif` as text, or the `id` inside it; else null. */
export function idDriveDi(c: Pick<CopiaVista, "tipo" | "rif">): string | null {
  if (c.tipo !== "drive") return null;
  const rif = c.rif;
  if (typeof rif === "string") return rif.trim() === "" ? null : rif;
  if (typeof rif === "object" && rif !== null) {
    const id = (rif as { id?: unknown }).id;
    if (typeof id === "string" && id.trim() !== "") return id;
  }
  return null;
}

/** Whether the row offers "Riprova ora": a live Drive replica whose last sync failed. */
export function riprovaDrive(c: CopiaVista): boolean {
  if (c.tipo !== "drive" || c.morta === true) return false;
  return esitoRiga(c) !== null;
}

export interface CondivisioneDrive {
  titolo: string;
  testo: string;
  link: string;
}

/** What "Condividi" passes on: never the password, only where the Bunch is. */
export function condivisioneDrive(nome: string, id: string, link: string): CondivisioneDrive {
  return {
    titolo: traduci("Bunch «{0}» su Google Drive", nome),
    testo: traduci(
      "Replica su Google Drive del Bunch «{0}». In morvel: Aggiungi una replica esistente → Google Drive, e incolla questo ID: {1}",
      nome,
      id,
    ),
    link,
  };
}

type Condividi = (dati: { title: string; text: string; url: string }) => Promise<void>;

/**
 * The phone's share sheet first; else the browser's (the user's dismissal
 * ends the action); else the text and the link to the clipboard (not as a
 * secret).
 */
export async function condividiDrive(
  ui: Pick<Interfaccia, "copia">,
  c: CondivisioneDrive,
  condividi: Condividi | null = condivisioneSistema(),
  telefono: (titolo: string, testo: string) => Promise<boolean> = condividiTesto,
): Promise<void> {
  if (await telefono(c.titolo, `${c.testo}\n${c.link}`)) return;
  if (condividi !== null) {
    try {
      await condividi({ title: c.titolo, text: c.testo, url: c.link });
      return;
    } catch (e) {
      if (e instanceof Error && e.name === "AbortError") return;
    }
  }
  await ui.copia(`${c.testo}\n${c.link}`, false);
}

function condivisioneSistema(): Condividi | null {
  const n = typeof navigator === "undefined" ? null : navigator;
  if (n === null || typeof n.share !== "function") return null;
  return (dati) => n.share(dati);
}

function pulsante(testo: string, icona: string, fai: (() => void) | null): HTMLElement {
  return creaNodo(
    "button",
    { type: "button", class: "btn btn--tonale btn--piccolo", onclick: fai },
    creaIcona(icona, "piccola"),
    testo,
  );
}

// One finished block per language, copied for each Drive row: a panel of
// many Bunches draws one per card, and a copy costs a fraction of building
// its fifteen nodes again. Only the id, the link and the handlers differ.
const modelliIdDrive = new Map<string, HTMLElement>();

function modelloIdDrive(): HTMLElement {
  const testi = [
    traduci("ID Google"),
    traduci("Copia ID"),
    traduci("Condividi"),
    traduci("Apri in Drive"),
    traduci(
      "L'ID dice solo dove sta il Bunch: per aprirlo serve comunque la password, che non va mai mandata insieme all'ID.",
    ),
  ] as const;
  const chiave = testi.join("\n");
  let modello = modelliIdDrive.get(chiave);
  if (!modello) {
    const [etichetta, copia, condividi, apri, nota] = testi;
    modello = creaNodo(
      "div",
      { class: "id-drive" },
      creaNodo(
        "div",
        { class: "id-drive__riga" },
        creaNodo("span", { class: "id-drive__etichetta" }, etichetta),
        " ",
        creaNodo("code", { class: "mono id-drive__id", title: "" }),
      ),
      creaNodo(
        "div",
        { class: "id-drive__azioni" },
        pulsante(copia, "content_copy", null),
        pulsante(condividi, "link", null),
        creaNodo(
          "a",
          {
            class: "btn btn--testo btn--piccolo",
            href: "",
            target: "_blank",
            rel: "noopener noreferrer",
          },
          creaIcona("open_in_new", "piccola"),
          apri,
        ),
      ),
      creaNodo("p", { class: "id-drive__nota" }, nota),
    );
    modelliIdDrive.set(chiave, modello);
  }
  return modello.cloneNode(true) as HTMLElement;
}

/** The Drive id of a replica with copy, share and a link to it on Drive. */
export function bloccoIdDrive(
  ui: Interfaccia,
  nome: string,
  id: string,
  formato: string | undefined,
): HTMLElement {
  const link = linkDrive(configurazioneGoogle(), id, formato === "file" ? "file" : "cartella");
  const blocco = modelloIdDrive();
  // The id is another device's text: it goes in as text only.
  const codice = blocco.querySelector("code")!;
  codice.setAttribute("title", id);
  codice.textContent = id;
  const [copia, condividi] = blocco.querySelectorAll("button");
  copia!.addEventListener("click", () => {
    void ui.copia(id, false);
  });
  condividi!.addEventListener("click", () => {
    void condividiDrive(ui, condivisioneDrive(nome, id, link)).catch((e: unknown) =>
      ui.avviso(e instanceof Error ? e.message : String(e)),
    );
  });
  blocco.querySelector("a")!.setAttribute("href", link);
  return blocco;
}

/** A full sync of the Bunch as the user's gesture, so that Drive may ask for access again. */
export async function riprovaOra(ui: Interfaccia, v: VoceVista): Promise<void> {
  const g = ui.gestore;
  if (!gestoreCompleto(g) || !g.riallinea) return;
  const riallinea = g.riallinea.bind(g);
  try {
    const esito = await ui.conGesto(() => riallinea(v.id));
    ui.avviso(
      esito?.completo
        ? plurale(
            ricevuti(esito),
            "Tutte le repliche sono allineate ({0} file copiato).",
            "Tutte le repliche sono allineate ({0} file copiati).",
          )
        : traduci("Allineamento parziale: alcune repliche non rispondono."),
    );
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", e instanceof Error ? e.message : String(e)));
  }
  ui.ridisegna();
}

function ricevuti(esito: { copie?: readonly { ricevuti?: number }[] }): number {
  return (esito.copie ?? []).reduce((s, c) => s + (c.ricevuti ?? 0), 0);
}

/** What a Drive row shows below its chips: the id block, and "Riprova ora" after a failure. */
export function extraRigaDrive(ui: Interfaccia, v: VoceVista, c: CopiaVista): HTMLElement[] {
  const parti: HTMLElement[] = [];
  if (riprovaDrive(c) && gestoreCompleto(ui.gestore) && ui.gestore.riallinea) {
    parti.push(pulsante(traduci("Riprova ora"), "refresh", () => void riprovaOra(ui, v)));
  }
  const id = idDriveDi(c);
  if (id !== null) parti.push(bloccoIdDrive(ui, v.etichetta, id, c.formato));
  return parti;
}
