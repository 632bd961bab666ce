// Key epochs at the edges, over whole open Bunches on memory places: a
// block claiming a far epoch, a revocation cut off after its segment, and
// grants whose date no device can trust. In each, once an administrator has
// opened (and done what the manager does after every opening), everyone
// still in the Bunch writes again, and nobody taken out does.

import { beforeAll, describe, expect, it } from "vitest";
import { aBase64url, byteCasuali, sodioPronto } from "../cripto";
import { corpoVuoto, nuovoElemento, testataVuota } from "../formato";
import { LuogoMemoria } from "../luoghi";
import {
  creaBloccoAccesso,
  creaRevoca,
  creaRichiesta,
  creaVoceUtente,
  idUtenteDa,
  type Richiesta,
} from "../utenti";
import { Cassaforte } from "./cassaforte";

beforeAll(async () => {
  await sodioPronto();
});

const kdf = { ops: 1, mem: 8192 };
const pw = {
  fondatore: "Cavallo-Batteria-Graffetta-42",
  anna: "Anna-ha-una-password-sua-77",
  bruno: "Bruno-password-lunga-9",
};
const nessuno = { invita: false, amministra: false };
const tutto = { invita: true, amministra: true };

function login(descrizione: string) {
  const testata = testataVuota();
  testata.codice = descrizione.toLowerCase();
  testata.attr.descrizione.v = descrizione;
  const corpo = corpoVuoto();
  corpo.elementi.push(nuovoElemento("password", "segreta"));
  return { testata, corpo };
}

/** Saves a new login, or gives the sentence that refused it. */
async function scrive(c: Cassaforte, descrizione: string): Promise<string> {
  const { testata, corpo } = login(descrizione);
  try {
    await c.salva(null, testata, corpo);
    return "scrive";
  } catch (e) {
    return (e as Error).message;
  }
}

/** What the manager does after opening a Bunch with users. */
async function dopoApertura(c: Cassaforte): Promise<void> {
  await c.fondiEpoche();
  await c.completaAccessi();
}

/** A founder, Anna (administrator) and Bruno (neither), with their requests. */
async function treInCasa() {
  const luogo = new LuogoMemoria();
  const f = await Cassaforte.crea(luogo, {
    etichetta: "Casa",
    password: pw.fondatore,
    dispositivo: "dispaaaa",
    kdf,
  });
  await f.attivaUtenti("Marco");
  const richieste: Record<"anna" | "bruno", Richiesta> = {} as never;
  for (const [nome, chi, permessi] of [
    ["Anna", "anna", tutto],
    ["Bruno", "bruno", nessuno],
  ] as const) {
    const r = await creaRichiesta(nome, pw[chi], kdf);
    await f.approva(r.codice, { impronta: r.impronta, permessi });
    richieste[chi] = r.richiesta;
  }
  const id = (chi: "anna" | "bruno") => idUtenteDa(richieste[chi].pubFirma);
  const apri = (chi: "anna" | "bruno", dispositivo: string) =>
    Cassaforte.apri(luogo, pw[chi], dispositivo, { confermaFondatore: true });
  return { luogo, f, richieste, id, apri };
}

describe("a block claiming a far epoch", () => {
  it.each([500000, 999999])(
    "an administrator's block of epoch %i moves everyone one step only; revoking its signer lets everyone write again",
    async (epoca) => {
      const { luogo, f, richieste, id, apri } = await treInCasa();
      const anna = await apri("anna", "dispbbbb");
      const r = richieste.bruno;
      const b = creaBloccoAccesso(
        f.id,
        { id: id("bruno"), pubBox: r.pubBox, pubFirma: r.pubFirma, sale: r.sale, ...kdf },
        new Map([[epoca, byteCasuali(32)]]),
        f.radiceFiducia!,
        anna.firmatarioUtente(),
      );
      luogo.file.set(b.nome, b.dati);

      const bruno = await apri("bruno", "dispcccc");
      const di_nuovo = await Cassaforte.apri(luogo, pw.fondatore, "dispdddd");
      await dopoApertura(di_nuovo);
      for (const c of [bruno, di_nuovo]) {
        expect(c.epoca).toBe(1);
        expect(await scrive(c, "Attesa " + c.io.nome)).toMatch(
          /^Non hai la chiave attuale del Bunch: /,
        );
      }
      // No key of epoch 1 is ever committed by that block: a revocation makes one.
      await di_nuovo.revoca(id("anna"));
      expect(di_nuovo.epoca).toBe(2);
      expect(await scrive(di_nuovo, "Fondatore")).toBe("scrive");
      await bruno.ricarica();
      expect(bruno.epoca).toBe(2);
      expect(await scrive(bruno, "Bruno")).toBe("scrive");
      await anna.ricarica();
      expect(await scrive(anna, "Fuori")).toMatch(/^Non hai la chiave attuale del Bunch: /);
    },
  );
});

describe("a revocation cut off after its segment", () => {
  /** Makes every access block write after the first `buoni` fail, as a full disk would. */
  function discoPienoDopo(luogo: LuogoMemoria, buoni: number): () => void {
    const scrivi = luogo.scriviSeNonEsiste.bind(luogo);
    let scritti = 0;
    luogo.scriviSeNonEsiste = async (nome, dati) => {
      if (nome.startsWith("acc/") && scritti++ >= buoni) throw new Error("disco pieno");
      return scrivi(nome, dati);
    };
    return () => {
      luogo.scriviSeNonEsiste = scrivi;
    };
  }

  it("with no block written, the revocation stays harmless: everyone writes, and revoking again works", async () => {
    const { luogo, f, id, apri } = await treInCasa();
    const ripara = discoPienoDopo(luogo, 0);
    await expect(f.revoca(id("anna"))).rejects.toThrow("disco pieno");
    ripara();
    f.chiudi();
    const bruno = await apri("bruno", "dispcccc");
    const anna = await apri("anna", "dispbbbb");
    const di_nuovo = await Cassaforte.apri(luogo, pw.fondatore, "dispdddd");
    await dopoApertura(di_nuovo);
    for (const c of [di_nuovo, bruno, anna]) {
      expect(c.epoca).toBe(0);
      expect(await scrive(c, "Prima " + c.io.nome)).toBe("scrive");
    }
    await di_nuovo.revoca(id("anna"));
    await bruno.ricarica();
    await anna.ricarica();
    expect(await scrive(bruno, "Dopo")).toBe("scrive");
    expect(await scrive(anna, "Fuori")).toMatch(/^Non hai la chiave attuale del Bunch: /);
  });

  it("with only the revoker's block written, the others wait for it until an administrator opens", async () => {
    const { luogo, f, id, apri } = await treInCasa();
    const ripara = discoPienoDopo(luogo, 1);
    await expect(f.revoca(id("anna"))).rejects.toThrow("disco pieno");
    ripara();
    f.chiudi();
    const bruno = await apri("bruno", "dispcccc");
    expect(bruno.epoca).toBe(1);
    expect(await scrive(bruno, "Attesa")).toMatch(/^Non hai la chiave attuale del Bunch: /);

    const di_nuovo = await Cassaforte.apri(luogo, pw.fondatore, "dispdddd");
    expect(await scrive(di_nuovo, "Fondatore")).toBe("scrive");
    await dopoApertura(di_nuovo);
    await bruno.ricarica();
    expect(await scrive(bruno, "Bruno")).toBe("scrive");
    const anna = await apri("anna", "dispbbbb");
    // She cannot read her own revocation, but the blocks she sees keep her from writing.
    expect(di_nuovo.utenti().find((u) => u.id === id("anna"))?.revocato).toBe(true);
    expect(anna.epoca).toBe(1);
    expect(await scrive(anna, "Fuori")).toMatch(/^Non hai la chiave attuale del Bunch: /);
  });
});

describe("a revocation taken out of the folder", () => {
  it.each([
    ["the founder", "anna"],
    ["Anna, who administers", "bruno"],
  ] as const)(
    "%s opens to an epoch nobody committed, makes a further one, and the user it took out stays out",
    async (_chi, fuori) => {
      const { luogo, f, id, apri } = await treInCasa();
      const scritti = await f.revoca(id(fuori));
      // Only the segment that carries the revocation goes; its blocks stay.
      luogo.file.delete(scritti[0]!.nome);
      f.chiudi();
      const di_nuovo = await Cassaforte.apri(luogo, pw.fondatore, "dispdddd");
      const dentro = fuori === "anna" ? "bruno" : "anna";
      const altro = await apri(dentro, "dispcccc");
      const apre = fuori === "anna" ? di_nuovo : altro;
      for (const c of [di_nuovo, altro]) {
        expect(c.epoca).toBe(1);
        expect(c.utenti().find((u) => u.id === id(fuori))?.revocato).toBe(false);
        expect(await scrive(c, "Bloccato " + c.io.nome)).toMatch(
          /^Non hai la chiave attuale del Bunch: /,
        );
      }

      expect(await apre.epocaDovuta()).toBeDefined();
      expect(apre.epoca).toBe(2);
      for (const c of [di_nuovo, altro]) {
        await c.ricarica();
        expect(c.utenti().find((u) => u.id === id(fuori))?.revocato).toBe(true);
        expect(await scrive(c, "Di nuovo " + c.io.nome)).toBe("scrive");
      }
      const tolto = await apri(fuori, "dispeeee");
      expect(await scrive(tolto, "Fuori")).toMatch(/^Non hai la chiave attuale del Bunch: /);
    },
  );
});

describe("entries whose time or epoch no device can trust", () => {
  const fra2Giorni = () => new Date(Date.now() + 2 * 24 * 3600 * 1000).toISOString();

  it.each([
    ["a grant dated in the year 9999", () => "9999-01-01T00:00:00.000Z"],
    ['a grant dated "~"', () => "~"],
    ["a grant dated two days after its segment", fra2Giorni],
  ])("%s never counts on any device; the founder's later change does", async (_caso, quando) => {
    const { luogo, f, richieste, id, apri } = await treInCasa();
    const firmatario = f.firmatarioUtente();
    const v = creaVoceUtente(
      f.id,
      quando(),
      richieste.bruno,
      tutto,
      firmatario.id,
      firmatario.firma,
    );
    await f.scriviMappa("utenti", { [v.chiave]: { ...v.valore } });
    const bruno = await apri("bruno", "dispcccc");
    const di_nuovo = await Cassaforte.apri(luogo, pw.fondatore, "dispdddd");
    for (const c of [f, bruno, di_nuovo]) {
      expect(c.utenti().find((u) => u.id === id("bruno"))?.permessi).toEqual(nessuno);
    }
    await expect(bruno.revoca(id("anna"))).rejects.toThrow(
      "Solo chi amministra può togliere un utente.",
    );

    await di_nuovo.cambiaPermessi(id("bruno"), { invita: true, amministra: false });
    await bruno.ricarica();
    await f.ricarica();
    for (const c of [f, bruno, di_nuovo]) {
      expect(c.utenti().find((u) => u.id === id("bruno"))?.permessi).toEqual({
        invita: true,
        amministra: false,
      });
    }
  });

  it('a revocation whose epoch is the text "9999" takes nobody out and moves no epoch', async () => {
    const { luogo, f, id, apri } = await treInCasa();
    const firmatario = f.firmatarioUtente();
    const r = creaRevoca(
      f.id,
      {
        t: new Date().toISOString(),
        id: id("bruno"),
        epoca: "9999" as unknown as number,
        segmenti: [],
        voci: [],
        da: firmatario.id,
      },
      firmatario.firma,
    );
    await f.scriviMappa("utenti", { [r.chiave]: { ...r.valore } });
    const bruno = await apri("bruno", "dispcccc");
    const di_nuovo = await Cassaforte.apri(luogo, pw.fondatore, "dispdddd");
    for (const c of [f, bruno, di_nuovo]) {
      expect(c.utenti().find((u) => u.id === id("bruno"))?.revocato).toBe(false);
      expect(c.epoca).toBe(0);
    }
    expect(await scrive(bruno, "Bruno")).toBe("scrive");
  });
});

it("an administrator demoted while her revocation travelled stops writing with the key she drew", async () => {
  const { luogo, f, id, apri } = await treInCasa();
  const la = new LuogoMemoria();
  for (const [n, d] of luogo.file) la.file.set(n, d.slice());
  const anna = await Cassaforte.apri(la, pw.anna, "dispbbbb", { confermaFondatore: true });
  await anna.revoca(id("bruno"));
  expect(anna.epoca).toBe(1);
  await f.cambiaPermessi(id("anna"), { invita: true, amministra: false });
  for (const [n, d] of luogo.file) if (!la.file.has(n)) la.file.set(n, d.slice());
  for (const [n, d] of la.file) if (!luogo.file.has(n)) luogo.file.set(n, d.slice());
  await anna.ricarica();
  const fresca = await apri("anna", "dispeeee");
  // Her revocation no longer counts anywhere, so neither does her epoch.
  expect(fresca.utenti().find((u) => u.id === id("bruno"))?.revocato).toBe(false);
  expect(anna.epoca).toBe(fresca.epoca);
  expect(aBase64url(anna.chiaveScrittura())).toBe(aBase64url(fresca.chiaveScrittura()));
  expect(await scrive(anna, "Anna")).toBe("scrive");
});

it("an administrator taken out elsewhere, who cannot read her revocation yet, cannot make an epoch of her own", async () => {
  const { luogo, f, id, apri } = await treInCasa();
  const la = new LuogoMemoria();
  for (const [n, d] of luogo.file) la.file.set(n, d.slice());
  const anna = await Cassaforte.apri(la, pw.anna, "dispbbbb", { confermaFondatore: true });
  await f.revoca(id("anna"));
  for (const [n, d] of luogo.file) if (!la.file.has(n)) la.file.set(n, d.slice());
  await anna.ricarica();
  expect(anna.mieiPermessi().amministra).toBe(true);
  await expect(anna.revoca(id("bruno"))).rejects.toThrow("Non hai la chiave attuale del Bunch: ");
  const bruno = await apri("bruno", "dispcccc");
  expect(await scrive(bruno, "Bruno")).toBe("scrive");
});
