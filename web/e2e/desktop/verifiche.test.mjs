// The one-time codes and the breach check inside the real host's page: the
// codes WebKit computes agree with oathtool (an independent generator), and
// a test build pointed at a fake range service on the loopback, through
// MORVEL_PROVA_VIOLAZIONI, lets the page reach it past the host's
// content-security policy and finds "password" there. A login's detail,
// in the interface itself, shows the codes oathtool gives for a labelled
// seed and for an SHA-256, 8-digit otpauth address.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createServer } from "node:http";
import { once } from "node:events";
import { createHash } from "node:crypto";
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { avviaApp, avviaXvfb, cartelleTemporanee } from "../comune/desktop.mjs";
import { caricaMotore, moduloMotore, nelMotore } from "../comune/motore.mjs";
import { apriEditorNuovo, creaBunch, finché, prepara } from "../comune/pagina-app.mjs";

let schermo;
let motore;
before(async () => {
  schermo = await avviaXvfb();
  motore = await moduloMotore(`
    export { codiceTotp, semeTotp, controllaViolazioni } from "./verifiche";
    export { indirizzoViolazioni } from "../integrations";`);
});
after(async () => {
  await schermo?.chiudi();
});

// A labelled base32 seed, and an otpauth address with SHA-256 and 8 digits.
const SEME = "JBSW Y3DP EHPK 3PXP JBSW Y3DP EHPK 3PXP";
const ARGOMENTI_SEME = ["--totp", "-b", "JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP"];
const OTPAUTH =
  "otpauth://totp/Esempio:anna%40esempio.it?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ" +
  "&algorithm=SHA256&digits=8&issuer=Esempio";
const ARGOMENTI_OTPAUTH = ["--totp=sha256", "--digits=8", "-b", "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"];

function oathtool(argomenti) {
  return execFileSync("oathtool", argomenti, { encoding: "utf8" }).trim();
}

/** A fake range service: the suffix of "password" among padding, answering CORS. */
async function servizioFinto() {
  const sha1 = createHash("sha1").update("password").digest("hex").toUpperCase();
  const prefisso = sha1.slice(0, 5);
  const richieste = [];
  const server = createServer((req, res) => {
    res.setHeader("Access-Control-Allow-Origin", "*");
    if (req.method === "OPTIONS") {
      res.setHeader("Access-Control-Allow-Methods", "GET");
      res.setHeader("Access-Control-Allow-Headers", "Add-Padding");
      res.writeHead(204).end();
      return;
    }
    richieste.push({ url: req.url, intestazioni: req.headers });
    if (req.url !== `/range/${prefisso}`) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "Content-Type": "text/plain" });
    res.end(
      [
        "0018A45C4D1DEF81644B54AB7F969B88D65:1",
        `${sha1.slice(5)}:9659365`,
        "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF:0",
      ].join("\r\n"),
    );
  });
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  return { server, origine: `http://127.0.0.1:${server.address().port}`, richieste };
}

test("codes in the host's page agree with oathtool; the breach check reaches the fake", async () => {
  const finto = await servizioFinto();
  const cartelle = await cartelleTemporanee();
  try {
    const app = await avviaApp({
      schermo,
      cartelle,
      env: { MORVEL_PROVA_VIOLAZIONI: finto.origine },
    });
    try {
      await caricaMotore(app, motore);
      const istanti = [59, 1111111109, 1234567890, 2000000000, 20000000000];
      const casi = [
        { etichetta: "TOTP", valore: SEME, argomenti: ARGOMENTI_SEME },
        { etichetta: "Chiave", valore: OTPAUTH, argomenti: ARGOMENTI_OTPAUTH },
      ];
      for (const { etichetta, valore, argomenti } of casi) {
        const nostri = await nelMotore(
          app,
          `const [etichetta, valore, istanti] = args;
           const seme = m.semeTotp(etichetta, valore);
           if (seme === undefined) return null;
           const codici = [];
           for (const t of istanti) codici.push((await m.codiceTotp(seme, t * 1000)).codice);
           return codici;`,
          etichetta,
          valore,
          istanti,
        );
        assert.deepEqual(
          nostri,
          istanti.map((t) => oathtool([...argomenti, "-N", `@${t}`])),
          etichetta,
        );
      }

      assert.equal(await nelMotore(app, `return m.indirizzoViolazioni();`), finto.origine);
      const conteggi = await nelMotore(
        app,
        `const m2 = await m.controllaViolazioni(
           [{ chiave: "a", valore: "password" }, { chiave: "b", valore: "password" }],
           m.indirizzoViolazioni(),
         );
         return Object.fromEntries(m2);`,
      );
      assert.deepEqual(conteggi, { a: 9659365, b: 9659365 });
      assert.equal(finto.richieste.length, 1, "one query per distinct prefix");
      const [r] = finto.richieste;
      assert.equal(r.intestazioni["add-padding"], "true");
      assert.equal(r.intestazioni.cookie, undefined);
      assert.equal(r.intestazioni.referer, undefined);
    } finally {
      await app.chiudi();
    }
  } finally {
    finto.server.close();
    await cartelle.pulisci();
  }
});

test("a login's detail shows the codes oathtool gives", async () => {
  const cartelle = await cartelleTemporanee();
  const dove = join(cartelle.radice, "bunch");
  await mkdir(dove, { recursive: true });
  try {
    const app = await avviaApp({ schermo, cartelle, env: { MORVEL_PROVA_DIALOGHI: dove } });
    try {
      await prepara(app);
      await creaBunch(app, "Tramonto-viola-sul-lago-42!");
      await apriEditorNuovo(app);
      // The first element becomes a labelled seed; the password element holds the address.
      await app.esegui(
        `const f = document.querySelector("form.modulo--login");
         __prova.scrivi(f.querySelector('[name="descrizione"]'), "Esempio");
         __prova.scrivi(f.querySelectorAll(".elemento__etichetta-input")[0], "2FA");
         const valori = f.querySelectorAll(".elemento__valore-input");
         __prova.scrivi(valori[0], arguments[0]);
         __prova.scrivi(valori[1], arguments[1]);
         f.requestSubmit();
         return true;`,
        SEME,
        OTPAUTH,
      );
      // Read away from a period's edge, so oathtool sees the same period.
      const letti = await finché(
        () =>
          app.esegui(
            `const c = [...document.querySelectorAll(".totp__codice")].map((x) => x.textContent);
             const r = [...document.querySelectorAll(".totp__secondi")].map((x) => parseInt(x.textContent, 10));
             if (c.length !== 2 || c.some((x) => !/^[0-9 ]+$/.test(x)) || r.some((x) => !(x > 3))) return null;
             return { codici: c, adesso: Math.floor(Date.now() / 1000) };`,
          ),
        30_000,
        "codici nel dettaglio",
      );
      const { codici, adesso } = letti;
      assert.deepEqual(codici, [
        raggruppa(oathtool([...ARGOMENTI_SEME, "-N", `@${adesso}`])),
        raggruppa(oathtool([...ARGOMENTI_OTPAUTH, "-N", `@${adesso}`])),
      ]);
    } finally {
      await app.chiudi();
    }
  } finally {
    await cartelle.pulisci();
  }
});

/** A code as the box shows it: two groups. */
function raggruppa(codice) {
  const taglio = codice.length === 8 ? 4 : 3;
  return `${codice.slice(0, taglio)} ${codice.slice(taglio)}`;
}
