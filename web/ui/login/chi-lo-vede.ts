// Who sees one login of a Bunch with users: the line on the login's detail,
// and the owner's form that sets who reads or edits it. Taking someone off
// gives the login a new key, which the manager draws.

import { improntaChiave } from "../../engine/utenti";
import {
  gestoreCompleto,
  type CassaforteVista,
  type ChiLoVedeVista,
  type Interfaccia,
  type UtenteLoginVista,
} from "../guscio";
import { apriDialogo, creaIcona, creaNodo, traduci } from "../kit";

export type SceltaAccesso = "nessuno" | "lettura" | "modifica";

const messaggio = (e: unknown) => (e instanceof Error ? e.message : String(e));

/** The line's text and icon for what `chiLoVede` answered. */
export function testoChiLoVede(v: ChiLoVedeVista, idIo: string): { testo: string; icona: string } {
  if (!v.privato) {
    return {
      testo: traduci(
        "Di tutto il Bunch: lo vedono tutti gli utenti (login di prima degli utenti).",
      ),
      icona: "public",
    };
  }
  const altri = v.accesso.filter((a) => a.id !== idIo);
  let base: { testo: string; icona: string };
  if (v.mio && v.accesso.length === 0) {
    base = { testo: traduci("Privato: lo vedi solo tu."), icona: "lock" };
  } else if (!v.mio && altri.length === 0) {
    base = { testo: traduci("Privato di {0}.", v.proprietario.nome), icona: "lock" };
  } else {
    const chi = v.accesso
      .map((a) => `${a.nome} (${traduci(a.accesso === "modifica" ? "modifica" : "lettura")})`)
      .join(", ");
    base = {
      testo: traduci(
        "Di {0}, condiviso con: {1}.",
        v.mio ? traduci("te") : v.proprietario.nome,
        chi,
      ),
      icona: "folder_shared",
    };
  }
  if (v.posso === "lettura") base.testo += " " + traduci("Tu puoi solo leggerlo.");
  return base;
}

/** The access object the manager takes: only users who see the login. */
export function accessoScelto(
  scelte: ReadonlyMap<string, SceltaAccesso>,
): Record<string, "lettura" | "modifica"> {
  const accesso: Record<string, "lettura" | "modifica"> = {};
  for (const [id, s] of scelte) if (s === "lettura" || s === "modifica") accesso[id] = s;
  return accesso;
}

/** The users who may be given a login: everyone else still in the Bunch. */
export function utentiSceglibili(
  utenti: readonly UtenteLoginVista[],
  idIo: string,
): UtenteLoginVista[] {
  return utenti.filter((u) => u.id !== idIo && !u.revocato && !u.uscito);
}

/** The "Chi lo vede" section of a login, or null outside a Bunch with users. */
export function sezioneChiLoVede(
  ui: Interfaccia,
  c: CassaforteVista,
  rec: string,
): HTMLElement | null {
  if (c.multiutente?.() !== true || c.utentiAttivi?.() !== true || c.chiLoVede === undefined)
    return null;
  let v: ChiLoVedeVista;
  try {
    v = c.chiLoVede(rec);
  } catch {
    // A login this user cannot read has no detail to show it on anyway.
    return null;
  }
  const { testo, icona } = testoChiLoVede(v, c.io?.id ?? "");
  const g = ui.gestore;
  const puoCondividere =
    v.privato && v.mio && gestoreCompleto(g) && typeof g.condividi === "function";
  return creaNodo(
    "div",
    { class: "banner banner--compatto chi-lo-vede", "aria-label": traduci("Chi lo vede") },
    creaIcona(icona),
    creaNodo(
      "span",
      null,
      creaNodo("strong", null, traduci("Chi lo vede")),
      " ",
      testo,
      // The engine's own sentence: engine texts stay as the engine says them.
      v.avviso !== undefined && creaNodo("span", { class: "chi-lo-vede__avviso" }, " " + v.avviso),
    ),
    puoCondividere &&
      creaNodo(
        "button",
        {
          type: "button",
          class: "btn btn--tonale",
          onclick: () => void accessoLogin(ui, c, rec),
        },
        creaIcona("person_add"),
        traduci("Condividi…"),
      ),
  );
}

/** The owner changes who sees a private login; written through the manager. */
export async function accessoLogin(
  ui: Interfaccia,
  c: CassaforteVista,
  rec: string,
): Promise<void> {
  const g = ui.gestore;
  if (!gestoreCompleto(g) || g.condividi === undefined || c.chiLoVede === undefined) return;
  const idIo = c.io?.id ?? "";
  const attuale = new Map(c.chiLoVede(rec).accesso.map((a) => [a.id, a.accesso] as const));
  const utenti = utentiSceglibili(c.utenti?.() ?? [], idIo);
  const scelte = new Map<string, SceltaAccesso>(
    utenti.map((u) => [u.id, attuale.get(u.id) ?? "nessuno"]),
  );
  const etichetta = traduci("Chi lo vede");
  const accesso = await apriDialogo<Record<string, "lettura" | "modifica">>(
    (chiudi) =>
      creaNodo(
        "form",
        {
          class: "dialogo",
          onsubmit: (ev: Event) => {
            ev.preventDefault();
            chiudi(accessoScelto(scelte));
          },
        },
        creaIcona("folder_shared"),
        creaNodo("h2", null, etichetta),
        creaNodo(
          "p",
          { class: "sottotitolo" },
          traduci(
            "«Lettura»: lo vede e lo copia. «Modifica»: può anche cambiarlo (non chi lo vede). Se togli qualcuno, il login riceve una chiave nuova: le versioni future non le vedrà più.",
          ),
        ),
        utenti.length === 0
          ? creaNodo(
              "p",
              null,
              traduci("Nel Bunch non c'è ancora nessun altro: invita qualcuno dal menu del Bunch."),
            )
          : utenti.map((u) => rigaUtente(u, scelte)),
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            { type: "button", class: "btn btn--testo", onclick: () => chiudi() },
            traduci("Annulla"),
          ),
          creaNodo(
            "button",
            { type: "submit", class: "btn btn--pieno", disabled: utenti.length === 0 },
            traduci("Salva"),
          ),
        ),
      ),
    { etichetta },
  );
  if (accesso === undefined) return;
  try {
    await g.condividi(rec, accesso);
    ui.avviso(traduci("Fatto: chi lo vede è aggiornato."));
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", messaggio(e)));
  }
  ui.ridisegna();
}

function rigaUtente(u: UtenteLoginVista, scelte: Map<string, SceltaAccesso>): HTMLElement {
  let impronta = "";
  try {
    impronta = improntaChiave(u.chiave);
  } catch {
    // A key that does not decode shows no fingerprint; the name still does.
  }
  const scelta = creaNodo(
    "select",
    {
      "aria-label": traduci("Accesso di {0}", u.nome),
      onchange: (ev: Event) =>
        scelte.set(u.id, (ev.target as HTMLSelectElement).value as SceltaAccesso),
    },
    (["nessuno", "lettura", "modifica"] as const).map((s) =>
      creaNodo(
        "option",
        { value: s, selected: scelte.get(u.id) === s },
        traduci(s === "nessuno" ? "non lo vede" : s),
      ),
    ),
  );
  return creaNodo(
    "div",
    { class: "campo chi-lo-vede__utente" },
    creaNodo("span", null, u.nome),
    impronta !== "" && creaNodo("span", { class: "mono sottotitolo" }, impronta),
    scelta,
  );
}
