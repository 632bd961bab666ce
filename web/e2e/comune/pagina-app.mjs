// Helpers for the pages of the real desktop host in the end-to-end tests:
// waiting for a condition, and the page helpers (clicks by visible text,
// typing that fires the input events the screens listen to) injected once
// the interface is up, in Italian whatever the machine's language.

import { setTimeout as attendi } from "node:timers/promises";

/** Polls `condizione` until it answers a true value, for at most `ms`. */
export async function finché(condizione, ms = 30_000, testo = "condizione") {
  const fine = Date.now() + ms;
  let ultimo;
  while (Date.now() < fine) {
    try {
      const v = await condizione();
      if (v) return v;
      ultimo = v;
    } catch (e) {
      ultimo = e;
    }
    await attendi(150);
  }
  throw new Error(`${testo}: non raggiunta (${ultimo instanceof Error ? ultimo.message : JSON.stringify(ultimo)})`);
}

const AIUTI = `
  window.__prova = {
    visibile(el) { return el && el.getClientRects().length > 0; },
    pulsante(testo, dentro = document) {
      return [...dentro.querySelectorAll("button, a")].find(
        (b) => this.visibile(b) && b.textContent.trim().includes(testo),
      );
    },
    clicca(testo, dentro) {
      const b = this.pulsante(testo, dentro);
      if (!b || b.disabled) return false;
      b.click();
      return true;
    },
    scrivi(el, valore) {
      el.focus();
      el.value = valore;
      el.dispatchEvent(new Event("input", { bubbles: true }));
      el.dispatchEvent(new Event("change", { bubbles: true }));
      return true;
    },
    dialogo() { return document.querySelector("dialog[open]"); },
  };
  return true;`;

/** Waits for the interface, switches it to Italian, injects `__prova`. */
export async function prepara(app) {
  const pronta = () => app.esegui(`return document.querySelector("#app main#contenuto") !== null;`);
  await finché(pronta, 20_000, "avvio");
  const italiano = await app.esegui(
    `const i = JSON.parse(localStorage.getItem("morvel.impostazioni") ?? "{}");
     if (i.lingua === "it") return true;
     localStorage.setItem("morvel.impostazioni", JSON.stringify({ ...i, lingua: "it" }));
     location.reload();
     return false;`,
  );
  if (!italiano) {
    await attendi(500);
    await finché(pronta, 20_000, "avvio in italiano");
  }
  await app.esegui(AIUTI);
}

