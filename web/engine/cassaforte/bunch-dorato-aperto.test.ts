// The golden Bunch as the program opens it, and the golden files of the
// stored blocks that the format test does not hold: the Bunch as one
// single-file replica, an invited user's access block, the deposit key file
// and a deposit sealed to it. All were written once by this code and
// committed under ../formato/fixtures/; each run opens them with the current
// code, so a change of stored layout that existing Bunches would not survive
// fails here. Never regenerate them to make this test pass.
// (MORVEL_RIGENERA_DORATO=1 writes a new set beside them, never in place.)

import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import {
  aBase64url,
  codificaUtf8,
  daBase64url,
  decodificaUtf8,
  derivaChiave,
  identitaDa,
  inHex,
  sodioPronto,
} from "../cripto";
import { leggiContenitore, scriviContenitore, type Blocco } from "../formato";
import { FileMemoria, FileReplica, LuogoMemoria, type Luogo } from "../luoghi";
import {
  apriBloccoAccesso,
  bloccoAccessoFirmato,
  creaBloccoAccesso,
  identitaDaPassword,
  idUtenteDa,
  leggiBloccoAccesso,
} from "../utenti";
import { Cassaforte } from "./cassaforte";
import { scriviDeposito } from "./depositi";

const FIXTURES = join(dirname(fileURLToPath(import.meta.url)), "..", "formato", "fixtures");
const BUNCH = join(FIXTURES, "bunch-dorato");
const BLOCCHI = join(FIXTURES, "bunch-dorato-blocchi");

interface AttesiBunch {
  password: string;
  chiaveBunch: string;
  pubFirma: string;
  logins: Record<string, { testata: unknown; corpo: unknown }>;
}

interface AttesiBlocchi {
  anna: { password: string; id: string };
  deposito: { nome: string; codice: string; valore: string };
}

const leggiDa = (cartella: string, percorso: string) =>
  new Uint8Array(readFileSync(join(cartella, percorso)));
const jsonDi = <T>(byte: Uint8Array) => JSON.parse(decodificaUtf8(byte)) as T;

/** Every file of a fixture folder as place paths ("seg/…", "morvel.json"). */
function fileDi(cartella: string, sotto: readonly string[]): Blocco[] {
  const blocchi: Blocco[] = [];
  for (const s of sotto) {
    for (const n of readdirSync(join(cartella, s)).sort()) {
      blocchi.push({ nome: s + "/" + n, dati: leggiDa(cartella, s + "/" + n) });
    }
  }
  return blocchi;
}

/** The golden Bunch's own blocks, with its deposit key file and deposit. */
function blocchiDelBunch(): Blocco[] {
  return [
    { nome: "morvel.json", dati: leggiDa(BUNCH, "morvel.json") },
    ...fileDi(BUNCH, ["seg", "rec"]),
    ...fileDi(BLOCCHI, ["dep", "in"]),
  ];
}

await sodioPronto();
const attesi = jsonDi<AttesiBunch>(leggiDa(BUNCH, "attesi.json"));
// Read when a test runs: the writer below runs before these files exist.
const attesiBlocchi = () => jsonDi<AttesiBlocchi>(leggiDa(BLOCCHI, "attesi.json"));

/** What the open Bunch lists: each login's header and body, by record. */
function loginDi(c: Cassaforte): Record<string, { testata: unknown; corpo: unknown }> {
  return Object.fromEntries(
    c.elenco().map((v) => [v.rec, { testata: c.testataLogin(v.rec), corpo: c.corpo(v.rec) }]),
  );
}

describe("golden Bunch, opened as the program opens it", () => {
  const repliche: [string, () => { luogo: Luogo; dopo: () => string[] }][] = [
    [
      "a folder of blocks",
      () => {
        const luogo = new LuogoMemoria();
        for (const b of blocchiDelBunch()) luogo.file.set(b.nome, b.dati);
        return { luogo, dopo: () => [...luogo.file.keys()].sort() };
      },
    ],
    [
      "the single-file replica",
      () => {
        const file = new FileMemoria({ dati: leggiDa(BLOCCHI, "bunch-dorato.morvel") });
        return {
          luogo: new FileReplica(file),
          dopo: () =>
            leggiContenitore(file.dati!)
              .blocchi.map((b) => b.nome)
              .sort(),
        };
      },
    ],
  ];

  it.each(repliche)(
    "%s: the password opens it, its logins list, its deposit key is the stored one",
    async (_caso, prepara) => {
      const { luogo, dopo } = prepara();
      const prima = dopo();
      const c = await Cassaforte.apri(luogo, attesi.password, "dispprov");
      try {
        expect(inHex(c.chiave)).toBe(attesi.chiaveBunch);
        expect(c.radiceFiducia).toBe(attesi.pubFirma);
        expect(loginDi(c)).toEqual(attesi.logins);
        expect(c.segmentiScartati.size).toBe(0);
        // The stored key file opened: no new one was written beside it.
        expect(dopo()).toEqual(prima);
        expect(await c.depositiInAttesa()).toEqual([attesiBlocchi().deposito.nome]);
        const { esiti } = (await c.applicaDepositi())!;
        expect(esiti.map((e) => [e.errore, e.creati])).toEqual([
          [undefined, [attesiBlocchi().deposito.codice]],
        ]);
        const nuovo = c.trovaCodice(attesiBlocchi().deposito.codice)!;
        expect(c.corpo(nuovo)?.elementi.map((e) => e.valore)).toEqual([
          attesiBlocchi().deposito.valore,
        ]);
      } finally {
        c.chiudi();
      }
    },
  );

  it("the single-file replica is framed today as it was written", () => {
    const dati = leggiDa(BLOCCHI, "bunch-dorato.morvel");
    const letti = leggiContenitore(dati);
    expect(letti.scartati).toBe(0);
    expect(letti.fine).toBe(dati.length);
    expect(letti.blocchi.map((b) => b.nome)).toEqual(blocchiDelBunch().map((b) => b.nome));
    expect(scriviContenitore(blocchiDelBunch())).toEqual(dati);
  });

  it("an invited user's access block opens with her password and hands her the Bunch key", async () => {
    const [acc] = fileDi(BLOCCHI, ["acc"]);
    const blocco = leggiBloccoAccesso(acc!.nome, acc!.dati, "Z29sZGVuLWJ1bmNoLTAwMQ")!;
    expect(blocco).toBeDefined();
    expect(bloccoAccessoFirmato(blocco)).toBe(true);
    expect([blocco.id, blocco.da, blocco.chiaveDa]).toEqual([
      attesiBlocchi().anna.id,
      "fondatore",
      attesi.pubFirma,
    ]);
    const anna = await identitaDaPassword(
      attesiBlocchi().anna.password,
      daBase64url(blocco.sale),
      blocco.ops,
      blocco.mem,
    );
    expect(idUtenteDa(aBase64url(anna.firma.pubblica))).toBe(attesiBlocchi().anna.id);
    const aperto = apriBloccoAccesso(blocco, anna.box)!;
    expect(aperto.radice).toBe(attesi.pubFirma);
    expect(inHex(aperto.chiavi.get(0)!)).toBe(attesi.chiaveBunch);
  });
});

describe.runIf(process.env.MORVEL_RIGENERA_DORATO === "1")("writing the golden blocks", () => {
  it("writes fixtures/bunch-dorato-blocchi-nuovo", async () => {
    const cartella = BLOCCHI + "-nuovo";
    const scrivi = (percorso: string, dati: Uint8Array) => {
      mkdirSync(dirname(join(cartella, percorso)), { recursive: true });
      writeFileSync(join(cartella, percorso), dati);
    };
    const testata = jsonDi<{ id: string; kdf: { sale: string; ops: number; mem: number } }>(
      leggiDa(BUNCH, "morvel.json"),
    );
    const kek = derivaChiave(
      attesi.password.normalize("NFC"),
      daBase64url(testata.kdf.sale),
      testata.kdf.ops,
      testata.kdf.mem,
    );
    const fondatore = identitaDa(kek);

    // The deposit key file, written by the first opening, and one deposit.
    const luogo = new LuogoMemoria();
    luogo.file.set("morvel.json", leggiDa(BUNCH, "morvel.json"));
    for (const b of fileDi(BUNCH, ["seg", "rec"])) luogo.file.set(b.nome, b.dati);
    const c = await Cassaforte.apri(luogo, attesi.password, "dorato01");
    c.chiudi();
    const deposito = { codice: "luce", valore: "contatore-7" };
    const nome = await scriviDeposito(
      luogo,
      [{ codice: deposito.codice, elementi: [{ etichetta: "cliente", valore: deposito.valore }] }],
      "bolletta dorata",
      { adesso: () => Date.parse("2025-03-02T10:00:00.000Z") },
    );
    for (const [n, d] of luogo.file) if (/^(dep|in)\//.test(n)) scrivi(n, d);

    // Anna's access block, signed by the founder.
    const anna = { password: "Anna, parola dorata 2025", sale: codificaUtf8("sale-anna-dorata") };
    const suaIdentita = await identitaDaPassword(anna.password, anna.sale, 1, 8192);
    const pubFirma = aBase64url(suaIdentita.firma.pubblica);
    const id = idUtenteDa(pubFirma);
    const acc = creaBloccoAccesso(
      testata.id,
      {
        id,
        pubBox: aBase64url(suaIdentita.box.pubblica),
        pubFirma,
        sale: aBase64url(anna.sale),
        ops: 1,
        mem: 8192,
      },
      new Map([[0, Uint8Array.from(Buffer.from(attesi.chiaveBunch, "hex"))]]),
      aBase64url(fondatore.firma.pubblica),
      { id: "fondatore", firma: fondatore.firma },
    );
    scrivi(acc.nome, acc.dati);

    const blocchi = [
      { nome: "morvel.json", dati: leggiDa(BUNCH, "morvel.json") },
      ...fileDi(BUNCH, ["seg", "rec"]),
      ...[...luogo.file]
        .filter(([n]) => /^(dep|in)\//.test(n))
        .sort(([a], [b]) => (a < b ? -1 : 1))
        .map(([nome, dati]) => ({ nome, dati })),
    ];
    scrivi("bunch-dorato.morvel", scriviContenitore(blocchi));
    const json = (v: unknown) => codificaUtf8(JSON.stringify(v, null, 2) + "\n");
    scrivi(
      "attesi.json",
      json({
        anna: { password: anna.password, id },
        deposito: { nome, ...deposito },
      } satisfies AttesiBlocchi),
    );
  });
});
