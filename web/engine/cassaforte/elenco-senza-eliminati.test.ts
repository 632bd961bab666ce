import { beforeAll, describe, expect, it } from "vitest";
import { aBase64url, byteCasuali, sodioPronto } from "../cripto";
import { corpoVuoto, nuovoElemento, testataVuota } from "../formato";
import { LuogoMemoria } from "../luoghi";
import { creaRichiesta } from "../utenti";
import { Cassaforte } from "./cassaforte";
import { codiciInUso } from "./indice-codici";

// The list without deleted logins is taken from the kept list with them when
// that one was built first (as the app does): it must be exactly the list a
// build of its own gives, hidden count included.

beforeAll(async () => {
  await sodioPronto();
});

const kdf = { ops: 1, mem: 8192 };
const pwMarco = "Cavallo-Batteria-Graffetta-42";
const pwAnna = "Anna-ha-una-password-sua-77";
const pwBruno = "Bruno-ha-una-password-sua-88";

async function salvaNuovo(c: Cassaforte, descrizione: string, codice: string): Promise<string> {
  const testata = testataVuota();
  testata.codice = codice;
  testata.attr.descrizione.v = descrizione;
  const corpo = corpoVuoto();
  corpo.elementi.push(nuovoElemento("password", "segreta"));
  return (await c.salva(null, testata, corpo)).rec;
}

/** A new version of the login whose header does not decrypt. */
async function rendiIlleggibile(c: Cassaforte, rec: string): Promise<void> {
  const op = c.trovaOp(rec)!;
  await c.scriviOperazioni([
    {
      ...op,
      id: "AAAAAAAAAAAAAAAA",
      hlc: c.orologio.avanza(),
      base: op.id,
      testata: aBase64url(byteCasuali(60)),
    },
  ]);
}

/**
 * Marco's Bunch with users: equal descriptions (by case and accent), a
 * deleted login, a code written twice apart, Anna's private logins (one
 * deleted), and logins whose current header does not decrypt (one deleted).
 */
async function bunch(): Promise<LuogoMemoria> {
  const luogo = new LuogoMemoria();
  const marco = await Cassaforte.crea(luogo, {
    etichetta: "Casa",
    password: pwMarco,
    dispositivo: "dispaaaa",
    kdf,
  });
  for (const [d, k] of [
    ["Posta", "posta"],
    ["posta", "posta2"],
    ["Città", "citta"],
    ["citta", "citta2"],
    ["Banca", "banca"],
  ])
    await salvaNuovo(marco, d!, k!);
  await marco.elimina(await salvaNuovo(marco, "Posta", "posta-via"));
  await rendiIlleggibile(marco, await salvaNuovo(marco, "Rotto", "rotto"));
  const rottoVia = await salvaNuovo(marco, "Rotto via", "rotto-via");
  await marco.elimina(rottoVia);
  await rendiIlleggibile(marco, rottoVia);
  await marco.attivaUtenti("Marco");
  for (const [nome, pw] of [
    ["Anna", pwAnna],
    ["Bruno", pwBruno],
  ] as const) {
    const r = await creaRichiesta(nome, pw, kdf);
    await marco.approva(r.codice, {
      impronta: r.impronta,
      permessi: { invita: false, amministra: false },
    });
  }
  const anna = await Cassaforte.apri(luogo, pwAnna, "dispbbbb", { confermaFondatore: true });
  await Cassaforte.apri(luogo, pwBruno, "dispcccc", { confermaFondatore: true });
  // two devices write the same code, each before reading the other's
  const altroMarco = await Cassaforte.apri(luogo, pwMarco, "dispdddd");
  await salvaNuovo(marco, "Doppio", "doppio");
  const doppio = testataVuota();
  doppio.codice = "doppio";
  doppio.attr.descrizione.v = "Doppio";
  await altroMarco.scriviOperazioni([altroMarco.preparaOp(null, doppio, corpoVuoto())]);
  await salvaNuovo(anna, "Privato", "privato");
  await anna.elimina(await salvaNuovo(anna, "Privato via", "privato-via"));
  return luogo;
}

describe("the list without deleted logins", () => {
  it.each([
    ["Marco", pwMarco, "dispaaaa", 2],
    ["Anna", pwAnna, "dispbbbb", 0],
    ["Bruno", pwBruno, "dispcccc", 0],
  ])(
    "is, for %s, the same taken from the full list as built on its own",
    async (_, pw, disp, doppi) => {
      const luogo = await bunch();
      const apri = () => Cassaforte.apri(luogo, pw, disp, { confermaFondatore: true });

      const prima = await apri();
      const tutti = prima.elenco(true);
      const derivata = prima.elenco();
      const propria = (await apri()).elenco();

      expect(derivata).toEqual(propria);
      expect(derivata.map((v) => v.rec)).toEqual(
        tutti.filter((v) => !v.eliminato).map((v) => v.rec),
      );
      expect(prima.loginNascosti).toBe((await apri()).loginNascosti);
      // the fixture holds what the comparison is about
      expect(tutti.some((v) => v.eliminato)).toBe(true);
      expect(propria.filter((v) => v.codiceDoppio)).toHaveLength(doppi);
      expect(prima.loginNascosti).toBeGreaterThan(0);
      expect(
        propria.filter((v) => v.testata.attr.descrizione.v.toLowerCase() === "posta"),
      ).toHaveLength(2);
    },
  );

  it("is built again, not taken, once the full list has changes to take in", async () => {
    const luogo = await bunch();
    const c = await Cassaforte.apri(luogo, pwMarco, "dispaaaa");
    c.elenco(true);
    const nuovo = await salvaNuovo(c, "Nuovo", "nuovo");
    expect(c.elenco().map((v) => v.rec)).toContain(nuovo);
    expect(c.elenco()).toEqual((await Cassaforte.apri(luogo, pwMarco, "dispaaaa")).elenco());
  });
});

describe("the index of codes in use", () => {
  // Taken from whichever list is kept, or built by walking every login when
  // none is: always the codes of the list without deleted logins.
  const fonti: [string, (c: Cassaforte) => unknown][] = [
    ["the full list", (c) => c.elenco(true)],
    ["the list without deleted logins", (c) => c.elenco()],
    ["no list", () => undefined],
  ];
  const utenti = [
    ["Marco", pwMarco, "dispaaaa"],
    ["Anna", pwAnna, "dispbbbb"],
    ["Bruno", pwBruno, "dispcccc"],
  ] as const;
  it.each(
    utenti.flatMap((u) => fonti.map(([f, prepara]) => [u[0], f, u[1], u[2], prepara] as const)),
  )("is, for %s from %s, the codes the list shows", async (_u, _f, pw, disp, prepara) => {
    const luogo = await bunch();
    const c = await Cassaforte.apri(luogo, pw, disp, { confermaFondatore: true });
    c.invalidaElenco();
    prepara(c);
    const ordinato = (m: ReadonlyMap<string, ReadonlySet<string>>) =>
      [...m].map(([codice, recs]) => [codice, [...recs].sort()]).sort();
    const indice = ordinato(codiciInUso(c));
    const attesi = new Map<string, Set<string>>();
    for (const v of c.elenco()) {
      if (!attesi.has(v.testata.codice)) attesi.set(v.testata.codice, new Set());
      attesi.get(v.testata.codice)!.add(v.rec);
    }
    expect(indice).toEqual(ordinato(attesi));
  });
});
