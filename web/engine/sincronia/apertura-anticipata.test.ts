import { IDBFactory } from "fake-indexeddb";
import { beforeAll, describe, expect, it } from "vitest";
import { ErroreCassaforte } from "../base";
import { Cassaforte } from "../cassaforte";
import {
  anticipaDerivazione,
  byteCasuali,
  daBase64url,
  derivaChiave,
  derivaChiaveAsincrona,
  sodioPronto,
} from "../cripto";
import type { TestataBunch } from "../formato";
import { FileMemoria, LuogoMemoria } from "../luoghi";
import { ArchivioRegistro, Registro } from "../registro";
import { Gestore } from "./gestore";
import {
  FabbricaDiProva,
  KDF_PROVA,
  Mondo,
  PASSWORD_PROVA,
  bunchCondiviso,
  loginDiProva,
} from "./mondo-di-prova";

beforeAll(() => sodioPronto());

const SBAGLIATA = "non-e-questa-la-password-9";

async function bunchInMemoria(): Promise<{ luogo: LuogoMemoria; testata: TestataBunch }> {
  const luogo = new LuogoMemoria("anticipo");
  const c = await Cassaforte.crea(luogo, {
    etichetta: "Anticipo",
    password: PASSWORD_PROVA,
    dispositivo: "prova123",
    kdf: KDF_PROVA,
  });
  await c.salva(null, ...loginDiProva("uno"));
  const testata = c.testata;
  c.chiudi();
  return { luogo, testata };
}

async function errore(p: Promise<unknown>): Promise<unknown> {
  try {
    await p;
  } catch (e) {
    return e;
  }
  throw new Error("nessun errore");
}

describe("the derivation started from the remembered header", () => {
  // What the registry remembered against what the file holds: a key derived
  // for anything but the header read is never used to open.
  const casi: Array<{
    caso: string;
    anticipa: (t: TestataBunch) => { password: string; sale: Uint8Array; ops: number };
    password: string;
    presa: boolean;
    apre: boolean;
  }> = [
    {
      caso: "the same header: the opening takes the early key",
      anticipa: (t) => ({
        password: PASSWORD_PROVA,
        sale: daBase64url(t.kdf.sale),
        ops: t.kdf.ops,
      }),
      password: PASSWORD_PROVA,
      presa: true,
      apre: true,
    },
    {
      caso: "a stale salt: derived again from the header read",
      anticipa: () => ({ password: PASSWORD_PROVA, sale: byteCasuali(16), ops: KDF_PROVA.ops }),
      password: PASSWORD_PROVA,
      presa: false,
      apre: true,
    },
    {
      caso: "stale parameters: derived again from the header read",
      anticipa: (t) => ({
        password: PASSWORD_PROVA,
        sale: daBase64url(t.kdf.sale),
        ops: t.kdf.ops + 1,
      }),
      password: PASSWORD_PROVA,
      presa: false,
      apre: true,
    },
    {
      caso: "a wrong password derived early: refused as ever",
      anticipa: (t) => ({ password: SBAGLIATA, sale: daBase64url(t.kdf.sale), ops: t.kdf.ops }),
      password: SBAGLIATA,
      presa: true,
      apre: false,
    },
    {
      caso: "the right password derived early, a wrong one submitted: refused",
      anticipa: (t) => ({
        password: PASSWORD_PROVA,
        sale: daBase64url(t.kdf.sale),
        ops: t.kdf.ops,
      }),
      password: SBAGLIATA,
      presa: false,
      apre: false,
    },
  ];

  it.each(casi)("$caso", async ({ anticipa, password, presa, apre }) => {
    const { luogo, testata } = await bunchInMemoria();
    const senza = apre ? null : await errore(Cassaforte.apri(luogo, password, "prova123"));
    const a = anticipa(testata);
    const anticipata = anticipaDerivazione(a.password, a.sale, a.ops, testata.kdf.mem);
    try {
      if (apre) {
        const c = await Cassaforte.apri(luogo, password, "prova123");
        expect(c.elenco().map((v) => v.testata.codice)).toEqual(["uno"]);
        c.chiudi();
      } else {
        const e = await errore(Cassaforte.apri(luogo, password, "prova123"));
        expect(e).toBeInstanceOf(ErroreCassaforte);
        expect((e as Error).message).toBe((senza as Error).message);
      }
      expect(anticipata.presa()).toBe(presa);
    } finally {
      await anticipata.scarta();
    }
  });

  it("is taken once, and not at all once discarded", async () => {
    const sale = byteCasuali(16);
    const attesa = derivaChiave(PASSWORD_PROVA, sale, KDF_PROVA.ops, KDF_PROVA.mem);
    const prima = anticipaDerivazione(PASSWORD_PROVA, sale, KDF_PROVA.ops, KDF_PROVA.mem);
    const presa = await derivaChiaveAsincrona(PASSWORD_PROVA, sale, KDF_PROVA.ops, KDF_PROVA.mem);
    expect(presa).toEqual(attesa);
    expect(prima.presa()).toBe(true);
    // The taker owns the key: discarding afterwards must not wipe it.
    await prima.scarta();
    expect(presa).toEqual(attesa);
    const seconda = anticipaDerivazione(PASSWORD_PROVA, sale, KDF_PROVA.ops, KDF_PROVA.mem);
    await seconda.scarta();
    const nuova = await derivaChiaveAsincrona(PASSWORD_PROVA, sale, KDF_PROVA.ops, KDF_PROVA.mem);
    expect(nuova).toEqual(attesa);
    expect(seconda.presa()).toBe(false);
  });

  it("starts nothing for parameters the derivation refuses", async () => {
    const a = anticipaDerivazione(PASSWORD_PROVA, new Uint8Array(3), 1, 8192);
    expect(a.presa()).toBe(false);
    await a.scarta();
  });
});

describe("an unlock through the manager", () => {
  async function conBunch(): Promise<{ gestore: Gestore; id: string; registro: Registro }> {
    const mondo = new Mondo();
    mondo.file.set("r0", new FileMemoria({ nome: "r0" }));
    const archivio = new ArchivioRegistro({
      indexedDB: new IDBFactory(),
      canale: null,
      blocchi: null,
    });
    const registro = await Registro.carica(archivio, byteCasuali);
    await registro.impostaNomeDispositivo("pc");
    const gestore = new Gestore(registro, new FabbricaDiProva(mondo, "pc"));
    const id = await bunchCondiviso(mondo, [{ nome: "pc", registro, gestore }], ["r0"]);
    return { gestore, id, registro };
  }

  it("opens with the header it remembers, again after a lock", async () => {
    const { gestore, id, registro } = await conBunch();
    expect(registro.voce(id)?.testata).toBeDefined();
    for (let giro = 0; giro < 2; giro++) {
      const c = await gestore.apri(id, PASSWORD_PROVA);
      expect(c.id).toBe(id);
      gestore.chiudi();
    }
  });

  it("refuses a wrong password with the engine's own error, then opens with the right one", async () => {
    const { gestore, id } = await conBunch();
    const e = await errore(gestore.apri(id, SBAGLIATA));
    expect(e).toBeInstanceOf(ErroreCassaforte);
    expect((e as Error).message).toBe("Password sbagliata.");
    const c = await gestore.apri(id, PASSWORD_PROVA);
    expect(c.id).toBe(id);
    gestore.chiudi();
  });

  it.each([
    ["starts it once told, for the Bunch still open", false],
    ["drops it for a Bunch locked before then", true],
  ])("holds the work after a background opening until told: %s", async (_c, bloccato) => {
    const { gestore, id } = await conBunch();
    let via = (): void => undefined;
    const avvio = new Promise<void>((ok) => (via = ok));
    let dopo = 0;
    await gestore.apri(id, PASSWORD_PROVA, null, {
      sottofondo: true,
      avvio,
      dopo: () => dopo++,
    });
    await new Promise((ok) => setTimeout(ok, 20));
    // Open and usable, the synchronisation not begun, the exit still held.
    expect(gestore.aperta?.id).toBe(id);
    expect(gestore.ultimoAllineamento).toBeNull();
    expect(gestore.lavoriInCorso).toBe(1);
    if (bloccato) gestore.chiudi();
    via();
    await gestore.attendiDiffusioni();
    expect(gestore.lavoriInCorso).toBe(0);
    expect(dopo).toBe(bloccato ? 0 : 1);
    expect(gestore.ultimoAllineamento === null).toBe(bloccato);
    gestore.chiudi();
  });
});
