// The form fields the kit's element builder makes, in Chromium: each kind
// shows the value it was built with, as the user sees it and as the form
// sends it.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { avviaBanco } from "../comune/banco.mjs";
import { avviaChromium } from "../comune/chromium.mjs";

let server;
let browser;
before(async () => {
  server = await avviaBanco();
  browser = await avviaChromium();
});
after(async () => {
  await browser?.close();
  await server?.chiudi();
});

// [what is built, its attributes, its options, what it must show]
const CASI = [
  ["input", { type: "text", name: "x", value: "Banca di prova" }, [], "Banca di prova"],
  [
    "input",
    { type: "url", name: "x", value: "https://esempio.example.org" },
    [],
    "https://esempio.example.org",
  ],
  ["input", { type: "number", name: "x", min: 8, max: 64, value: 20 }, [], "20"],
  [
    "textarea",
    { name: "x", rows: 2, value: "prima riga\nseconda riga" },
    [],
    "prima riga\nseconda riga",
  ],
  ["select", { name: "x", value: "lettura" }, ["nessuno", "lettura", "modifica"], "lettura"],
  ["input", { type: "checkbox", name: "x", checked: true }, [], true],
  ["input", { type: "checkbox", name: "x", checked: false }, [], false],
];

test("every field kind the kit builds shows its value, and the form sends it", async () => {
  const contesto = await browser.newContext();
  try {
    const pagina = await contesto.newPage();
    await pagina.goto(server.url);
    await pagina.waitForFunction(() => window.banco !== undefined);
    const letti = await pagina.evaluate((casi) => {
      const { creaNodo } = window.banco.kit;
      return casi.map(([tag, attributi, opzioni]) => {
        const campo = creaNodo(
          tag,
          attributi,
          opzioni.map((o) => creaNodo("option", { value: o }, o)),
        );
        const modulo = creaNodo("form", null, campo);
        document.body.append(modulo);
        const mostrato = campo.type === "checkbox" ? campo.checked : campo.value;
        const inviato = new FormData(modulo).get("x");
        modulo.remove();
        return { mostrato, inviato };
      });
    }, CASI);
    CASI.forEach(([tag, attributi, , atteso], i) => {
      const caso = `${tag} ${attributi.type ?? ""}`;
      assert.equal(letti[i].mostrato, atteso, caso);
      const inviato = typeof atteso === "boolean" ? (atteso ? "on" : null) : atteso;
      assert.equal(letti[i].inviato, inviato, caso);
    });
  } finally {
    await contesto.close();
  }
});
