// The application module. Until the app shell exists it shows a minimal page
// that proves the command channel.

import { inApp, invoca } from "./engine/canale-ospite";

async function avvio(): Promise<void> {
  const radice = document.getElementById("app");
  if (radice === null) return;
  const riga = document.createElement("p");
  riga.textContent = "morvel";
  radice.replaceChildren(riga);
  if (inApp()) {
    const pronto = await invoca<boolean>("google_rinnovo_disponibile");
    riga.textContent = pronto ? "morvel — canale con l'ospite pronto" : "morvel";
  }
}

void avvio();
