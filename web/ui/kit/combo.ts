// The combo box: an input that suggests values as the user types, from a
// list the owner gives. In word mode it completes the last word only.

import { indiceSuggerito, suggerimenti } from "../../engine/formato";
import { traduci } from "./lingua";
import { creaIcona, creaNodo, sostituisciFigli } from "./nodi";

export interface OpzioniCombo {
  valori(): readonly string[];
  parola?: boolean;
  max?: number;
  tabCompleta?: boolean;
  stella?: { attiva(v: string): boolean; cambia(v: string): void };
  scelto?(v: string): void;
  aCampoVuoto?: boolean;
}

let contatore = 0;

/** The part being completed and the text kept before it. */
export function parteDaCompletare(
  valore: string,
  parola: boolean,
): { prima: string; parte: string } {
  if (!parola) return { prima: "", parte: valore };
  const m = /(\S*)$/.exec(valore);
  const parte = m?.[1] ?? "";
  return { prima: valore.slice(0, valore.length - parte.length), parte };
}

export function creaCombo(input: HTMLInputElement, o: OpzioniCombo): HTMLElement {
  contatore++;
  const id = `combo-${contatore}`;
  const lista = creaNodo("ul", { class: "combo__lista", role: "listbox", id, hidden: true });
  input.setAttribute("role", "combobox");
  input.setAttribute("aria-autocomplete", "list");
  input.setAttribute("aria-expanded", "false");
  input.setAttribute("aria-controls", id);
  input.autocomplete = "off";
  let voci: string[] = [];
  let evidenziata = -1;
  let bersaglio = -1;

  const chiudi = (): void => {
    lista.hidden = true;
    input.setAttribute("aria-expanded", "false");
    input.removeAttribute("aria-activedescendant");
    evidenziata = -1;
  };
  const scegli = (v: string): void => {
    const { prima } = parteDaCompletare(input.value, o.parola === true);
    input.value = o.parola ? prima + v + " " : v;
    input.dispatchEvent(new Event("input", { bubbles: true }));
    chiudi();
    o.scelto?.(v);
  };
  const disegna = (): void => {
    bersaglio =
      evidenziata >= 0
        ? evidenziata
        : indiceSuggerito(voci, parteDaCompletare(input.value, o.parola === true).parte);
    sostituisciFigli(
      lista,
      voci.map((v, i) => {
        const attiva = o.stella?.attiva(v) === true;
        return creaNodo(
          "li",
          {
            role: "option",
            id: `${id}-${i}`,
            class: "combo__voce" + (i === bersaglio && o.tabCompleta ? " combo__voce--tab" : ""),
            "aria-selected": String(i === evidenziata),
            onpointerdown: (e: PointerEvent) => {
              if ((e.target as Element).closest("button")) return;
              e.preventDefault();
              scegli(v);
            },
          },
          creaNodo("span", null, v),
          i === bersaglio && o.tabCompleta && creaNodo("kbd", null, "Tab"),
          o.stella &&
            creaNodo(
              "button",
              {
                type: "button",
                class: "ib ib--piccolo",
                tabIndex: -1,
                "aria-pressed": String(attiva),
                "aria-label": attiva
                  ? traduci("Togli «{0}» dai preferiti", v)
                  : traduci("Aggiungi «{0}» ai preferiti", v),
                title: attiva ? traduci("Togli dai preferiti") : traduci("Aggiungi ai preferiti"),
                onpointerdown: (e: PointerEvent) => {
                  e.preventDefault();
                  o.stella?.cambia(v);
                  disegna();
                },
              },
              creaIcona(attiva ? "star_piena" : "star", "piccola"),
            ),
        );
      }),
    );
    if (evidenziata >= 0) input.setAttribute("aria-activedescendant", `${id}-${evidenziata}`);
    else input.removeAttribute("aria-activedescendant");
  };
  const apri = (): void => {
    const { prima, parte } = parteDaCompletare(input.value, o.parola === true);
    if (parte.trim() === "" && !o.aCampoVuoto) {
      chiudi();
      return;
    }
    const giaScritte = new Set(
      prima
        .toLowerCase()
        .split(/\s+/)
        .filter((p) => p !== ""),
    );
    const candidati = o.valori().filter((v) => !giaScritte.has(v.toLowerCase()));
    voci = suggerimenti(candidati, parte, o.max ?? 8);
    if (voci.length === 0) {
      chiudi();
      return;
    }
    evidenziata = -1;
    lista.hidden = false;
    input.setAttribute("aria-expanded", "true");
    disegna();
  };
  input.addEventListener("input", apri);
  if (o.aCampoVuoto) input.addEventListener("focus", apri);
  input.addEventListener("blur", () => setTimeout(chiudi, 0));
  input.addEventListener("keydown", (e) => {
    if (lista.hidden) {
      if (e.key === "ArrowDown" && (input.value !== "" || o.aCampoVuoto)) {
        e.preventDefault();
        apri();
      }
      return;
    }
    if (e.key === "ArrowDown") {
      e.preventDefault();
      evidenziata = evidenziata < 0 ? 0 : Math.min(evidenziata + 1, voci.length - 1);
      disegna();
    } else if (e.key === "ArrowUp") {
      e.preventDefault();
      evidenziata = evidenziata < 0 ? voci.length - 1 : evidenziata - 1;
      disegna();
    } else if (e.key === "Enter" && evidenziata >= 0) {
      e.preventDefault();
      e.stopImmediatePropagation();
      scegli(voci[evidenziata]!);
    } else if (e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      chiudi();
    } else if (e.key === "Tab" && o.tabCompleta && !e.shiftKey) {
      const v = bersaglio >= 0 ? voci[bersaglio] : undefined;
      if (v !== undefined) {
        e.preventDefault();
        e.stopImmediatePropagation();
        scegli(v);
      } else chiudi();
    }
  });
  return creaNodo("div", { class: "combo" }, input, lista);
}
