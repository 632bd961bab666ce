import { beforeAll, describe, expect, it } from "vitest";
import { byteCasuali, sodioPronto } from "../cripto";
import { corpoVuoto, nuovoElemento, testataVuota } from "../formato";
import { LuogoMemoria } from "../luoghi";
import { creaRichiesta, sigillaChiaveLogin } from "../utenti";
import { Cassaforte } from "./cassaforte";
import type { OpSegmento } from "./stato-cassaforte";

beforeAll(async () => {
  await sodioPronto();
});

const kdf = { ops: 1, mem: 8192 };
const pwFondatore = "Cavallo-Batteria-Graffetta-42";
const pwAnna = "Anna-ha-una-password-sua-77";
const pwBruno = "Bruno-ha-una-password-sua-88";
const nessuno = { invita: false, amministra: false };

function login(descrizione: string, codice: string, valore = "segreta") {
  const testata = testataVuota();
  testata.codice = codice;
  testata.attr.descrizione.v = descrizione;
  const corpo = corpoVuoto();
  corpo.elementi.push(nuovoElemento("password", valore));
  return { testata, corpo };
}

async function salvaNuovo(c: Cassaforte, descrizione: string, codice: string): Promise<string> {
  const l = login(descrizione, codice);
  return (await c.salva(null, l.testata, l.corpo)).rec;
}

/** Saves the record again with its contents unchanged. */
async function risalva(c: Cassaforte, rec: string): Promise<void> {
  await c.salva(rec, c.testataLogin(rec)!, c.corpo(rec)!);
}

/**
 * The founder Marco with shared logins made before users, and two users
 * without permissions, Anna and Bruno, each with a device on the same place.
 */
async function scena(condivisi: string[] = ["Posta"], annaAmministra = false) {
  const luogo = new LuogoMemoria();
  const f = await Cassaforte.crea(luogo, {
    etichetta: "Casa",
    password: pwFondatore,
    dispositivo: "dispaaaa",
    kdf,
  });
  for (const d of condivisi) await salvaNuovo(f, d, d.toLowerCase());
  await f.attivaUtenti("Marco");
  for (const [nome, pw, permessi] of [
    ["Anna", pwAnna, { invita: annaAmministra, amministra: annaAmministra }],
    ["Bruno", pwBruno, nessuno],
  ] as const) {
    const r = await creaRichiesta(nome, pw, kdf);
    await f.approva(r.codice, { impronta: r.impronta, permessi });
  }
  const anna = await Cassaforte.apri(luogo, pwAnna, "dispbbbb", { confermaFondatore: true });
  const bruno = await Cassaforte.apri(luogo, pwBruno, "dispcccc", { confermaFondatore: true });
  const ricarica = async () => {
    for (const c of [f, anna, bruno]) await c.ricarica();
  };
  return { luogo, f, anna, bruno, ricarica };
}

/** Writes a version of Anna's making, changed by hand before it is written. */
async function scriviAMano(
  c: Cassaforte,
  rec: string,
  cambia: (op: OpSegmento) => void,
  acl?: unknown,
) {
  const op = c.preparaOp(rec, c.testataLogin(rec), c.corpo(rec), undefined, acl ? { acl } : {});
  cambia(op);
  await c.scriviOperazioni([op]);
  return op;
}

describe("sharing a private login", () => {
  it("Anna shares P for reading, then for editing with the same key, then takes Bruno off with a new one", async () => {
    const { anna, bruno, ricarica } = await scena();
    const p = await salvaNuovo(anna, "Palestra", "palestra");
    expect(p.startsWith("~p." + anna.io.id + ".")).toBe(true);
    await ricarica();
    expect(bruno.loginNascosti).toBe(1);

    await anna.condividi(p, { [bruno.io.id]: "lettura" });
    await ricarica();
    expect(bruno.loginNascosti).toBe(0);
    expect(bruno.corpo(p)?.elementi[0]?.valore).toBe("segreta");
    expect(bruno.chiLoVede(p)).toMatchObject({
      privato: true,
      mio: false,
      posso: "lettura",
      proprietario: { id: anna.io.id, nome: "Anna" },
      accesso: [{ id: bruno.io.id, nome: "Bruno", accesso: "lettura", tolto: false }],
    });
    await expect(risalva(bruno, p)).rejects.toThrow("puoi solo leggerlo");
    await expect(bruno.elimina(p)).rejects.toThrow("Puoi solo leggere questo login");

    const impronta = anna.improntaChiaveLogin(p);
    expect(impronta).toMatch(/^[0-9a-f]{12}$/);
    await anna.condividi(p, { [bruno.io.id]: "modifica" });
    await ricarica();
    expect(anna.improntaChiaveLogin(p)).toBe(impronta);
    expect(bruno.improntaChiaveLogin(p)).toBe(impronta);
    expect(bruno.chiLoVede(p).posso).toBe("modifica");
    const t = bruno.testataLogin(p)!;
    t.attr.descrizione.v = "Palestra di Bruno";
    await bruno.salva(p, t, bruno.corpo(p)!);
    await ricarica();
    expect(anna.testataLogin(p)?.attr.descrizione.v).toBe("Palestra di Bruno");

    const nascostiPrima = bruno.loginNascosti;
    await anna.condividi(p, {});
    await ricarica();
    expect(anna.improntaChiaveLogin(p)).not.toBe(impronta);
    bruno.elenco();
    expect(bruno.loginNascosti).toBe(nascostiPrima + 1);
  });

  it.each([
    [
      "a shared login",
      "posta",
      "Questo login è di tutto il Bunch: rendilo privato prima di condividerlo.",
    ],
    ["someone else's login", "bruno", "Solo il proprietario decide chi vede questo login."],
    ["an unknown user", "ignoto", "Puoi condividere solo con utenti del Bunch."],
    ["a __proto__ user", "proto", "Puoi condividere solo con utenti del Bunch."],
    ["an unknown level", "livello", "Accesso non valido."],
  ])("refuses to share %s", async (_n, caso, testo) => {
    const { f, anna, bruno, ricarica } = await scena();
    const p = await salvaNuovo(anna, "Palestra", "palestra");
    await ricarica();
    const posta = f.elenco().find((v) => v.testata.codice === "posta")!.rec;
    const prove: Record<string, () => unknown> = {
      posta: () => f.opCondividi(posta, {}),
      bruno: () => bruno.opCondividi(p, {}),
      ignoto: () => anna.opCondividi(p, { sconosciuto: "lettura" }),
      proto: () => anna.opCondividi(p, JSON.parse('{"__proto__":"lettura"}')),
      livello: () => anna.opCondividi(p, { [bruno.io.id]: "tutto" }),
    };
    expect(prove[caso]!).toThrow(testo);
  });

  it("a new login by someone who does not administer is private whatever is asked; the founder's may be shared", async () => {
    const { f, anna } = await scena();
    const l = login("Banca", "banca");
    expect(anna.preparaOp(null, l.testata, l.corpo, undefined, { privato: false }).rec).toMatch(
      new RegExp("^~p\\." + anna.io.id + "\\."),
    );
    expect(f.preparaOp(null, l.testata, l.corpo, undefined, { privato: false }).rec).not.toMatch(
      /^~/,
    );
    expect(f.preparaOp(null, l.testata, l.corpo).rec).toMatch(/^~p\.fondatore\./);
  });
});

describe("who sees a login", () => {
  it("a shared login belongs to the founder; a deleted private one leaves every reader's list", async () => {
    const { f, anna, bruno, ricarica } = await scena();
    const posta = f.elenco()[0]!.rec;
    expect(anna.chiLoVede(posta)).toEqual({
      privato: false,
      proprietario: { id: "fondatore", nome: "Marco" },
      accesso: [],
      mio: false,
      posso: "lettura",
    });
    expect(f.chiLoVede(posta)).toMatchObject({ mio: true, posso: "tutti" });
    const p = await salvaNuovo(anna, "Palestra", "palestra");
    await anna.condividi(p, { [bruno.io.id]: "lettura" });
    await anna.elimina(p);
    await ricarica();
    expect(bruno.elenco().map((v) => v.rec)).toEqual([posta]);
    expect(bruno.elenco(true).find((v) => v.rec === p)?.eliminato).toBe(true);
  });
});

describe("envelopes", () => {
  async function condiviso() {
    const s = await scena();
    const p = await salvaNuovo(s.anna, "Palestra", "palestra");
    await s.anna.condividi(p, { [s.bruno.io.id]: "modifica" });
    await s.ricarica();
    return { ...s, p };
  }

  it("an envelope to an outsider: refused and leaked, and the owner's next save draws a new key", async () => {
    const { f, anna, bruno, p, ricarica } = await condiviso();
    const prima = anna.stato(p)!.corrente.id;
    const impronta = anna.improntaChiaveLogin(p);
    await scriviAMano(anna, p, (op) => {
      op.buste!["fondatore"] = op.buste![bruno.io.id]!;
    });
    await ricarica();
    for (const c of [anna, bruno]) expect(c.stato(p)!.corrente.id).toBe(prima);
    expect(anna.trapelate.has(p)).toBe(true);
    expect(f.loginNascosti).toBe(1);
    await risalva(anna, p);
    await ricarica();
    expect(anna.improntaChiaveLogin(p)).not.toBe(impronta);
    expect(bruno.improntaChiaveLogin(p)).toBe(anna.improntaChiaveLogin(p));
  });

  it.each([
    [
      "buste",
      (op: OpSegmento) =>
        (op.buste = JSON.parse(`{"__proto__":"${op.buste![Object.keys(op.buste!)[0]!]}"}`)),
    ],
    [
      "accesso",
      (op: OpSegmento) =>
        (op.acl = JSON.parse(
          `{"proprietario":"${op.acl!.proprietario}","accesso":{"__proto__":"modifica"}}`,
        )),
    ],
  ])("a __proto__ key in %s counts for nothing and pollutes nothing", async (_n, cambia) => {
    const { anna, bruno, p, ricarica } = await condiviso();
    const prima = anna.stato(p)!.corrente.id;
    await scriviAMano(anna, p, cambia);
    await ricarica();
    for (const c of [anna, bruno]) expect(c.stato(p)!.corrente.id).toBe(prima);
    expect(({} as Record<string, unknown>).modifica).toBeUndefined();
    expect(bruno.chiLoVede(p).accesso.map((a) => a.id)).toEqual([bruno.io.id]);
  });

  it("a missing envelope counts only for a user who is gone", async () => {
    const { f, anna, bruno, p, ricarica } = await condiviso();
    const prima = anna.stato(p)!.corrente.id;
    await scriviAMano(anna, p, (op) => {
      delete op.buste![bruno.io.id];
    });
    await ricarica();
    expect(anna.stato(p)!.corrente.id).toBe(prima);
    await f.revoca(bruno.io.id);
    await anna.ricarica();
    await risalva(anna, p);
    expect(Object.keys(anna.stato(p)!.corrente.buste!)).toEqual([anna.io.id]);
    expect(anna.stato(p)!.corrente.acl!.accesso).toEqual({ [bruno.io.id]: "modifica" });
  });

  it.each([
    ["changing one level", { bruno: "lettura" }, false],
    ["adding someone and sealing to her", { bruno: "modifica", fondatore: "lettura" }, true],
  ])(
    "an editor %s writes a version that does not count (leaked: %s)",
    async (_n, accesso, trapela) => {
      const { anna, bruno, p, ricarica } = await condiviso();
      const prima = anna.stato(p)!.corrente.id;
      const impronta = anna.improntaChiaveLogin(p);
      const lista = Object.fromEntries(
        Object.entries(accesso).map(([k, v]) => [k === "bruno" ? bruno.io.id : k, v]),
      );
      await scriviAMano(bruno, p, () => {}, { proprietario: anna.io.id, accesso: lista });
      await ricarica();
      expect(anna.stato(p)!.corrente.id).toBe(prima);
      expect(anna.trapelate.has(p)).toBe(trapela);
      await risalva(anna, p);
      expect(anna.improntaChiaveLogin(p) !== impronta).toBe(trapela);
    },
  );

  it("a creation whose owner part names someone else counts for nobody", async () => {
    const { anna, bruno, ricarica } = await condiviso();
    const falso = "~p." + anna.io.id + ".AAAAAAAAAAAAAAAA";
    const l = login("Finto", "finto");
    await bruno.scriviOperazioni([bruno.preparaOp(falso, l.testata, l.corpo)]);
    await ricarica();
    expect(anna.stato(falso)).toBeNull();
    expect(bruno.stato(falso)).toBeNull();
  });

  it("an owner envelope that does not open its version: the others read it, she is warned, and her save heals it", async () => {
    const { anna, bruno, p, ricarica } = await condiviso();
    const op = await scriviAMano(anna, p, (op) => {
      op.buste![anna.io.id] = sigillaChiaveLogin(
        anna.id,
        p,
        byteCasuali(32),
        anna.identita!.box.pubblica,
      );
    });
    await ricarica();
    expect(bruno.stato(p)!.corrente.id).toBe(op.id);
    expect(anna.stato(p)!.corrente.id).not.toBe(op.id);
    expect(anna.chiLoVede(p).avviso).toBe(
      "Una versione di questo login non si apre con la tua chiave: gli altri la vedono, tu no. Salvalo per rimettere tutti d'accordo.",
    );
    expect(bruno.chiLoVede(p).avviso).toBeUndefined();
    await risalva(anna, p);
    await ricarica();
    expect(anna.chiLoVede(p).avviso).toBeUndefined();
    expect(bruno.stato(p)!.corrente.id).toBe(anna.stato(p)!.corrente.id);
    expect(bruno.elenco().find((v) => v.rec === p)?.conflitti).toBe(0);
  });

  it("a version without the caller's envelope opens with a key she received in another version", async () => {
    const { anna, bruno, p } = await condiviso();
    const op = anna.preparaOp(p, anna.testataLogin(p), anna.corpo(p));
    delete op.buste![bruno.io.id];
    expect(bruno.chiaveSigillata(op)).toEqual(anna.chiaveSigillata(anna.stato(p)!.corrente));
    const altra = anna.preparaOp(p, anna.testataLogin(p), anna.corpo(p), undefined, {
      nuovaChiave: true,
    });
    delete altra.buste![bruno.io.id];
    expect(() => bruno.chiaveSigillata(altra)).toThrow("Questo login non è condiviso con te.");
  });
});

describe("making private, leaving and revoking", () => {
  it.each([
    {
      caso: "making every login private before users are on",
      testo: "Prima attiva gli utenti.",
      prova: async () => {
        const f = await Cassaforte.crea(new LuogoMemoria(), {
          etichetta: "Solo",
          password: pwFondatore,
          dispositivo: "dispaaaa",
          kdf,
        });
        await salvaNuovo(f, "Posta", "posta");
        return f.rendiPrivati();
      },
    },
    {
      caso: "making every login private as anyone but the founder",
      testo: "Solo il fondatore rende privati i login di tutti.",
      prova: async () => (await scena([], true)).anna.rendiPrivati(),
    },
    {
      caso: "the founder leaving",
      testo: "Il fondatore non esce dal suo Bunch: può cancellarlo.",
      prova: async () => (await scena([])).f.esci(),
    },
  ])("refuses $caso", async ({ prova, testo }) => {
    await expect(prova()).rejects.toThrow(testo);
  });

  it("the founder makes 3 shared logins private: the others no longer see them", async () => {
    const { f, anna, ricarica } = await scena(["Posta", "Banca", "Luce"]);
    const vecchi = f.elenco().map((v) => v.rec);
    await expect(anna.rendiPrivati()).rejects.toThrow(
      "Solo il fondatore rende privati i login di tutti.",
    );
    expect(await f.rendiPrivati()).toBeDefined();
    await ricarica();
    expect(anna.elenco()).toEqual([]);
    expect(anna.loginNascosti).toBe(3);
    const eliminati = anna
      .elenco(true)
      .filter((v) => v.eliminato)
      .map((v) => v.rec);
    expect(eliminati.sort()).toEqual(vecchi.sort());
    expect(
      f
        .elenco()
        .map((v) => v.testata.codice)
        .sort(),
    ).toEqual(["banca", "luce", "posta"]);
    expect(await f.rendiPrivati()).toBeUndefined();
  });

  it("Anna leaves with her 2 logins in one segment, and cannot save afterwards", async () => {
    const { f, anna, ricarica } = await scena();
    for (const d of ["Uno", "Due"]) await salvaNuovo(anna, d, d.toLowerCase());
    expect(anna.loginMiei()).toHaveLength(2);
    const prima = anna.numeroSegmenti;
    await anna.esci();
    expect(anna.numeroSegmenti).toBe(prima + 1);
    await ricarica();
    expect(f.utenti().find((u) => u.id === anna.io.id)?.uscito).toBe(true);
    expect(anna.loginMiei()).toEqual([]);
    await expect(salvaNuovo(anna, "Tre", "tre")).rejects.toThrow();
    await expect(f.esci()).rejects.toThrow("Il fondatore non esce dal suo Bunch: può cancellarlo.");
  });

  it("a revocation rotates the revoker's private logins at once and the other owners' at their next opening", async () => {
    const { f, anna, bruno, ricarica } = await scena();
    const delFondatore = await salvaNuovo(f, "Cassaforte", "cassaforte");
    await f.condividi(delFondatore, { [anna.io.id]: "lettura", [bruno.io.id]: "lettura" });
    const diBruno = await salvaNuovo(bruno, "Bici", "bici");
    await bruno.condividi(diBruno, { [anna.io.id]: "lettura" });
    await ricarica();
    const impronte = [f.improntaChiaveLogin(delFondatore), bruno.improntaChiaveLogin(diBruno)];
    await f.revoca(anna.io.id);
    expect(f.improntaChiaveLogin(delFondatore)).not.toBe(impronte[0]);
    expect(f.chiLoVede(delFondatore).accesso.map((a) => a.id)).toEqual([bruno.io.id]);
    await bruno.ricarica();
    expect(bruno.chiLoVede(diBruno).accesso[0]).toMatchObject({ id: anna.io.id, tolto: true });
    expect(await bruno.ruotaDopoRevoche()).toBeDefined();
    expect(bruno.improntaChiaveLogin(diBruno)).not.toBe(impronte[1]);
    expect(bruno.chiLoVede(diBruno).accesso).toEqual([]);
    expect(await bruno.ruotaDopoRevoche()).toBeUndefined();
  });
});

describe("a private login shared with someone taken out, saved before its owner's rotation", () => {
  it.each([
    ["revoked", async (x: Awaited<ReturnType<typeof scena>>) => x.f.revoca(x.bruno.io.id)],
    ["departed", async (x: Awaited<ReturnType<typeof scena>>) => x.bruno.esci()],
  ])(
    "its next version takes a new key, so the %s reader's old one opens nothing new",
    async (_n, fuori) => {
      const sc = await scena();
      const { anna, bruno, ricarica } = sc;
      const diario = await salvaNuovo(anna, "Diario", "diario");
      await anna.condividi(diario, { [bruno.io.id]: "lettura" });
      await ricarica();
      expect(bruno.testataLogin(diario)?.attr.descrizione.v).toBe("Diario");
      await fuori(sc);
      await ricarica();
      const testata = anna.testataLogin(diario)!;
      testata.attr.descrizione.v = "Diario dopo";
      await anna.salva(diario, testata, anna.corpo(diario)!);
      await ricarica();
      expect(bruno.testataLogin(diario)?.attr.descrizione.v).not.toBe("Diario dopo");
    },
  );
});

describe("leaving cuts writes off", () => {
  async function rinomina(c: Cassaforte, rec: string, descrizione: string) {
    const testata = c.testataLogin(rec)!;
    testata.attr.descrizione.v = descrizione;
    await c.salva(rec, testata, c.corpo(rec)!);
  }

  /**
   * Anna (an administrator when asked) with a private login and an edit of
   * the shared "Posta", then a second device of hers that stays open,
   * unreloaded, while the first one leaves.
   */
  async function uscita(amministra: boolean) {
    const sc = await scena(["Posta"], amministra);
    const { luogo, anna, ricarica } = sc;
    const posta = sc.f.elenco()[0]!.rec;
    const suo = await salvaNuovo(anna, "Diario", "diario");
    if (amministra) await rinomina(anna, posta, "Posta di prima");
    const vecchio = await Cassaforte.apri(luogo, pwAnna, "dispdddd", { confermaFondatore: true });
    await anna.esci();
    await ricarica();
    return { ...sc, posta, suo, vecchio };
  }

  it("her own device refuses every write once she has left", async () => {
    const { anna, posta } = await uscita(true);
    const l = login("Nuovo", "nuovo");
    for (const scrivi of [
      () => anna.salva(null, l.testata, l.corpo),
      () => anna.salva(posta, l.testata, l.corpo),
      () => anna.elimina(posta),
    ]) {
      await expect(scrivi()).rejects.toThrow(
        "Non fai più parte di questo Bunch: non puoi più scriverci.",
      );
    }
  });

  const scritture = [
    ["a new login", false, async (c: Cassaforte) => salvaNuovo(c, "Dopo", "dopo")],
    [
      "an administrator's edit of a shared login",
      true,
      async (c: Cassaforte) => {
        await rinomina(c, c.elenco().find((v) => v.testata.codice === "posta")!.rec, "Rubata");
      },
    ],
  ] as const;

  it.each(scritture)(
    "%s written afterwards on her other device counts nowhere",
    async (_n, amministra, scrivi) => {
      const { f, bruno, vecchio, ricarica } = await uscita(amministra);
      const prima = f.elenco().map((v) => v.testata.attr.descrizione.v);
      await scrivi(vecchio);
      await ricarica();
      await vecchio.ricarica();
      for (const c of [f, bruno, vecchio]) {
        expect(c.elenco().map((v) => v.testata.attr.descrizione.v)).toEqual(prima);
        expect([...c.scartati.values()]).toContain(
          "scritto da un utente tolto dal Bunch (o uscito), dopo la sua uscita",
        );
      }
      expect(f.utenti().find((u) => u.nome === "Anna")?.uscito).toBe(true);
    },
  );

  // Her other device, not yet aware that she left, writes and then leaves
  // too: its exit lists that write along with the rest.
  it.each(scritture)(
    "%s written afterwards and listed by a second exit of hers counts nowhere, fresh openings included",
    async (_n, amministra, scrivi) => {
      const { luogo, f, bruno, vecchio, ricarica } = await uscita(amministra);
      const prima = f.elenco().map((v) => v.testata.attr.descrizione.v);
      await scrivi(vecchio);
      const dopo = [...vecchio.segmentiLetti].at(-1)!;
      await vecchio.esci();
      await ricarica();
      const nuovo = await Cassaforte.apri(luogo, pwFondatore, "dispeeee");
      for (const c of [f, bruno, nuovo]) {
        expect(c.statoUtenti().uscite).toHaveLength(2);
        expect(c.elenco().map((v) => v.testata.attr.descrizione.v)).toEqual(prima);
        expect(c.scartati.get(dopo)).toBe(
          "scritto da un utente tolto dal Bunch (o uscito), dopo la sua uscita",
        );
      }
      nuovo.chiudi();
    },
  );

  it("what she wrote before leaving stays, and so does her exit on a fresh opening", async () => {
    const { luogo, f } = await uscita(true);
    const nuovo = await Cassaforte.apri(luogo, pwFondatore, "dispeeee");
    for (const c of [f, nuovo]) {
      expect(c.elenco().map((v) => v.testata.attr.descrizione.v)).toEqual(["Posta di prima"]);
      expect(c.utenti().find((u) => u.nome === "Anna")?.uscito).toBe(true);
      expect(c.scartati.size).toBe(0);
    }
  });
});

describe("after an exit, an administrator's opening closes the door", () => {
  it("until then she reads what is written; afterwards nobody in writes for her, on her devices or fresh ones", async () => {
    const { luogo, f, anna, bruno, ricarica } = await scena(["Posta"]);
    const posta = f.elenco()[0]!.rec;
    await anna.esci();
    await ricarica();
    // What an exit leaves open: her key is still the Bunch's.
    expect(f.utenti().find((u) => u.nome === "Anna")).toMatchObject({
      uscito: true,
      revocato: false,
    });
    expect(await bruno.epocaDovuta()).toBeUndefined();

    expect(await f.epocaDovuta()).toBeDefined();
    expect(f.epoca).toBe(1);
    expect(f.utenti().find((u) => u.nome === "Anna")?.revocato).toBe(true);
    expect(await f.epocaDovuta()).toBeUndefined();
    const testata = f.testataLogin(posta)!;
    testata.attr.descrizione.v = "Posta dopo l'uscita";
    await f.salva(posta, testata, f.corpo(posta)!);

    await ricarica();
    const fresca = await Cassaforte.apri(luogo, pwAnna, "dispeeee", { confermaFondatore: true });
    for (const c of [anna, fresca]) {
      expect(c.elenco().map((v) => v.testata.attr.descrizione.v)).not.toContain(
        "Posta dopo l'uscita",
      );
    }
    expect(bruno.elenco().map((v) => v.testata.attr.descrizione.v)).toEqual([
      "Posta dopo l'uscita",
    ]);
    fresca.chiudi();
  });
});

describe("declaring a replica dead", () => {
  it.each([
    ["a user without permissions", false, undefined],
    ["an administrator", true, "2026-01-01T00:00:00.000Z"],
  ])("by %s", async (_n, amministra, atteso) => {
    const { f, anna, ricarica } = await scena(["Posta"], amministra);
    const t = "2026-01-01T00:00:00.000Z";
    await f.scriviMappa("sorelle", { "s:altra": { t: "2025-01-01T00:00:00.000Z", tipo: "disco" } });
    await anna.ricarica();
    await anna.scriviMappa("sorelle", { "s:altra": { t, tipo: "disco", morta: t } });
    await ricarica();
    expect(f.mappa("sorelle").get("s:altra")?.morta).toBe(atteso);
    expect(f.mappa("sorelle").get("s:altra")?.t).toBe(t);
  });
});
