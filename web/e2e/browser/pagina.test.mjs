import { test } from "node:test";
import assert from "node:assert/strict";
import { avviaServer } from "../comune/server-statico.mjs";
import { avviaChromium } from "../comune/chromium.mjs";

test("the built page loads in a browser and the shell draws into #app", async () => {
  const server = await avviaServer();
  const browser = await avviaChromium();
  try {
    const pagina = await browser.newPage();
    await pagina.goto(server.url);
    await pagina.waitForSelector("#app .shell main#contenuto");
    assert.equal(await pagina.title(), "morvel");
  } finally {
    await browser.close();
    await server.chiudi();
  }
});
