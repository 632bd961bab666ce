// Popup menus: one at a time, opened under (or over) the button that asked
// for it, driven by the arrows, closed by Escape, Tab, a press outside or a
// choice. Closing gives the focus back to the button.

import { creaIcona, creaNodo } from "./nodi";

export interface VoceMenu {
  icona: string;
  testo: string;
  fai: () => void;
  pericolo?: boolean;
  separatore?: boolean;
}

let chiudiAperto: (() => void) | null = null;

/** True while a menu shows. */
export function menuAperto(): boolean {
  return chiudiAperto !== null;
}

/** Closes the menu that shows, if any (a lock does, so none outlives its screen). */
export function chiudiMenu(): void {
  chiudiAperto?.();
}

/** Room kept between a menu and the window's edges, and between a menu and its anchor. */
const MARGINE = 8;
const DISTACCO = 4;

/**
 * Where the menu goes, given the anchor's box, the menu's size and the
 * window's, and the height it may take (it scrolls inside when it is taller).
 * Below the anchor when it fits, else above; when it fits on neither side it
 * takes the roomier one, as long as that holds half the window, and
 * otherwise the whole height of the window over the anchor: every item can
 * be reached in a short window too.
 */
export function posizioneMenu(
  ancora: { top: number; bottom: number; right: number },
  menu: { width: number; height: number },
  finestra: { width: number; height: number },
): { top: number; left: number; altezza: number } {
  const left = Math.max(
    MARGINE,
    Math.min(ancora.right - menu.width, finestra.width - MARGINE - menu.width),
  );
  const intera = Math.max(0, finestra.height - 2 * MARGINE);
  const sopra = ancora.top - DISTACCO - MARGINE;
  if (ancora.bottom + menu.height + MARGINE < finestra.height) {
    const top = ancora.bottom + DISTACCO;
    return { top, left, altezza: finestra.height - DISTACCO - top };
  }
  if (menu.height <= sopra) {
    return { top: ancora.top - DISTACCO - menu.height, left, altezza: sopra };
  }
  const sotto = finestra.height - MARGINE - ancora.bottom - DISTACCO;
  const lato = Math.max(sotto, sopra);
  if (lato * 2 < intera) return { top: MARGINE, left, altezza: intera };
  return sotto >= sopra
    ? { top: ancora.bottom + DISTACCO, left, altezza: sotto }
    : { top: MARGINE, left, altezza: sopra };
}

export function apriMenu(ancora: HTMLElement, voci: readonly VoceMenu[]): void {
  chiudiAperto?.();
  const pulsanti: HTMLButtonElement[] = [];
  const menu = creaNodo("div", { class: "menu", role: "menu" });
  let fatto = false;
  const chiudi = (): void => {
    if (fatto) return;
    fatto = true;
    menu.remove();
    document.removeEventListener("pointerdown", suPressione, true);
    document.removeEventListener("keydown", suTasto, true);
    if (chiudiAperto === chiudi) chiudiAperto = null;
    ancora.focus();
  };
  for (const v of voci) {
    if (v.separatore) menu.appendChild(creaNodo("hr"));
    const b = creaNodo(
      "button",
      {
        type: "button",
        role: "menuitem",
        dataset: v.pericolo ? { pericolo: "1" } : null,
        onclick: () => {
          chiudi();
          v.fai();
        },
      },
      creaIcona(v.icona),
      creaNodo("span", null, v.testo),
    );
    pulsanti.push(b);
    menu.appendChild(b);
  }
  function suPressione(e: Event): void {
    if (!menu.contains(e.target as Node)) chiudi();
  }
  function suTasto(e: KeyboardEvent): void {
    const i = pulsanti.indexOf(document.activeElement as HTMLButtonElement);
    if (e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      chiudi();
    } else if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      const passo = e.key === "ArrowDown" ? 1 : -1;
      const n = pulsanti.length;
      pulsanti[((((i < 0 ? (passo > 0 ? -1 : 0) : i) + passo) % n) + n) % n]?.focus();
    } else if (e.key === "Tab") {
      chiudi();
    }
  }
  document.body.appendChild(menu);
  const box = ancora.getBoundingClientRect();
  const dove = posizioneMenu(
    box,
    { width: menu.offsetWidth, height: menu.offsetHeight },
    { width: window.innerWidth, height: window.innerHeight },
  );
  menu.style.top = `${dove.top}px`;
  menu.style.left = `${dove.left}px`;
  menu.style.maxHeight = `${dove.altezza}px`;
  chiudiAperto = chiudi;
  pulsanti[0]?.focus();
  // Keys count from the moment the focus is in the menu: a key pressed at
  // once would otherwise reach the focused item unhandled (Enter on the first).
  // A listener added now never sees the key event that opened the menu.
  document.addEventListener("keydown", suTasto, true);
  setTimeout(() => {
    if (fatto) return;
    document.addEventListener("pointerdown", suPressione, true);
  }, 0);
}
