import { beforeAll, describe, expect, it, vi } from "vitest";
import { ErroreCassaforte } from "../base";
import {
  aBase64url,
  byteCasuali,
  cifra,
  codificaUtf8,
  improntaHex,
  jsonBlocco,
  sodioPronto,
} from "../cripto";
import {
  corpoVuoto,
  datiAssociati,
  fileSegmento,
  formattaHlc,
  nomeSegmento,
  nuovoElemento,
  testataVuota,
  testoSegmento,
  type CorpoLogin,
  type Operazione,
  type TestataLogin,
} from "../formato";
import { FileMemoria, FileReplica, LuogoMemoria } from "../luoghi";
import { Cassaforte } from "./cassaforte";
import { codiciInUso } from "./indice-codici";

beforeAll(async () => {
  await sodioPronto();
});

// The lowest Argon2id parameters keep every derivation in these tests fast.
const kdf = { ops: 1, mem: 8192 };
const password = "Cavallo-Batteria-Graffetta-42";
const accentata = "Perché-Città-Caffè-2024!x"; // precomposed (NFC)

async function nuovo(
  luogo = new LuogoMemoria(),
  opzioni: { adesso?: () => number; pw?: string } = {},
) {
  const c = await Cassaforte.crea(
    luogo,
    { etichetta: " Casa ", password: opzioni.pw ?? password, dispositivo: "dispaaaa", kdf },
    { adesso: opzioni.adesso },
  );
  return { c, luogo };
}

function login(
  descrizione: string,
  codice: string,
  valore = "segreta",
): { testata: TestataLogin; corpo: CorpoLogin } {
  const testata = testataVuota();
  testata.codice = codice;
  testata.attr.descrizione.v = descrizione;
  const corpo = corpoVuoto();
  corpo.elementi.push(nuovoElemento("password", valore));
  return { testata, corpo };
}

const segmenti = (l: LuogoMemoria) => [...l.file.keys()].filter((k) => k.startsWith("seg/"));

describe("creating", () => {
  it("refuses a password that is not strong, even an 11-character one with many bits", async () => {
    await expect(
      Cassaforte.crea(new LuogoMemoria(), {
        etichetta: "x",
        password: "Zq9#Lm2$Vx7",
        dispositivo: "dispaaaa",
        kdf,
      }),
    ).rejects.toThrow(
      "La password non è abbastanza forte: almeno 12 caratteri e robustezza ≥ 60 bit.",
    );
  });

  it("refuses a place that holds a Bunch or any segment", async () => {
    const { luogo } = await nuovo();
    await expect(nuovo(luogo)).rejects.toThrow("In questo luogo c'è già un Bunch.");
    const sporco = new LuogoMemoria();
    await sporco.scriviSeNonEsiste("seg/x", new Uint8Array(1));
    await expect(nuovo(sporco)).rejects.toThrow("Il luogo non è vuoto.");
  });

  it("writes the header and the deposit key block, and no segment", async () => {
    const { c, luogo } = await nuovo();
    const testata = (await Cassaforte.leggiTestata(luogo))!;
    expect(testata).toMatchObject({
      formato: "morvel/1",
      etichetta: "Casa",
      kdf: { alg: "argon2id13", ...kdf },
    });
    expect(testata.id).toMatch(/^[A-Za-z0-9_-]{22}$/);
    expect([...luogo.file.keys()].filter((k) => k.startsWith("dep/"))).toHaveLength(1);
    expect(segmenti(luogo)).toEqual([]);
    expect(c.coppie).toHaveLength(1);
    expect(c.radiceFiducia).toBe(aBase64url(c.identita!.firma.pubblica));
  });

  it("answers a clear error when another device created a Bunch meanwhile", async () => {
    const luogo = new LuogoMemoria();
    luogo.scriviSeNonEsiste = async () => false;
    await expect(nuovo(luogo)).rejects.toThrow("Un altro Bunch è stato creato qui nel frattempo.");
  });
});

describe("opening and closing", () => {
  it.each([
    ["created precomposed, opened decomposed", accentata, accentata.normalize("NFD")],
    ["created decomposed, opened precomposed", accentata.normalize("NFD"), accentata],
  ])("opens a Bunch %s", async (_n, creata, aperta) => {
    const { luogo } = await nuovo(undefined, { pw: creata });
    const c = await Cassaforte.apri(luogo, aperta, "dispbbbb");
    expect(c.aperta).toBe(true);
  });

  it("refuses a wrong password and a place without a Bunch", async () => {
    const { luogo } = await nuovo();
    await expect(Cassaforte.apri(luogo, password + "!", "dispbbbb")).rejects.toThrow(
      new ErroreCassaforte("Password sbagliata."),
    );
    await expect(Cassaforte.apri(new LuogoMemoria(), password, "dispbbbb")).rejects.toThrow(
      "In questo luogo non c'è un Bunch morvel.",
    );
  });

  it("refuses a header with parameters below the floor", async () => {
    const { luogo } = await nuovo();
    const testata = (await Cassaforte.leggiTestata(luogo))!;
    await expect(
      Cassaforte.sbloccaCompleto({ ...testata, kdf: { ...testata.kdf, mem: 4096 } }, password),
    ).rejects.toThrow("Parametri della testata non accettabili.");
    const guasto = new LuogoMemoria();
    await guasto.scriviSeNonEsiste("morvel.json", codificaUtf8("{non json"));
    await expect(Cassaforte.apri(guasto, password, "dispbbbb")).rejects.toThrow(
      "Il file morvel.json non è leggibile.",
    );
  });

  it("wipes every key on closing, and refuses to read afterwards", async () => {
    const { c } = await nuovo();
    const { rec } = await c.salva(null, login("Posta", "1").testata, login("Posta", "1").corpo);
    const chiave = c.chiave;
    const privata = c.identita!.firma.privata;
    const chiaviLogin = [...c.chiaviLogin.values()];
    const deposito = c.coppie[0]!.privata;
    c.chiudi();
    c.chiudi();
    for (const k of [chiave, privata, deposito, ...chiaviLogin])
      expect(k.every((b) => b === 0)).toBe(true);
    expect(c.identita).toBeNull();
    const lettori: [string, () => unknown][] = [
      ["elenco", () => c.elenco()],
      ["stato", () => c.stato(rec)],
      ["ordinate", () => c.ordinate(rec)],
      ["statoUtenti", () => c.statoUtenti()],
      ["utenti", () => c.utenti()],
      ["testataLogin", () => c.testataLogin(rec)],
      ["corpo", () => c.corpo(rec)],
    ];
    for (const [nome, leggi] of lettori) {
      expect(leggi, nome).toThrow("Il Bunch è chiuso.");
    }
    await expect(c.salva(null, login("x", "2").testata, login("x", "2").corpo)).rejects.toThrow(
      "Il Bunch è chiuso.",
    );
  });

  it("closes the half-opened Bunch when reading its segments fails", async () => {
    const { luogo } = await nuovo();
    const chiudi = vi.spyOn(Cassaforte.prototype, "chiudi");
    luogo.elenca = async (sotto) => {
      if (sotto === "seg") throw new Error("disco staccato");
      return [];
    };
    await expect(Cassaforte.apri(luogo, password, "dispbbbb")).rejects.toThrow("disco staccato");
    expect(chiudi).toHaveBeenCalledTimes(1);
    chiudi.mockRestore();
  });
});

describe("recovery codes", () => {
  it("opens with a code, and prints a new one without the password only then", async () => {
    const { c, luogo } = await nuovo();
    await expect(c.creaRecupero(undefined, kdf)).rejects.toThrow("Serve la password.");
    const { codice, vecchi } = await c.creaRecupero(password, kdf);
    expect(vecchi).toEqual([]);

    const r = await Cassaforte.apriConRecupero(
      luogo,
      codice.toLowerCase().replaceAll("-", " "),
      "dispbbbb",
    );
    expect(r.apertaConRecupero).toBe(true);
    const secondo = await r.creaRecupero(undefined, kdf);
    expect(secondo.vecchi).toHaveLength(1);
    const kek = r.kekRecupero!;
    r.chiudi();
    expect(kek.every((b) => b === 0)).toBe(true);
  });

  it("tells a misspelt code from a code of another Bunch", async () => {
    const { c: altro } = await nuovo();
    const { codice } = await altro.creaRecupero(password, kdf);
    const { luogo } = await nuovo();
    // the replacement must differ from the last letter, or the code stays whole
    const storpiato = codice.slice(0, -1) + (codice.endsWith("X") ? "Y" : "X");
    await expect(Cassaforte.apriConRecupero(luogo, storpiato, "dispbbbb")).rejects.toThrow(
      "Codice di recupero scritto male",
    );
    await expect(Cassaforte.apriConRecupero(luogo, codice, "dispbbbb")).rejects.toThrow(
      "Questa chiave di recupero non apre questo Bunch",
    );
  });
});

describe("saving and reading logins", () => {
  it("saves, edits and reads back versions and attribute history", async () => {
    const { c, luogo } = await nuovo();
    const { rec } = await c.salva(null, login("Posta", " A1 ").testata, login("Posta", "a1").corpo);
    const t = c.testataLogin(rec)!;
    expect(t.codice).toBe("a1");
    t.attr.descrizione.v = "Posta di casa";
    await c.salva(rec, t, c.corpo(rec)!);

    const riaperta = await Cassaforte.apri(luogo, password, "dispbbbb");
    const [voce] = riaperta.elenco();
    expect(voce).toMatchObject({ rec, eliminato: false, conflitti: 0, codiceDoppio: false });
    expect(voce!.testata.attr.descrizione.v).toBe("Posta di casa");
    expect(riaperta.versioni(rec)).toHaveLength(2);
    expect(riaperta.storiaAttributo(rec, "descrizione").map((s) => [s.v, s.corrente])).toEqual([
      ["Posta di casa", true],
      ["Posta", false],
    ]);
    expect(riaperta.corpo(rec)!.elementi[0]!.valore).toBe("segreta");
    expect(riaperta.trovaCodice(" A1")).toBe(rec);
    expect([...riaperta.attributiCambiati(rec).values()]).toEqual([[], ["descrizione"]]);
  });

  it("saves all items or none, a refused batch keeping no key and leaving the clock", async () => {
    const { c, luogo } = await nuovo();
    const prima = segmenti(luogo).length;
    const chiavi = c.chiaviLogin.size;
    const orologio = [c.orologio.ms, c.orologio.contatore];
    const errore = await c
      .salvaMolti([
        { rec: null, ...login("Uno", "7") },
        { rec: null, ...login("Due", "7") },
      ])
      .catch((e: unknown) => e);
    expect(errore).toBeInstanceOf(ErroreCassaforte);
    expect((errore as Error).message).toBe("Il codice «7» esiste già in questo Bunch.");

    const senzaNome = login("  ", "8");
    await expect(
      c.salvaMolti([
        { rec: null, ...login("Tre", "9") },
        { rec: null, ...senzaNome },
      ]),
    ).rejects.toThrow(new ErroreCassaforte("«8»: Manca la descrizione."));
    expect(segmenti(luogo).length).toBe(prima);
    expect(c.elenco()).toEqual([]);
    expect(c.chiaviLogin.size).toBe(chiavi);
    expect([c.orologio.ms, c.orologio.contatore]).toEqual(orologio);

    const esiti = await c.salvaMolti([
      { rec: null, ...login("Uno", "7") },
      { rec: null, ...login("Due", "8") },
    ]);
    expect(esiti[0]!.segmento).toBe(esiti[1]!.segmento);
    expect(c.elenco().map((v) => v.testata.attr.descrizione.v)).toEqual(["Due", "Uno"]);
  });

  it("refuses changing a saved element, as a Bunch error", async () => {
    const { c } = await nuovo();
    const { rec } = await c.salva(null, login("Posta", "1").testata, login("Posta", "1").corpo);
    const corpo = c.corpo(rec)!;
    corpo.elementi[0]!.valore = "altra";
    await expect(c.salva(rec, c.testataLogin(rec)!, corpo)).rejects.toThrow(
      new ErroreCassaforte(
        "«Posta»: Gli elementi salvati non si modificano: per «password» usa Sostituisci.",
      ),
    );
  });

  it("deletes and restores a login keeping its history", async () => {
    const { c } = await nuovo();
    const { rec } = await c.salva(null, login("Posta", "1").testata, login("Posta", "1").corpo);
    await c.elimina(rec);
    expect(c.elenco()).toEqual([]);
    expect(c.elenco(true)).toMatchObject([{ rec, eliminato: true }]);
    expect(c.trovaCodice("1")).toBeNull();
    await c.salva(rec, c.testataLogin(rec)!, c.corpo(rec)!);
    expect(c.elenco()).toMatchObject([{ rec, eliminato: false }]);
    expect(c.versioni(rec).map((v) => v.tipo)).toEqual(["scrivi", "elimina", "scrivi"]);
    await expect(c.elimina("nessuno")).rejects.toThrow(new ErroreCassaforte("Login inesistente."));
  });

  it("shows concurrent edits from two devices as a conflict until a save merges them", async () => {
    const { c, luogo } = await nuovo();
    const { rec } = await c.salva(null, login("Posta", "1").testata, login("Posta", "1").corpo);
    const altro = await Cassaforte.apri(luogo, password, "dispbbbb");
    const mia = c.testataLogin(rec)!;
    mia.attr.note.v = "da qui";
    await c.salva(rec, mia, c.corpo(rec)!);
    const sua = altro.testataLogin(rec)!;
    sua.attr.note.v = "da là";
    await altro.salva(rec, sua, altro.corpo(rec)!);

    await c.ricarica();
    const [voce] = c.elenco();
    expect(voce!.conflitti).toBe(1);
    const inConflitto = c.versioni(rec).find((v) => v.inConflitto)!;
    await c.salva(rec, c.testataLogin(rec)!, c.corpo(rec)!, [inConflitto.op]);
    expect(c.elenco()[0]!.conflitti).toBe(0);
  });

  it("keeps the later version of a map key written by two devices", async () => {
    const { c, luogo } = await nuovo();
    const altro = await Cassaforte.apri(luogo, password, "dispbbbb");
    await c.scriviMappa("preferenze", {
      "etichetta:pin": { t: "2025-01-01T00:00:00.000Z", preferita: true },
    });
    await altro.scriviMappa("preferenze", {
      "etichetta:pin": { t: "2025-01-01T00:00:00.000Z", preferita: false },
    });
    await c.ricarica();
    expect(c.mappa("preferenze").get("etichetta:pin")).toMatchObject({ preferita: false });
    expect(c.elenco()).toEqual([]);
  });

  it("works the same over a single-file replica", async () => {
    const file = new FileMemoria({ nome: "Casa.morvel" });
    const { c } = await nuovo(new FileReplica(file) as unknown as LuogoMemoria);
    await c.salva(null, login("Posta", "1").testata, login("Posta", "1").corpo);
    const riaperta = await Cassaforte.apri(new FileReplica(file), password, "dispbbbb");
    expect(riaperta.elenco().map((v) => v.testata.codice)).toEqual(["1"]);
  });
});

describe("bad segments", () => {
  it("discards each bad segment with its reason and reads the rest", async () => {
    const { c, luogo } = await nuovo();
    await c.salva(null, login("Posta", "1").testata, login("Posta", "1").corpo);
    const hlc = formattaHlc(Date.now(), 0, "dispcccc");
    const metti = (nome: string, dati: Uint8Array) => luogo.file.set("seg/" + nome, dati);
    const conNome = (dati: Uint8Array, h = hlc) => metti(nomeSegmento(h, improntaHex(dati)), dati);
    const cifrato = (testo: string, chiave = c.chiave, h = hlc) =>
      cifra(chiave, codificaUtf8(testo), datiAssociati.segmento(c.id, h));

    const buono = cifrato('{"v":1,"dispositivo":"dispcccc","ops":[]}');
    metti(nomeSegmento(hlc, improntaHex(buono).toUpperCase()), buono);
    metti(nomeSegmento(hlc, "0".repeat(32)), buono);
    conNome(cifrato('{"v":1,"dispositivo":"x","ops":[]}', byteCasuali(32)));
    conNome(cifrato('{"v":2,"ops":[]}'));
    conNome(cifrato('{"v":1,"ops":[{"id":"x"}]}'));
    conNome(cifrato("non json")); // decrypts, but no key gives a segment
    const troppoAvanti = formattaHlc(Date.now() + 400 * 86_400_000, 0, "dispcccc");
    conNome(cifrato('{"v":1,"dispositivo":"x","ops":[]}', c.chiave, troppoAvanti), troppoAvanti);

    await c.ricarica();
    expect([...c.scartati.values()].sort()).toEqual(
      [
        "contenuto non valido",
        "file incompleto o alterato (impronta diversa)",
        "nome non riconosciuto",
        "non decifrabile con la chiave di questo Bunch",
        "non decifrabile con la chiave di questo Bunch",
        "operazione non valida",
      ].sort(),
    );
    expect([...c.inSospeso.values()]).toEqual([
      "datato nel futuro: si accoglie quando arriva quel momento",
    ]);
    expect(c.elenco().map((v) => v.testata.codice)).toEqual(["1"]);
  });

  it("keeps a record whose header does not decrypt out of the list", async () => {
    const { c } = await nuovo();
    const { rec } = await c.salva(null, login("Posta", "1").testata, login("Posta", "1").corpo);
    const op = c.trovaOp(rec)!;
    const rotta: Operazione = {
      ...op,
      id: "AAAAAAAAAAAAAAAA",
      hlc: c.orologio.avanza(),
      base: op.id,
      testata: aBase64url(byteCasuali(60)),
    };
    await c.scriviOperazioni([rotta]);
    expect(c.elenco()).toEqual([]);
    expect(c.illeggibili.has(rec)).toBe(true);
  });
});

describe("unsigned segments from a clock ahead of this one", () => {
  // This device's clock is slow: the others' logins must still show, and an
  // edit made here afterwards must still be the current version.
  it.each([
    [2, true],
    [365, true],
    [367, false],
  ])("a login written %i days ahead is taken in: %s", async (giorni, accolto) => {
    const adesso = Date.UTC(2025, 0, 10);
    const { c, luogo } = await nuovo(undefined, { adesso: () => adesso });
    const hlcOp = formattaHlc(adesso + giorni * 86_400_000, 0, "dispbbbb");
    const op = c.preparaOp(null, login("Altrove", "9").testata, login("Altrove", "9").corpo);
    op.hlc = hlcOp;
    const hlc = formattaHlc(adesso + giorni * 86_400_000, 1, "dispbbbb");
    const file = fileSegmento(
      c.chiave,
      c.id,
      hlc,
      testoSegmento({ v: 1, dispositivo: "dispbbbb", ops: [op] }, c.id, hlc, null),
    );
    luogo.file.set(file.nome, file.dati);
    await c.ricarica();
    const nome = file.nome.slice(4);
    expect(c.segmentiLetti.has(nome)).toBe(accolto);
    if (!accolto) {
      expect(c.inSospeso.get(nome)).toBe(
        "datato nel futuro: si accoglie quando arriva quel momento",
      );
      return;
    }
    expect(c.elenco().map((v) => v.testata.codice)).toEqual(["9"]);
    const modificata = login("Altrove, da qui", "9");
    await c.salva(op.rec, modificata.testata, c.corpo(op.rec)!);
    expect(c.elenco().map((v) => v.testata.attr.descrizione.v)).toEqual(["Altrove, da qui"]);
  });
});

describe("malformed operations", () => {
  // Each one was taken in before, and then every listing or save threw.
  it.each<[string, (op: Operazione) => Record<string, unknown>]>([
    ["a key that is text but not base64url", (op) => ({ ...op, chiave: "!".repeat(96) })],
    ["a header that is text but not base64url", (op) => ({ ...op, testata: "è".repeat(80) })],
    ["a body too short to be encrypted", (op) => ({ ...op, corpo: "AAAA" })],
    ["an hlc that is not a time", (op) => ({ ...op, hlc: "ieri" })],
    ["an id with a space", (op) => ({ ...op, id: "a b" })],
    ["a record id of no kind", (op) => ({ ...op, rec: "../x" })],
    ["merges that are not ids", (op) => ({ ...op, unisce: [""] })],
    ["envelopes that are not texts", (op) => ({ ...op, buste: { u: 1 } })],
  ])("%s: its segment is set aside, the rest reads and saves", async (_nome, guasta) => {
    const { c, luogo } = await nuovo();
    await c.salva(null, login("Posta", "1").testata, login("Posta", "1").corpo);
    const op = c.preparaOp(null, login("Banca", "2").testata, login("Banca", "2").corpo);
    const hlc = c.orologio.avanza();
    const testo = testoSegmento(
      { v: 1, dispositivo: "dispaaaa", ops: [guasta(op) as unknown as Operazione] },
      c.id,
      hlc,
      null,
    );
    const file = fileSegmento(c.chiave, c.id, hlc, testo);
    luogo.file.set(file.nome, file.dati);
    await c.ricarica();
    expect(c.scartati.get(file.nome.slice(4))).toBe("operazione non valida");
    expect(c.elenco().map((v) => v.testata.codice)).toEqual(["1"]);
    await c.salva(null, login("Casa", "3").testata, login("Casa", "3").corpo);
    expect(
      c
        .elenco()
        .map((v) => v.testata.codice)
        .sort(),
    ).toEqual(["1", "3"]);
  });
});

describe("the clock window of signed segments", () => {
  async function firmato(c: Cassaforte, luogo: LuogoMemoria, hlcSegmento: string, hlcOp: string) {
    const { testata, corpo } = login(
      "Firmato " + hlcOp,
      "s" + Math.abs(hlcOp.length + luogo.file.size),
    );
    const op = c.preparaOp(null, testata, corpo);
    op.hlc = hlcOp;
    const testo = testoSegmento({ v: 1, dispositivo: "dispaaaa", ops: [op] }, c.id, hlcSegmento, {
      id: "fondatore",
      identita: c.identita!,
    });
    const file = fileSegmento(c.chiave, c.id, hlcSegmento, testo);
    luogo.file.set(file.nome, file.dati);
    return file.nome.slice(4);
  }

  it("holds a segment dated two days ahead until its time is within a day", async () => {
    let adesso = Date.UTC(2025, 0, 10);
    const { c, luogo } = await nuovo(undefined, { adesso: () => adesso });
    const domani2 = formattaHlc(adesso + 2 * 86_400_000, 0, "dispaaaa");
    const nome = await firmato(c, luogo, domani2, domani2);
    await c.ricarica();
    expect(c.inSospeso.get(nome)).toBe("datato nel futuro: si accoglie quando arriva quel momento");
    adesso += 1.5 * 86_400_000;
    await c.ricarica();
    expect(c.segmentiLetti.has(nome)).toBe(true);
    expect(c.metaSeg.get(nome)).toMatchObject({ autore: "fondatore", firmato: true });
  });

  it.each([
    [59, true],
    [61, false],
  ])(
    "takes an operation stamped %i minutes before its signed segment: %s",
    async (minuti, accolto) => {
      const adesso = Date.UTC(2025, 0, 10);
      const { c, luogo } = await nuovo(undefined, { adesso: () => adesso });
      const nome = await firmato(
        c,
        luogo,
        formattaHlc(adesso, 5, "dispaaaa"),
        formattaHlc(adesso - minuti * 60_000, 0, "dispaaaa"),
      );
      await c.ricarica();
      expect(c.segmentiLetti.has(nome)).toBe(accolto);
      if (!accolto) {
        expect(c.scartati.get(nome)).toBe(
          "orologio delle operazioni non coerente con quello del segmento firmato",
        );
      }
    },
  );
});

describe("a reading that does not settle", () => {
  it("refuses saves after eight passes that keep changing the policy, until a reload settles", async () => {
    const { c } = await nuovo();
    await c.salva(null, login("Posta", "1").testata, login("Posta", "1").corpo);
    let giro = 0;
    c.utentiAttivi = () => true;
    c.calcolaPolitica = () => ({
      prima: new Set([String(giro++)]),
      esclusi: new Map(),
      usciti: new Map(),
    });
    c.elabora();
    expect(c.elenco()).toEqual([]);
    await expect(
      c.salva(null, login("Due", "2").testata, login("Due", "2").corpo),
    ).rejects.toBeInstanceOf(ErroreCassaforte);
    c.utentiAttivi = () => false;
    c.calcolaPolitica = () => ({ prima: null, esclusi: new Map(), usciti: new Map() });
    await c.ricarica();
    expect(c.instabile).toBe(false);
    await expect(
      c.salva(null, login("Due", "2").testata, login("Due", "2").corpo),
    ).resolves.toBeDefined();
  });
});

describe("deposit keys", () => {
  it("reuses the key block on opening and ignores a foreign one", async () => {
    const { c, luogo } = await nuovo();
    const pubblica = aBase64url(c.coppie[0]!.pubblica);
    const estraneo = jsonBlocco({
      formato: "morvel-dep/1",
      cassaforte: c.id,
      pubblica: "x",
      privata: aBase64url(byteCasuali(72)),
    });
    await luogo.scriviSeNonEsiste("dep/" + improntaHex(estraneo) + ".json", estraneo);
    const r = await Cassaforte.apri(luogo, password, "dispbbbb");
    expect(r.coppie.map((k) => aBase64url(k.pubblica))).toEqual([pubblica]);
    expect([...luogo.file.keys()].filter((k) => k.startsWith("dep/"))).toHaveLength(2);
  });
});

describe("the kept login list", () => {
  type Cambio = (c: Cassaforte, luogo: LuogoMemoria, rec: string) => Promise<unknown>;
  const altroDispositivo = (luogo: LuogoMemoria) => Cassaforte.apri(luogo, password, "dispbbbb");
  const ritocca = async (c: Cassaforte, rec: string, campo: "descrizione" | "note", v: string) => {
    const t = c.testataLogin(rec)!;
    t.attr[campo].v = v;
    return c.salva(rec, t, c.corpo(rec)!);
  };

  // Each change is followed by the list of this Bunch and that of a fresh
  // opening of the same place: a kept list that missed the change differs.
  const cambi: [string, Cambio][] = [
    [
      "a save of a new login",
      (c) => c.salva(null, login("Banca", "2").testata, login("Banca", "2").corpo),
    ],
    [
      "a save that renames a login (new order)",
      (c, _l, rec) => ritocca(c, rec, "descrizione", "Zeta"),
    ],
    ["a deletion", (c, _l, rec) => c.elimina(rec)],
    [
      "a restore after a deletion",
      async (c, _l, rec) => {
        await c.elimina(rec);
        c.elenco();
        c.elenco(true);
        await c.salva(rec, c.testataLogin(rec)!, c.corpo(rec)!);
      },
    ],
    [
      "a batch save",
      (c) =>
        c.salvaMolti([
          { rec: null, ...login("Tre", "3") },
          { rec: null, ...login("Quattro", "4") },
        ]),
    ],
    [
      "a sync bringing another device's new login",
      async (c, luogo) => {
        const altro = await altroDispositivo(luogo);
        await altro.salva(null, login("Altrove", "9").testata, login("Altrove", "9").corpo);
        await c.ricarica();
      },
    ],
    [
      "a sync bringing a concurrent edit (a conflict)",
      async (c, luogo, rec) => {
        const altro = await altroDispositivo(luogo);
        await ritocca(altro, rec, "note", "da là");
        await ritocca(c, rec, "note", "da qui");
        c.elenco();
        c.elenco(true);
        await c.ricarica();
      },
    ],
    [
      "a sync bringing another device's deletion",
      async (c, luogo, rec) => {
        await (await altroDispositivo(luogo)).elimina(rec);
        await c.ricarica();
      },
    ],
    [
      "a sync bringing another device's login under a code used here too",
      async (c, luogo) => {
        const altro = await altroDispositivo(luogo);
        await altro.salva(null, login("Doppio", "5").testata, login("Doppio", "5").corpo);
        await c.salva(null, login("Cinque", "5").testata, login("Cinque", "5").corpo);
        c.elenco();
        c.elenco(true);
        await c.ricarica();
      },
    ],
    [
      "a sync bringing another device's change of a code",
      async (c, luogo, rec) => {
        const altro = await altroDispositivo(luogo);
        const t = altro.testataLogin(rec)!;
        t.codice = "7";
        await altro.salva(rec, t, altro.corpo(rec)!);
        await c.ricarica();
      },
    ],
    [
      "a change of a code here, then taking the freed one",
      async (c, _l, rec) => {
        const t = c.testataLogin(rec)!;
        t.codice = "8";
        await c.salva(rec, t, c.corpo(rec)!);
        codiciInUso(c);
        await c.salva(null, login("Nuovo", "1").testata, login("Nuovo", "1").corpo);
      },
    ],
    ["a reload with nothing new", (c) => c.ricarica()],
  ];

  // The index is either kept across the change, or first built after it
  // from a kept list the change left behind; a fresh opening builds its own
  // by walking every login, with no list kept.
  const quando: [string, boolean][] = [
    ["kept across", true],
    ["first built after", false],
  ];
  it.each(
    cambi.flatMap(([nome, cambio]) =>
      quando.map(([q, prima]) => [`${q} ${nome}`, cambio, prima] as const),
    ),
  )("the code index is never stale: %s", async (_nome, cambio, primaDelCambio) => {
    const { c, luogo } = await nuovo();
    const { rec } = await c.salva(null, login("Posta", "1").testata, login("Posta", "1").corpo);
    c.invalidaElenco();
    c.elenco();
    c.elenco(true);
    if (primaDelCambio) codiciInUso(c);
    await cambio(c, luogo, rec);
    const fresca = await Cassaforte.apri(luogo, password, "dispcccc");
    fresca.invalidaElenco();
    const codiciDi = (c: Cassaforte) =>
      [...codiciInUso(c)].map(([codice, recs]) => [codice, [...recs].sort()]).sort();
    expect(codiciDi(c)).toEqual(codiciDi(fresca));
    const riassunto = (c: Cassaforte, conEliminati: boolean) =>
      c.elenco(conEliminati).map((v) => ({
        rec: v.rec,
        codice: v.testata.codice,
        descrizione: v.testata.attr.descrizione.v,
        versione: v.versione,
        eliminato: v.eliminato,
        conflitti: v.conflitti,
        codiceDoppio: v.codiceDoppio,
      }));
    for (const conEliminati of [false, true]) {
      expect(riassunto(c, conEliminati)).toEqual(riassunto(fresca, conEliminati));
    }
  });

  it("answers a repeated reading from the kept list, each caller with an array of its own", async () => {
    const { c } = await nuovo();
    await c.salva(null, login("Posta", "1").testata, login("Posta", "1").corpo);
    const prima = c.elenco();
    prima.pop();
    const poi = c.elenco();
    expect(poi).toHaveLength(1);
    expect(poi[0]).toBe(c.elenco()[0]);
  });

  it("is dropped when the Bunch locks", async () => {
    const { c } = await nuovo();
    await c.salva(null, login("Posta", "1").testata, login("Posta", "1").corpo);
    c.elenco(true);
    c.chiudi();
    expect(c.cacheElenco.size).toBe(0);
    expect(() => c.elenco(true)).toThrow("Il Bunch è chiuso.");
  });
});

describe("what an opening reads while the key is derived", () => {
  async function conPosta() {
    const { c, luogo } = await nuovo();
    await c.salva(null, login("Posta", "1").testata, login("Posta", "1").corpo);
    return { c, luogo };
  }

  it("gives the Bunch the same segments, discards and deposit keys", async () => {
    const { c, luogo } = await conPosta();
    const hlc = formattaHlc(Date.now(), 0, "dispcccc");
    const buono = cifra(
      c.chiave,
      codificaUtf8('{"v":1,"dispositivo":"dispcccc","ops":[]}'),
      datiAssociati.segmento(c.id, hlc),
    );
    // Bytes under another segment's digest, and a name that is no segment's.
    luogo.file.set("seg/" + nomeSegmento(hlc, "0".repeat(32)), buono);
    luogo.file.set("seg/non-un-segmento", buono);
    const pubblica = c.coppie[0]!.pubblica;
    c.chiudi();

    const aperta = await Cassaforte.apri(luogo, password, "dispbbbb");
    expect(aperta.elenco().map((v) => v.testata.attr.descrizione.v)).toEqual(["Posta"]);
    expect([...aperta.scartati.values()].sort()).toEqual([
      "file incompleto o alterato (impronta diversa)",
      "nome non riconosciuto",
    ]);
    // The key file read early is the one taken: no second one is written.
    expect(aperta.coppie.map((k) => k.pubblica)).toEqual([pubblica]);
    expect(await luogo.elenca("dep")).toHaveLength(1);
  });

  it.each([
    ["the right password", password, "lettura interrotta"],
    ["a wrong password", password + "!", "Password sbagliata."],
  ])("reports a failing list of segments only after judging %s", async (_c, provata, atteso) => {
    const { c, luogo } = await conPosta();
    c.chiudi();
    const elenca = luogo.elenca.bind(luogo);
    luogo.elenca = async (sotto: string) => {
      if (sotto === "seg") throw new ErroreCassaforte("lettura interrotta");
      return elenca(sotto);
    };
    await expect(Cassaforte.apri(luogo, provata, "dispbbbb")).rejects.toThrow(atteso);
  });

  it("reads the segments written after the early reading listed the place", async () => {
    const { c, luogo } = await conPosta();
    // Another device saves while this one derives: the early reading has
    // listed the place already, the reading after the key has not.
    const altrove = await Cassaforte.apri(luogo, password, "dispcccc");
    c.chiudi();
    const elenca = luogo.elenca.bind(luogo);
    let prima = true;
    luogo.elenca = async (sotto: string) => {
      const nomi = await elenca(sotto);
      if (sotto === "seg" && prima) {
        prima = false;
        await altrove.salva(null, login("Banca", "2").testata, login("Banca", "2").corpo);
        altrove.chiudi();
      }
      return nomi;
    };
    const aperta = await Cassaforte.apri(luogo, password, "dispbbbb");
    expect(aperta.elenco().map((v) => v.testata.attr.descrizione.v)).toEqual(["Banca", "Posta"]);
  });
});
