import { beforeAll, describe, expect, it } from "vitest";
import { ErroreAltriAccessi, ErroreCassaforte, ErroreFondatoreDaConfermare } from "../base";
import {
  aBase64url,
  byteCasuali,
  creaBloccoRecupero,
  daBase64url,
  identitaDa,
  nuovoCodiceRecupero,
  sodioPronto,
} from "../cripto";
import { corpoVuoto, nuovoElemento, testataVuota } from "../formato";
import { LuogoMemoria } from "../luoghi";
import {
  creaBloccoAccesso,
  creaRichiesta,
  firmaRichiesta,
  identitaDaPassword,
  idUtenteDa,
} from "../utenti";
import { Cassaforte } from "./cassaforte";
import { scriviDeposito } from "./depositi";

beforeAll(async () => {
  await sodioPronto();
});

// The lowest Argon2id parameters keep every derivation fast.
const kdf = { ops: 1, mem: 8192 };
const pwFondatore = "Cavallo-Batteria-Graffetta-42";
const pwAnna = "Anna-ha-una-password-sua-77";
const nessuno = { invita: false, amministra: false };

function login(descrizione: string, codice: string) {
  const testata = testataVuota();
  testata.codice = codice;
  testata.attr.descrizione.v = descrizione;
  const corpo = corpoVuoto();
  corpo.elementi.push(nuovoElemento("password", "segreta"));
  return { testata, corpo };
}

/** A second replica: a copy of every file of the first. */
function copia(luogo: LuogoMemoria): LuogoMemoria {
  const altro = new LuogoMemoria();
  for (const [n, d] of luogo.file) altro.file.set(n, d.slice());
  return altro;
}

async function bunchConAnna(permessi = { invita: false, amministra: false }) {
  const luogo = new LuogoMemoria();
  const f = await Cassaforte.crea(luogo, {
    etichetta: "Casa",
    password: pwFondatore,
    dispositivo: "dispaaaa",
    kdf,
  });
  const { rec } = await f.salva(
    null,
    login("Posta", "posta").testata,
    login("Posta", "posta").corpo,
  );
  const attivazione = await f.attivaUtenti("Marco");
  const richiesta = await creaRichiesta("Anna", pwAnna, kdf);
  const scritti = await f.approva(richiesta.codice, { impronta: richiesta.impronta, permessi });
  return { luogo, f, rec, attivazione, richiesta, scritti };
}

describe("a founder invites Anna", () => {
  it("writes the founder entry once, then the map segment before the block", async () => {
    const { f, attivazione, scritti } = await bunchConAnna();
    expect(attivazione?.nome).toMatch(/^seg\//);
    expect(await f.attivaUtenti("Marco")).toBeUndefined();
    expect(scritti.map((s) => s.nome.slice(0, 4))).toEqual(["seg/", "acc/"]);
    expect(f.multiutente()).toBe(true);
    expect(f.utenti().map((u) => u.nome)).toEqual(["Marco", "Anna"]);
    expect(f.amministratori()).toEqual([f.radiceFiducia]);
    expect(f.utenteDaChiave(f.radiceFiducia!)?.nome).toBe("Marco");
  });

  it("lets Anna open another replica with her password and read, but not change, the shared login", async () => {
    const { luogo, f, rec } = await bunchConAnna();
    const impronte: string[] = [];
    const anna = await Cassaforte.apri(copia(luogo), pwAnna, "dispbbbb", {
      confermaFondatore: (i) => {
        impronte.push(i);
        return true;
      },
    });
    expect(impronte).toEqual([f.improntaFondatore]);
    expect(anna.io.nome).toBe("Anna");
    expect(anna.elenco().map((v) => v.testata.attr.descrizione.v)).toEqual(["Posta"]);
    expect(anna.corpo(rec)?.elementi[0]?.valore).toBe("segreta");
    await expect(anna.salva(rec, anna.testataLogin(rec)!, anna.corpo(rec)!)).rejects.toThrow(
      "«Posta»: puoi solo leggerlo (chiedi il permesso di modifica a chi l'ha creato).",
    );
    anna.chiudi();
  });

  it("asks for the founder's fingerprint, and refuses when it is not confirmed", async () => {
    const { luogo } = await bunchConAnna();
    await expect(
      Cassaforte.apri(luogo, pwAnna, "dispbbbb", { pretendiRadice: true }),
    ).rejects.toBeInstanceOf(ErroreFondatoreDaConfermare);
    await expect(
      Cassaforte.apri(luogo, pwAnna, "dispbbbb", { confermaFondatore: () => false }),
    ).rejects.toThrow("Impronta del fondatore non confermata");
    await expect(Cassaforte.apri(luogo, "Non-e-la-sua-password-1", "dispbbbb")).rejects.toThrow(
      "Password sbagliata.",
    );
  });

  it("an administrator Anna may change the shared login, and the founder reads her change", async () => {
    const { luogo, f, rec } = await bunchConAnna({ invita: true, amministra: true });
    const anna = await Cassaforte.apri(luogo, pwAnna, "dispbbbb", { confermaFondatore: true });
    const testata = anna.testataLogin(rec)!;
    testata.attr.descrizione.v = "Posta di casa";
    await anna.salva(rec, testata, anna.corpo(rec)!);
    await f.ricarica();
    expect(f.testataLogin(rec)?.attr.descrizione.v).toBe("Posta di casa");
  });

  it.each([
    ["another fingerprint", { impronta: "AAAA-AAAA-AAAA-AAAA" }, "L'impronta non corrisponde"],
    ["twice", {}, "«Anna» è già nel Bunch."],
  ])("refuses an approval with %s", async (_n, cambio, testo) => {
    const { f, richiesta } = await bunchConAnna();
    await expect(
      f.approva(richiesta.codice, {
        impronta: richiesta.impronta,
        permessi: { invita: false, amministra: false },
        ...cambio,
      }),
    ).rejects.toThrow(testo);
  });

  /** A request of a throw-away identity, signed without a derivation. */
  const richiestaDi = (parametri: { ops: number; mem: number }) =>
    firmaRichiesta("Bruno", new Uint8Array(16), parametri, identitaDa(byteCasuali(32)));

  it.each([
    {
      caso: "a text that is no request code",
      scelta: () => ({ codice: "non è un codice", impronta: "" }),
      testo: "Non è un codice di richiesta di morvel.",
    },
    {
      caso: "a fingerprint read wrong",
      scelta: () => ({ ...richiestaDi(kdf), impronta: "AAAA-AAAA-AAAA-AAAA" }),
      testo: "L'impronta non corrisponde",
    },
    {
      caso: "seven passes",
      scelta: () => richiestaDi({ ops: 7, mem: 8192 }),
      testo: "troppo pesante",
    },
    {
      caso: "one byte over 256 MiB",
      scelta: () => richiestaDi({ ops: 1, mem: 268435457 }),
      testo: "troppo pesante",
    },
  ])("a single-owner Bunch refusing $caso writes nothing and keeps users off", async (x) => {
    const luogo = new LuogoMemoria();
    const f = await Cassaforte.crea(luogo, {
      etichetta: "Solo",
      password: pwFondatore,
      dispositivo: "dispaaaa",
      kdf,
    });
    const prima = [...luogo.file.keys()].sort();
    const { codice, impronta } = x.scelta();
    await expect(f.approva(codice, { impronta, permessi: nessuno })).rejects.toThrow(x.testo);
    expect([...luogo.file.keys()].sort()).toEqual(prima);
    expect(f.utentiAttivi()).toBe(false);
  });

  it("refuses a request asking for a heavier derivation than an opening makes", async () => {
    const { f } = await bunchConAnna();
    const pesante = await creaRichiesta("Bruno", "Bruno-password-lunga-9", { ops: 7, mem: 8192 });
    await expect(
      f.approva(pesante.codice, {
        impronta: pesante.impronta,
        permessi: { invita: false, amministra: false },
      }),
    ).rejects.toThrow(ErroreCassaforte);
  });
});

async function invita(
  f: Cassaforte,
  nome: string,
  pw: string,
  permessi: { invita: boolean; amministra: boolean },
) {
  const r = await creaRichiesta(nome, pw, kdf);
  await f.approva(r.codice, { impronta: r.impronta, permessi });
  return r;
}

describe("refusals of access blocks, epochs and revocation", () => {
  /**
   * Someone who knows the Bunch id and can write to its place makes herself
   * a founder, approves Anna's own request under her root and writes the
   * segments and the block that would let Anna in.
   */
  async function fondatoreFalso(luogo: LuogoMemoria, codice: string, impronta: string) {
    const testata = (await Cassaforte.leggiTestata(luogo))!;
    const falso = new Cassaforte(testata, luogo, byteCasuali(32), "dispffff");
    falso.identita = identitaDa(byteCasuali(32));
    falso.radice = aBase64url(falso.identita.firma.pubblica);
    await falso.approva(codice, { impronta, permessi: nessuno });
    falso.chiudi();
  }

  const apriAnna = (luogo: LuogoMemoria, opzioni = {}) =>
    Cassaforte.apri(luogo, pwAnna, "dispbbbb", { confermaFondatore: true, ...opzioni });

  it.each([
    {
      caso: "Anna's device remembers another founder",
      atteso:
        "Il fondatore di questo Bunch non è quello che questo dispositivo conosce: qualcuno potrebbe aver sostituito il tuo blocco d'accesso. Non apro; chiedi a chi ti ha invitato di controllare.",
      prova: async () => {
        const { luogo } = await bunchConAnna();
        const altra = aBase64url(identitaDa(byteCasuali(32)).firma.pubblica);
        return apriAnna(luogo, { radiceAttesa: altra });
      },
    },
    {
      caso: "her access block is here, the entry that admits her is not",
      atteso:
        "In questa replica non trovo il tuo ingresso firmato da chi ti ha invitato (non è ancora arrivato, o il blocco d'accesso che la tua password apre è falso). Sincronizza e riprova; se continua, chiedi a chi ti ha invitato di controllare.",
      prova: async () => {
        const { luogo, scritti } = await bunchConAnna();
        const senza = copia(luogo);
        for (const s of scritti) if (s.nome.startsWith("seg/")) senza.file.delete(s.nome);
        return apriAnna(senza);
      },
    },
    {
      caso: "a forged founder admits her under another root",
      atteso:
        "Nel file ci sono blocchi d'accesso contraddittori per te (forse uno falso): chiedi a chi ti ha invitato di controllare.",
      prova: async () => {
        const { luogo, richiesta } = await bunchConAnna();
        await fondatoreFalso(luogo, richiesta.codice, richiesta.impronta);
        return apriAnna(luogo);
      },
    },
    {
      caso: "an administrator revokes herself",
      atteso: "Per lasciare il Bunch usa «Esci dal Bunch».",
      prova: async () => {
        const { luogo } = await bunchConAnna({ invita: true, amministra: true });
        const anna = await apriAnna(luogo);
        return anna.revoca(anna.io.id);
      },
    },
  ])("$caso", async ({ prova, atteso }) => {
    await expect(prova()).rejects.toThrow(atteso);
  });

  it("with the true founder remembered, the forged one's block is dropped and Anna opens", async () => {
    const { luogo, f, richiesta } = await bunchConAnna();
    await fondatoreFalso(luogo, richiesta.codice, richiesta.impronta);
    const anna = await apriAnna(luogo, { radiceAttesa: f.radiceFiducia });
    expect([anna.io.nome, anna.radiceFiducia]).toEqual(["Anna", f.radiceFiducia]);
  });
});

describe("revoking and changing permissions", () => {
  it("cuts the revoked user off: her save fails and the founder's next login is not hers to read", async () => {
    const { luogo, f, rec } = await bunchConAnna({ invita: true, amministra: true });
    const anna = await Cassaforte.apri(luogo, pwAnna, "dispbbbb", { confermaFondatore: true });
    const annaId = anna.io.id;
    const scritti = await f.revoca(annaId);
    // The revocation alone, then "Posta" under a new key, then the block of the one who stays.
    expect(scritti.map((s) => s.nome.slice(0, 4))).toEqual(["seg/", "seg/", "acc/"]);
    expect(f.epoca).toBe(1);
    expect(f.utenti().find((u) => u.id === annaId)?.revocato).toBe(true);
    const nuovo = login("Banca", "banca");
    await f.salva(null, nuovo.testata, nuovo.corpo);

    await anna.ricarica();
    expect(anna.elenco().map((v) => v.testata.attr.descrizione.v)).not.toContain("Banca");
    await expect(anna.salva(rec, anna.testataLogin(rec)!, anna.corpo(rec)!)).rejects.toThrow(
      "Non hai la chiave attuale del Bunch: ",
    );
    // The founder, reopening, still reads everything and writes with the new key.
    const di_nuovo = await Cassaforte.apri(luogo, pwFondatore, "dispcccc");
    expect(di_nuovo.epoca).toBe(1);
    expect(
      di_nuovo
        .elenco()
        .map((v) => v.testata.attr.descrizione.v)
        .sort(),
    ).toEqual(["Banca", "Posta"]);
    const altro = login("Luce", "luce");
    await di_nuovo.salva(null, altro.testata, altro.corpo);
    await expect(f.revoca(annaId)).rejects.toThrow("è già stato tolto.");
  });

  it("a remaining user receives the new epoch and keeps reading", async () => {
    const { luogo, f } = await bunchConAnna();
    const bruno = await invita(f, "Bruno", "Bruno-password-lunga-9", {
      invita: false,
      amministra: false,
    });
    const annaId = f.utenti().find((u) => u.nome === "Anna")!.id;
    await f.revoca(annaId);
    const nuovo = login("Banca", "banca");
    await f.salva(null, nuovo.testata, nuovo.corpo);
    const b = await Cassaforte.apri(luogo, "Bruno-password-lunga-9", "dispdddd", {
      confermaFondatore: true,
    });
    expect(b.io.impronta).toBe(bruno.impronta);
    expect(b.epoca).toBe(1);
    expect(
      b
        .elenco()
        .map((v) => v.testata.attr.descrizione.v)
        .sort(),
    ).toEqual(["Posta"]);
    // the founder's new login is hers alone
    expect(b.loginNascosti).toBe(1);
    expect(b.utenti().find((u) => u.id === annaId)?.revocato).toBe(true);
  });

  it("refuses to demote an administrator who revoked someone, but demotes one who never acted", async () => {
    const { luogo, f } = await bunchConAnna({ invita: true, amministra: true });
    const bruno = await invita(f, "Bruno", "Bruno-password-lunga-9", {
      invita: false,
      amministra: false,
    });
    await invita(f, "Carla", "Carla-password-lunga-8", { invita: true, amministra: true });
    const anna = await Cassaforte.apri(luogo, pwAnna, "dispbbbb", { confermaFondatore: true });
    await anna.revoca(anna.utenti().find((u) => u.nome === "Bruno")!.id);
    await f.ricarica();
    expect(f.utenti().find((u) => u.nome === "Bruno")?.revocato).toBe(true);
    expect(bruno.impronta).not.toBe("");
    const annaId = anna.io.id;
    const carlaId = f.utenti().find((u) => u.nome === "Carla")!.id;
    await expect(f.cambiaPermessi(annaId, { invita: true, amministra: false })).rejects.toThrow(
      "«Anna» ha già agito da amministratore",
    );
    await f.cambiaPermessi(carlaId, { invita: true, amministra: false });
    expect(f.utenti().find((u) => u.id === carlaId)?.permessi).toEqual({
      invita: true,
      amministra: false,
    });
    await expect(anna.cambiaPermessi(annaId, { invita: false, amministra: false })).rejects.toThrow(
      "Non puoi cambiare i tuoi permessi.",
    );
  });

  it.each([
    ["the founder", "fondatore", "Il fondatore non si può togliere."],
    ["nobody", "u00000000000000000000", "Utente non trovato."],
  ])("refuses to revoke %s", async (_n, id, testo) => {
    const { f } = await bunchConAnna();
    await expect(f.revoca(id)).rejects.toThrow(testo);
  });

  it("merges an epoch nobody forked into nothing, and completes no blocks when all are there", async () => {
    const { f } = await bunchConAnna();
    expect(await f.fondiEpoche()).toBeUndefined();
    expect(await f.completaAccessi()).toEqual([]);
  });
});

describe("a place crowded with planted access blocks", () => {
  /** A block for someone else under a salt of its own, claiming a later epoch so it is tried first. */
  function esca(idBunch: string): { nome: string; dati: Uint8Array } {
    const altro = identitaDa(byteCasuali(32));
    const pubFirma = aBase64url(altro.firma.pubblica);
    const destinatario = {
      id: idUtenteDa(pubFirma),
      pubBox: aBase64url(altro.box.pubblica),
      pubFirma,
      sale: aBase64url(byteCasuali(16)),
      ...kdf,
    };
    const chiavi = new Map([[1, byteCasuali(32)]]);
    return creaBloccoAccesso(idBunch, destinatario, chiavi, pubFirma, {
      id: destinatario.id,
      firma: altro.firma,
    });
  }

  it("asks before trying past sixteen salt groups, then opens when asked to try them all", async () => {
    const { luogo, f } = await bunchConAnna();
    for (let i = 0; i < 16; i++) {
      const b = esca(f.id);
      luogo.file.set(b.nome, b.dati);
    }
    const errore = await Cassaforte.apri(luogo, pwAnna, "dispbbbb", {
      confermaFondatore: true,
    }).catch((e: unknown) => e);
    expect(errore).toBeInstanceOf(ErroreAltriAccessi);
    expect((errore as ErroreAltriAccessi).restanti).toBe(1);
    expect((errore as Error).message).toBe(
      "Password sbagliata, oppure il tuo accesso è fra altri 1 gruppi (qualche secondo ciascuno).",
    );
    const avanzamento: number[] = [];
    const anna = await Cassaforte.apri(luogo, pwAnna, "dispbbbb", {
      confermaFondatore: true,
      tuttiGliAccessi: true,
      avanzamento: (fatti) => avanzamento.push(fatti),
    });
    expect(anna.io.nome).toBe("Anna");
    expect(avanzamento.at(-1)).toBe(16);
  });
});

describe("blocks and epochs from several hands", () => {
  it("a planted block for Anna with a wrong epoch-0 key changes nothing", async () => {
    const { luogo, f, richiesta } = await bunchConAnna();
    const falsario = identitaDa(byteCasuali(32));
    const r = richiesta.richiesta;
    const b = creaBloccoAccesso(
      f.id,
      { id: idUtenteDa(r.pubFirma), pubBox: r.pubBox, pubFirma: r.pubFirma, sale: r.sale, ...kdf },
      new Map([[0, byteCasuali(32)]]),
      f.radiceFiducia!,
      { id: "fondatore", firma: falsario.firma },
    );
    luogo.file.set(b.nome, b.dati);
    const anna = await Cassaforte.apri(luogo, pwAnna, "dispbbbb", { confermaFondatore: true });
    expect(anna.elenco().map((v) => v.testata.attr.descrizione.v)).toEqual(["Posta"]);
  });

  it("two administrators revoking offline leave one write key after a merge, held by neither revoked user", async () => {
    const { luogo, f } = await bunchConAnna({ invita: true, amministra: true });
    await invita(f, "Carla", "Carla-password-lunga-8", { invita: true, amministra: true });
    await invita(f, "Bruno", "Bruno-password-lunga-9", { invita: false, amministra: false });
    await invita(f, "Dario", "Dario-password-lunga-7", { invita: false, amministra: false });
    const qui = copia(luogo);
    const la = copia(luogo);
    const anna = await Cassaforte.apri(qui, pwAnna, "dispbbbb", { confermaFondatore: true });
    const carla = await Cassaforte.apri(la, "Carla-password-lunga-8", "dispcccc", {
      confermaFondatore: true,
    });
    const id = (nome: string) => f.utenti().find((u) => u.nome === nome)!.id;
    await anna.revoca(id("Bruno"));
    await carla.revoca(id("Dario"));
    // Synchronised: each replica holds both.
    for (const [n, d] of qui.file) if (!la.file.has(n)) la.file.set(n, d);
    for (const [n, d] of la.file) if (!qui.file.has(n)) qui.file.set(n, d);
    await anna.ricarica();
    await carla.ricarica();
    // Each revoked user was handed the other's key of epoch 1: nobody writes
    // with either until an administrator's merge.
    for (const c of [anna, carla]) {
      expect(() => c.chiaveScrittura()).toThrow("Non hai la chiave attuale del Bunch: ");
    }
    const fondatore = await Cassaforte.apri(qui, pwFondatore, "dispaaaa");
    expect(
      fondatore
        .utenti()
        .filter((u) => u.revocato)
        .map((u) => u.nome)
        .sort(),
    ).toEqual(["Bruno", "Dario"]);
    const scritti = await fondatore.fondiEpoche();
    expect(scritti?.length).toBeGreaterThan(0);
    expect(fondatore.epoca).toBe(2);
    expect(await fondatore.fondiEpoche()).toBeUndefined();
    for (const [pw, nome] of [
      ["Bruno-password-lunga-9", "Bruno"],
      ["Dario-password-lunga-7", "Dario"],
    ] as const) {
      const fuori = await Cassaforte.apri(qui, pw, "dispeeee", { confermaFondatore: true });
      expect(fuori.io.nome).toBe(nome);
      expect(() => fuori.chiaveScrittura()).toThrow(ErroreCassaforte);
      fuori.chiudi();
    }
    await anna.ricarica();
    expect(anna.epoca).toBe(2);
    expect(aBase64url(anna.chiaveScrittura())).toBe(aBase64url(fondatore.chiaveScrittura()));
  });
});

it("a founder whose header asks for more passes than a request may keeps every epoch after a revocation", async () => {
  const luogo = new LuogoMemoria();
  const f = await Cassaforte.crea(luogo, {
    etichetta: "Forte",
    password: pwFondatore,
    dispositivo: "dispaaaa",
    kdf: { ops: 16, mem: 8192 },
  });
  const anna = await invita(f, "Anna", pwAnna, { invita: false, amministra: false });
  await f.revoca(idUtenteDa(anna.richiesta.pubFirma));
  f.chiudi();
  const di_nuovo = await Cassaforte.apri(luogo, pwFondatore, "dispaaaa");
  expect(di_nuovo.epoca).toBe(1);
  const { testata, corpo } = login("Banca", "banca");
  await di_nuovo.salva(null, testata, corpo);
});

describe("the Bunch's own records after an administrator is gone", () => {
  it.each([
    { caso: "revoked", via: (f: Cassaforte, anna: Cassaforte) => f.revoca(anna.io.id) },
    { caso: "left", via: (_f: Cassaforte, anna: Cassaforte) => anna.esci() },
  ])("a deposit she applied waits again for the founder once she has $caso", async ({ via }) => {
    const { luogo, f } = await bunchConAnna({ invita: true, amministra: true });
    const anna = await Cassaforte.apri(luogo, pwAnna, "dispbbbb", { confermaFondatore: true });
    const nome = await scriviDeposito(
      luogo,
      [{ codice: "dep", elementi: [{ etichetta: "password", valore: "x" }] }],
      "io",
    );
    expect((await anna.applicaDepositi())?.esiti.map((e) => e.nome)).toEqual([nome]);
    await f.ricarica();
    expect(await f.depositiInAttesa()).toEqual([]);
    await via(f, anna);
    await f.ricarica();
    expect(await f.depositiInAttesa()).toEqual([nome]);
  });
});

describe("an invited user's recovery code", () => {
  const giusta =
    "La chiave di recupero è giusta, ma in questa replica non c'è il tuo blocco d'accesso (non è ancora arrivato, o chi amministra ti ha tolto). Sincronizza e riprova.";
  const nonApre = "Questa chiave di recupero non apre questo Bunch";

  async function codiceDiAnna() {
    const { luogo } = await bunchConAnna();
    const anna = await Cassaforte.apri(luogo, pwAnna, "dispbbbb", { confermaFondatore: true });
    const { codice } = await anna.creaRecupero(pwAnna, kdf);
    const id = anna.io.id;
    anna.chiudi();
    return { luogo, codice, id };
  }

  it("opens the Bunch as her, through her access block", async () => {
    const { luogo, codice, id } = await codiceDiAnna();
    const riaperta = await Cassaforte.apriConRecupero(luogo, codice, "dispbbbb", {
      confermaFondatore: true,
    });
    expect(riaperta.io.id).toBe(id);
    expect(riaperta.apertaConRecupero).toBe(true);
    expect(riaperta.elenco().map((v) => v.testata.attr.descrizione.v)).toEqual(["Posta"]);
  });

  it.each([
    {
      caso: "her code in a replica her access block has not reached",
      atteso: giusta,
      prepara: async () => {
        const { luogo, codice } = await codiceDiAnna();
        const senza = copia(luogo);
        for (const n of [...senza.file.keys()]) if (n.startsWith("acc/")) senza.file.delete(n);
        return { luogo: senza, codice };
      },
    },
    {
      caso: "a planted block that names her, opened by the planter's code",
      atteso: nonApre,
      prepara: async () => {
        const { luogo, id } = await codiceDiAnna();
        const f = (await Cassaforte.leggiTestata(luogo))!;
        const codice = nuovoCodiceRecupero();
        const piantato = creaBloccoRecupero(f.id, byteCasuali(32), codice, kdf, id);
        luogo.file.set(piantato.nome, piantato.dati);
        return { luogo, codice };
      },
    },
    {
      caso: "her code in another Bunch",
      atteso: nonApre,
      prepara: async () => {
        const { codice } = await codiceDiAnna();
        const { luogo } = await bunchConAnna();
        return { luogo, codice };
      },
    },
  ])("$caso", async ({ prepara, atteso }) => {
    const { luogo, codice } = await prepara();
    await expect(
      Cassaforte.apriConRecupero(luogo, codice, "dispbbbb", { confermaFondatore: true }),
    ).rejects.toThrow(atteso);
  });
});

it("an approval whose block write failed, approved again, writes the block alone", async () => {
  const luogo = new LuogoMemoria();
  const f = await Cassaforte.crea(luogo, {
    etichetta: "Casa",
    password: pwFondatore,
    dispositivo: "dispaaaa",
    kdf,
  });
  const r = await creaRichiesta("Anna", pwAnna, kdf);
  const scrivi = luogo.scriviSeNonEsiste.bind(luogo);
  luogo.scriviSeNonEsiste = async (nome, dati) => {
    if (nome.startsWith("acc/")) throw new Error("disco pieno");
    return scrivi(nome, dati);
  };
  const permessi = { invita: false, amministra: false };
  await expect(f.approva(r.codice, { impronta: r.impronta, permessi })).rejects.toThrow(
    "disco pieno",
  );
  luogo.scriviSeNonEsiste = scrivi;
  const scritti = await f.approva(r.codice, { impronta: r.impronta, permessi });
  expect(scritti.map((s) => s.nome.slice(0, 4))).toEqual(["acc/"]);
  const anna = await Cassaforte.apri(luogo, pwAnna, "dispbbbb", { confermaFondatore: true });
  expect(anna.io.nome).toBe("Anna");
  await expect(f.approva(r.codice, { impronta: r.impronta, permessi })).rejects.toThrow(
    "«Anna» è già nel Bunch.",
  );
});

describe("a reload that changes what trust rests on starts over", () => {
  const impronte = (c: Cassaforte) => c.chiaviFidate().map(aBase64url).sort();
  const scrittura = (c: Cassaforte) => {
    try {
      return aBase64url(c.chiaveScrittura());
    } catch (e) {
      return (e as Error).message;
    }
  };

  it("Anna revokes Carla while, elsewhere, the founder revokes Anna: Bruno's open session drops Anna's key", async () => {
    const { luogo, f } = await bunchConAnna({ invita: true, amministra: true });
    await invita(f, "Bruno", "Bruno-password-lunga-9", { invita: false, amministra: false });
    await invita(f, "Carla", "Carla-password-lunga-8", { invita: false, amministra: false });
    const qui = copia(luogo);
    const la = copia(luogo);
    const id = (nome: string) => f.utenti().find((u) => u.nome === nome)!.id;
    const anna = await Cassaforte.apri(qui, pwAnna, "dispbbbb", { confermaFondatore: true });
    const bruno = await Cassaforte.apri(qui, "Bruno-password-lunga-9", "dispcccc", {
      confermaFondatore: true,
    });
    await anna.revoca(id("Carla"));
    await bruno.ricarica();
    const fondatore = await Cassaforte.apri(la, pwFondatore, "dispffff");
    await fondatore.revoca(id("Anna"));
    for (const [n, d] of la.file) if (!qui.file.has(n)) qui.file.set(n, d);
    await bruno.ricarica();
    const nuova = await Cassaforte.apri(qui, "Bruno-password-lunga-9", "dispgggg", {
      confermaFondatore: true,
    });
    expect(nuova.utenti().find((u) => u.nome === "Anna")?.revocato).toBe(true);
    expect(impronte(bruno)).toEqual(impronte(nuova));
    expect(bruno.epoca).toBe(nuova.epoca);
    expect(scrittura(bruno)).toBe(scrittura(nuova));
    expect(bruno.utenti().map((u) => [u.nome, u.revocato])).toEqual(
      nuova.utenti().map((u) => [u.nome, u.revocato]),
    );
  });

  it("a key handed out by an administrator who is then demoted stops counting in an open session too", async () => {
    const { luogo, f, richiesta } = await bunchConAnna({ invita: true, amministra: true });
    const rb = (await invita(f, "Bruno", "Bruno-password-lunga-9", nessuno)).richiesta;
    const bruno = await Cassaforte.apri(luogo, "Bruno-password-lunga-9", "dispcccc", {
      confermaFondatore: true,
    });
    const ra = richiesta.richiesta;
    const suaIdentita = await identitaDaPassword(pwAnna, daBase64url(ra.sale), kdf.ops, kdf.mem);
    const annaId = idUtenteDa(ra.pubFirma);
    const b = creaBloccoAccesso(
      f.id,
      {
        id: idUtenteDa(rb.pubFirma),
        pubBox: rb.pubBox,
        pubFirma: rb.pubFirma,
        sale: rb.sale,
        ...kdf,
      },
      new Map([
        [0, f.chiaviFidate()[0]!],
        [1, byteCasuali(32)],
      ]),
      f.radiceFiducia!,
      { id: annaId, firma: suaIdentita.firma },
    );
    luogo.file.set(b.nome, b.dati);
    await bruno.ricarica();
    expect(bruno.chiaviFidate()).toHaveLength(2);
    await f.cambiaPermessi(annaId, nessuno);
    await bruno.ricarica();
    const nuova = await Cassaforte.apri(luogo, "Bruno-password-lunga-9", "dispgggg", {
      confermaFondatore: true,
    });
    expect(nuova.chiaviFidate()).toHaveLength(1);
    expect(impronte(bruno)).toEqual(impronte(nuova));
    expect(bruno.epoca).toBe(nuova.epoca);
  });
});
