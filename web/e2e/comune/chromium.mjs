// Debian's Chromium under Playwright, headless, with nothing reaching outside:
// every host but 127.0.0.1 fails to resolve, and a page that even tried to
// reach one fails its test when its context (or the browser) closes.
import { chromium } from "playwright-core";

const SCHEMI_DI_RETE = new Set(["http:", "https:", "ws:", "wss:"]);

/** Whether a page may request this address: only 127.0.0.1 over the network. */
export function indirizzoPermesso(url) {
  let u;
  try {
    u = new URL(url);
  } catch {
    return true;
  }
  return !SCHEMI_DI_RETE.has(u.protocol) || u.hostname === "127.0.0.1";
}

function sorveglia(contesto, vietate) {
  contesto.on("request", (r) => {
    if (!indirizzoPermesso(r.url())) vietate.push(r.url());
  });
  const chiudi = contesto.close.bind(contesto);
  contesto.close = async (...args) => {
    await chiudi(...args);
    controlla(vietate);
  };
  return contesto;
}

function controlla(vietate) {
  if (vietate.length === 0) return;
  const elenco = vietate.splice(0).join(", ");
  throw new Error(`the page tried to reach hosts other than 127.0.0.1: ${elenco}`);
}

export async function avviaChromium({ argomenti = [] } = {}) {
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
      ...argomenti,
    ],
  });
  const vietate = [];
  const nuovoContesto = browser.newContext.bind(browser);
  browser.newContext = async (...args) => sorveglia(await nuovoContesto(...args), vietate);
  // newPage makes its own context, which closes with the page.
  browser.newPage = async (...args) => {
    const contesto = await browser.newContext(...args);
    const pagina = await contesto.newPage();
    const chiudiPagina = pagina.close.bind(pagina);
    pagina.close = async (...a) => {
      await chiudiPagina(...a);
      await contesto.close();
    };
    return pagina;
  };
  const chiudiBrowser = browser.close.bind(browser);
  browser.close = async (...args) => {
    await chiudiBrowser(...args);
    controlla(vietate);
  };
  return browser;
}
