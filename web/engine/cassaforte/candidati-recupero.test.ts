import { beforeAll, describe, expect, it, vi } from "vitest";
import {
  aBase64url,
  byteCasuali,
  decodificaUtf8,
  improntaHex,
  jsonBlocco,
  sodioPronto,
  type BloccoRecupero,
} from "../cripto";
import { formattaHlc, nomeSegmento } from "../formato";
import { LuogoMemoria } from "../luoghi";
import {
  ordinaCandidatiRecupero,
  recuperoPlausibile,
  ultimoSegmentoDaNomi,
} from "./candidati-recupero";
import { Cassaforte } from "./cassaforte";

beforeAll(async () => {
  await sodioPronto();
});

const GIORNO = 24 * 60 * 60 * 1000;
const adesso = Date.parse("2026-06-01T12:00:00Z");
const iso = (ms: number) => new Date(ms).toISOString();
const blocco = (creata: string): BloccoRecupero => ({
  formato: "morvel-recupero/1",
  bunch: "b",
  creata,
  numero: "ABCD",
  kdf: { ops: 1, mem: 8192, sale: "" },
  avvolta: "",
});

describe("which recovery blocks are believable", () => {
  it.each([
    ["made before the last segment", iso(adesso - 10 * GIORNO), adesso - GIORNO, true],
    ["made within a day after the last segment", iso(adesso - GIORNO / 2), adesso - GIORNO, true],
    ["made more than a day after the last segment", iso(adesso - 1000), adesso - 3 * GIORNO, false],
    ["made in the future", iso(adesso + 60_000), null, false],
    ["any past time when no segment is known", iso(adesso - 400 * GIORNO), null, true],
    ["a creation time that is not a time", "ieri", null, false],
  ])("%s", (_, creata, ultimo, atteso) => {
    expect(recuperoPlausibile(blocco(creata), adesso, ultimo)).toBe(atteso);
  });

  it("puts the unbelievable ones last, each group newest first", () => {
    const c = (creata: string) => ({ blocco: blocco(creata) });
    const lista = [
      c(iso(adesso + 2 * GIORNO)),
      c(iso(adesso + GIORNO)),
      c(iso(adesso - 2 * GIORNO)),
      c(iso(adesso - 3 * GIORNO)),
    ];
    expect(ordinaCandidatiRecupero(lista, adesso, null).map((x) => x.blocco.creata)).toEqual(
      [lista[2], lista[3], lista[0], lista[1]].map((x) => x!.blocco.creata),
    );
  });

  it("bounds the last segment by names not dated in the future", () => {
    const nome = (ms: number) => nomeSegmento(formattaHlc(ms, 0, "dispaaaa"), "a".repeat(32));
    expect(
      ultimoSegmentoDaNomi([nome(adesso - GIORNO), nome(adesso + GIORNO), "altro.kz"], adesso),
    ).toBe(adesso - GIORNO);
    expect(ultimoSegmentoDaNomi([], adesso)).toBeNull();
  });
});

describe("planted recovery blocks do not deny recovery", () => {
  const kdf = { ops: 1, mem: 8192 };
  const password = "Cavallo-Batteria-Graffetta-42";

  /** A Bunch with a genuine code and sixteen forged blocks with its check group. */
  async function conPiantati(creataPiantati: (i: number, creataVera: number) => string) {
    const luogo = new LuogoMemoria();
    const c = await Cassaforte.crea(luogo, {
      etichetta: "Casa",
      password,
      dispositivo: "dispaaaa",
      kdf,
    });
    const { codice } = await c.creaRecupero(password, kdf);
    const [vero] = await Cassaforte.recuperiIn(luogo, c.id);
    c.chiudi();
    const originale = JSON.parse(
      decodificaUtf8((await luogo.leggi(vero!.nome))!),
    ) as BloccoRecupero;
    for (let i = 0; i < 16; i++) {
      const finto = {
        ...originale,
        creata: creataPiantati(i, Date.parse(originale.creata)),
        kdf: { ...originale.kdf, sale: aBase64url(byteCasuali(16)) },
      };
      const dati = jsonBlocco(finto);
      await luogo.scriviSeNonEsiste("rec/" + improntaHex(dati) + ".json", dati);
    }
    return { luogo, codice, creataVera: Date.parse(originale.creata) };
  }

  it("tries blocks dated in the future after the genuine one, without asking", async () => {
    const { luogo, codice } = await conPiantati((i) => iso(Date.now() + (i + 1) * GIORNO));
    const conferma = vi.fn(() => Promise.resolve(false));
    const r = await Cassaforte.apriConRecupero(luogo, codice, "dispbbbb", {
      confermaAltriRecuperi: conferma,
    });
    expect(r.apertaConRecupero).toBe(true);
    expect(conferma).not.toHaveBeenCalled();
    r.chiudi();
  });

  it.each([
    ["the user agrees", true, null],
    ["the user declines", false, "ne restano altri 1 da provare"],
    ["no one can be asked", undefined, "ne restano altri 1 da provare"],
  ])(
    "asks before the rest when the sixteen newest believable blocks fail: %s",
    async (_, risposta, errore) => {
      // Planted just after the genuine block and before the opening: nothing tells them apart.
      const { luogo, codice, creataVera } = await conPiantati((i, vera) =>
        iso(vera + 1000 * (i + 1)),
      );
      const adesso = () => creataVera + 60_000;
      const conferma = vi.fn(() => Promise.resolve(risposta === true));
      const aperta = Cassaforte.apriConRecupero(
        luogo,
        codice,
        "dispbbbb",
        risposta === undefined ? { adesso } : { adesso, confermaAltriRecuperi: conferma },
      );
      if (errore === null) {
        const r = await aperta;
        expect(r.apertaConRecupero).toBe(true);
        r.chiudi();
      } else {
        const e = await aperta.then(
          () => null,
          (x: unknown) => x as Error,
        );
        expect(e?.message).toContain(errore);
        expect(e?.message).not.toContain("non apre questo Bunch");
      }
      if (risposta !== undefined) {
        expect(conferma).toHaveBeenCalledTimes(1);
        expect(conferma).toHaveBeenCalledWith({
          restano: 1,
          secondiStimati: expect.any(Number) as number,
        });
      }
    },
  );
});
