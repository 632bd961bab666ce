// The state of the user map over hand-made signed entries: who counts, with
// which permissions, who is revoked or gone, the epoch and the policy. Each
// case builds a pool as segments would bring it and reads the summary.

import { beforeAll, describe, expect, it } from "vitest";
import { ErroreCassaforte } from "../base";
import { aBase64url, identitaDa, sodioPronto, type Identita } from "../cripto";
import { formattaHlc } from "../formato";
import {
  aggiungiVoci,
  bloccoFidato,
  creaBloccoAccesso,
  epocaAttuale,
  gruppiSale,
  autoreAmministra,
  calcolaPolitica,
  creaPrima,
  creaRevoca,
  creaUscita,
  creaVoceFondatore,
  creaVoceUtente,
  firmaRichiesta,
  idUtenteDa,
  improntaChiave,
  improntaVoce,
  messaggiApprovazione,
  pianoApprovazione,
  messaggiPermessi,
  multiutente,
  pianoCambioPermessi,
  risolviFirmatario,
  risolviUtenti,
  stessaPolitica,
  utentiAttivi,
  type Permessi,
  type Pool,
  type Richiesta,
  type StatoUtenti,
  type VocePool,
} from ".";

const BUNCH = "QUJDREVGR0hJSktMTU5PUA";
const kdfProva = { ops: 1, mem: 8192 };
const ALTRO_BUNCH = "WllYV1ZVVFNSUVBPTk1MSw";
const INIZIO = Date.parse("2026-03-01T09:00:00.000Z");

type Nome = "fondatore" | "anna" | "bruno" | "carla";
const persone = {} as Record<
  Nome,
  { identita: Identita; chiave: string; richiesta: Richiesta; id: string }
>;

beforeAll(async () => {
  await sodioPronto();
  (["fondatore", "anna", "bruno", "carla"] as Nome[]).forEach((nome, i) => {
    const identita = identitaDa(new Uint8Array(32).fill(i + 1));
    const richiesta = firmaRichiesta(
      nome,
      new Uint8Array(16).fill(i),
      { ops: 1, mem: 8192 },
      identita,
    ).richiesta;
    const chiave = aBase64url(identita.firma.pubblica);
    persone[nome] = {
      identita,
      chiave,
      richiesta,
      id: nome === "fondatore" ? "fondatore" : idUtenteDa(chiave),
    };
  });
});

let numeroSegmento = 0;
/** A segment name of the given minute after the start. */
function segmento(minuto: number): string {
  const hex = (++numeroSegmento).toString(16).padStart(32, "0");
  return formattaHlc(INIZIO + minuto * 60_000, 0, "disp0001") + "_" + hex + ".kz";
}

function t(minuto: number): string {
  return new Date(INIZIO + minuto * 60_000).toISOString();
}

interface Scritta {
  chiave: string;
  valore: unknown;
}

/** An entry as one segment signed by `autore` brought it, written at `minuto`, in `epoca`. */
function portata(
  e: Scritta,
  autore: Nome,
  minuto: number,
  epoca = 0,
  nomeSeg = segmento(minuto),
): VocePool {
  return {
    chiave: e.chiave,
    valore: e.valore,
    origini: [{ segmento: nomeSeg, chiave: persone[autore].chiave, epoche: [epoca] }],
  };
}

function fondatoreVoce(minuto = 0): VocePool {
  const f = persone.fondatore;
  return portata(
    creaVoceFondatore(
      BUNCH,
      t(minuto),
      "Fondatore",
      f.identita.firma,
      aBase64url(f.identita.box.pubblica),
    ),
    "fondatore",
    minuto,
  );
}

function invito(
  chi: Nome,
  da: Nome,
  minuto: number,
  permessi: { invita?: boolean; amministra?: boolean } = {},
  tempo = t(minuto),
  bunch = BUNCH,
): VocePool {
  const e = creaVoceUtente(
    bunch,
    tempo,
    persone[chi].richiesta,
    { invita: permessi.invita ?? false, amministra: permessi.amministra ?? false },
    persone[da].id,
    persone[da].identita.firma,
  );
  return portata(e, da, minuto);
}

function revoca(
  chi: Nome,
  da: Nome,
  minuto: number,
  epoca: number,
  opzioni: { segmenti?: string[]; voci?: string[]; epocaSegmento?: number } = {},
): VocePool {
  const e = creaRevoca(
    BUNCH,
    {
      t: t(minuto),
      id: persone[chi].id,
      epoca,
      segmenti: opzioni.segmenti ?? [],
      voci: opzioni.voci ?? [],
      da: persone[da].id,
    },
    persone[da].identita.firma,
  );
  return portata(e, da, minuto, opzioni.epocaSegmento ?? epoca);
}

function uscita(chi: Nome, minuto: number, segmenti: string[]): VocePool {
  return portata(
    creaUscita(BUNCH, { t: t(minuto), id: persone[chi].id, segmenti }, persone[chi].identita.firma),
    chi,
    minuto,
  );
}

interface Sintesi {
  utenti: string[];
  epoca: number;
  prima?: number;
}

/** "nome:IA" permissions (I invita, A amministra), "+R" revoked, "+X" gone. */
function sintesi(s: StatoUtenti): Sintesi {
  const nomeDi = (id: string): string =>
    (Object.keys(persone) as Nome[]).find((n) => persone[n].id === id) ?? id;
  const r: Sintesi = {
    // The founder first, the others by fingerprint: sorted here by name to read.
    utenti: s.utenti.map(
      (u) =>
        nomeDi(u.id) +
        ":" +
        (u.permessi.invita ? "I" : "") +
        (u.permessi.amministra ? "A" : "") +
        (u.revocato ? "+R" : "") +
        (u.uscito ? "+X" : ""),
    ),
    epoca: s.epoca,
  };
  r.utenti = [...r.utenti.slice(0, 1), ...r.utenti.slice(1).sort()];
  if (s.prima) r.prima = s.prima.size;
  return r;
}

function risolvi(pool: VocePool[]): StatoUtenti {
  return risolviUtenti(BUNCH, pool, persone.fondatore.chiave);
}

describe("the state of the user map", () => {
  const casi: [string, () => VocePool[], Sintesi][] = [
    [
      "no founder entry: nobody counts",
      () => [invito("anna", "fondatore", 1)],
      { utenti: [], epoca: 0 },
    ],
    ["the founder alone", () => [fondatoreVoce()], { utenti: ["fondatore:IA"], epoca: 0 }],
    [
      "a grant and a chain of invitations",
      () => [
        fondatoreVoce(),
        invito("bruno", "anna", 3),
        invito("anna", "fondatore", 1, { invita: true }),
      ],
      { utenti: ["fondatore:IA", "anna:I", "bruno:"], epoca: 0 },
    ],
    [
      "an entry admitting its own signer",
      () => [fondatoreVoce(), invito("anna", "anna", 1, { invita: true })],
      { utenti: ["fondatore:IA"], epoca: 0 },
    ],
    [
      "an inviter cannot grant what she lacks",
      () => [
        fondatoreVoce(),
        invito("anna", "fondatore", 1, { invita: true }),
        invito("bruno", "anna", 2, { amministra: true }),
      ],
      { utenti: ["fondatore:IA", "anna:I"], epoca: 0 },
    ],
    [
      "a user without permissions admits nobody",
      () => [fondatoreVoce(), invito("anna", "fondatore", 1), invito("bruno", "anna", 2)],
      { utenti: ["fondatore:IA", "anna:"], epoca: 0 },
    ],
    [
      "an administrator's entry beats a newer one by an inviter",
      () => [
        fondatoreVoce(),
        invito("anna", "fondatore", 1, { invita: true }),
        invito("carla", "fondatore", 2),
        invito("carla", "anna", 5, { invita: true }),
      ],
      { utenti: ["fondatore:IA", "anna:I", "carla:"], epoca: 0 },
    ],
    [
      "between two inviters the earlier entry counts",
      () => [
        fondatoreVoce(),
        invito("anna", "fondatore", 1, { invita: true }),
        invito("bruno", "fondatore", 1, { invita: true }),
        invito("carla", "bruno", 4, { invita: true }),
        invito("carla", "anna", 3),
      ],
      { utenti: ["fondatore:IA", "anna:I", "bruno:I", "carla:"], epoca: 0 },
    ],
    [
      "a demotion by the founder counts; the guests it strands drop",
      () => [
        fondatoreVoce(),
        invito("anna", "fondatore", 1, { invita: true, amministra: true }),
        invito("bruno", "anna", 2, { invita: true }),
        invito("anna", "fondatore", 10),
      ],
      { utenti: ["fondatore:IA", "anna:"], epoca: 0 },
    ],
    [
      "a demotion with the guests signed again keeps them",
      () => [
        fondatoreVoce(),
        invito("anna", "fondatore", 1, { invita: true, amministra: true }),
        invito("bruno", "anna", 2, { invita: true }),
        invito("anna", "fondatore", 10),
        invito("bruno", "fondatore", 10, { invita: true }),
      ],
      { utenti: ["fondatore:IA", "anna:", "bruno:I"], epoca: 0 },
    ],
    [
      "a revocation in its own epoch, keeping the people the revoked one admitted",
      () => {
        const bruno = invito("bruno", "anna", 2);
        const voceBruno = bruno.valore as { controfirma: string };
        return [
          fondatoreVoce(),
          invito("anna", "fondatore", 1, { invita: true }),
          bruno,
          invito("carla", "anna", 3),
          revoca("anna", "fondatore", 10, 1, {
            segmenti: ["s1.kz"],
            voci: [improntaVoce(voceBruno.controfirma)],
          }),
        ];
      },
      { utenti: ["fondatore:IA", "anna:I+R", "bruno:"], epoca: 1 },
    ],
    [
      "a revocation that travelled under the old epoch's key",
      () => [
        fondatoreVoce(),
        invito("anna", "fondatore", 1),
        revoca("anna", "fondatore", 10, 1, { epocaSegmento: 0 }),
      ],
      { utenti: ["fondatore:IA", "anna:"], epoca: 0 },
    ],
    [
      "a revocation by a non-administrator",
      () => [
        fondatoreVoce(),
        invito("anna", "fondatore", 1, { invita: true }),
        invito("bruno", "fondatore", 1),
        revoca("bruno", "anna", 10, 1),
      ],
      { utenti: ["fondatore:IA", "anna:I", "bruno:"], epoca: 0 },
    ],
    [
      "two administrators revoking each other after each other's line: both out",
      () => [
        fondatoreVoce(),
        invito("anna", "fondatore", 1, { amministra: true }),
        invito("bruno", "fondatore", 1, { amministra: true }),
        revoca("bruno", "anna", 10, 1),
        revoca("anna", "bruno", 10, 1),
      ],
      { utenti: ["fondatore:IA", "anna:A+R", "bruno:A+R"], epoca: 1 },
    ],
    [
      "a revocation written after its author was cut off is refused",
      () => {
        const dopo = segmento(20);
        const tardiva = portata(
          creaRevoca(
            BUNCH,
            {
              t: t(20),
              id: persone.carla.id,
              epoca: 2,
              segmenti: [],
              voci: [],
              da: persone.anna.id,
            },
            persone.anna.identita.firma,
          ),
          "anna",
          20,
          2,
          dopo,
        );
        return [
          fondatoreVoce(),
          invito("anna", "fondatore", 1, { amministra: true }),
          invito("carla", "fondatore", 1),
          revoca("anna", "fondatore", 10, 1),
          tardiva,
        ];
      },
      { utenti: ["fondatore:IA", "anna:A+R", "carla:"], epoca: 1 },
    ],
    [
      "an exit marks the user gone; what she signs after it does not count",
      () => {
        const annaSeg = segmento(1);
        return [
          fondatoreVoce(),
          portata(
            creaVoceUtente(
              BUNCH,
              t(1),
              persone.anna.richiesta,
              { invita: true, amministra: false },
              "fondatore",
              persone.fondatore.identita.firma,
            ),
            "fondatore",
            1,
          ),
          uscita("anna", 5, [annaSeg]),
          invito("bruno", "anna", 8),
        ];
      },
      { utenti: ["fondatore:IA", "anna:I+X"], epoca: 0 },
    ],
    [
      "an earlier-segments list by the root counts, one by anyone else does not",
      () => [
        fondatoreVoce(),
        portata(
          creaPrima(BUNCH, t(1), ["a.kz", "b.kz"], persone.fondatore.identita.firma),
          "fondatore",
          1,
        ),
        portata(creaPrima(BUNCH, t(2), ["c.kz"], persone.anna.identita.firma), "anna", 2),
      ],
      { utenti: ["fondatore:IA"], epoca: 0, prima: 2 },
    ],
  ];

  it.each(casi)("%s", (_caso, pool, attesa) => {
    const stato = risolvi(pool());
    expect(sintesi(stato)).toEqual(attesa);
    // The arrival order changes nothing.
    const rovescio = risolvi(pool().reverse());
    expect(sintesi(rovescio)).toEqual(attesa);
    expect(rovescio.utenti.map((u) => u.id)).toEqual(stato.utenti.map((u) => u.id));
  });

  it("the revoked user's listed segments become her kept ones", () => {
    const stato = risolvi([
      fondatoreVoce(),
      invito("anna", "fondatore", 1),
      revoca("anna", "fondatore", 10, 1, { segmenti: ["b.kz", "a.kz", 7 as unknown as string] }),
    ]);
    expect([...stato.esclusi.get(persone.anna.id)!]).toEqual(["a.kz", "b.kz"]);
    expect(calcolaPolitica(stato).prima).toBeUndefined();
  });
});

describe("chains of invitations and ties between administrators", () => {
  /** People made on the spot, each with a request of her own. */
  function persona(n: number) {
    const seme = new Uint8Array(32).fill(n);
    seme[0] = 200; // apart from the four people of the other cases
    const identita = identitaDa(seme);
    const richiesta = firmaRichiesta(
      "p" + n,
      new Uint8Array(16).fill(n),
      kdfProva,
      identita,
    ).richiesta;
    return { identita, richiesta, chiave: richiesta.pubFirma, id: idUtenteDa(richiesta.pubFirma) };
  }
  type Persona = ReturnType<typeof persona>;

  /** `chi` admitted by `da` at `minuto`, in a segment that `da` signed. */
  function ammessa(chi: Persona, da: Persona | "fondatore", minuto: number, permessi: Permessi) {
    const firmatario = da === "fondatore" ? persone.fondatore : da;
    const e = creaVoceUtente(
      BUNCH,
      t(minuto),
      chi.richiesta,
      permessi,
      da === "fondatore" ? "fondatore" : da.id,
      firmatario.identita.firma,
    );
    const voce: VocePool = {
      chiave: e.chiave,
      valore: e.valore,
      origini: [{ segmento: segmento(minuto), chiave: firmatario.chiave, epoche: [0] }],
    };
    return { voce, impronta: improntaVoce((e.valore as { controfirma: string }).controfirma) };
  }

  function catena(lunghezza: number) {
    const gente = Array.from({ length: lunghezza }, (_, i) => persona(i + 1));
    const pool = [fondatoreVoce()];
    gente.forEach((p, i) =>
      pool.push(ammessa(p, i === 0 ? "fondatore" : gente[i - 1]!, i + 1, invitante).voce),
    );
    return { gente, stato: risolvi(pool) };
  }
  const invitante = { invita: true, amministra: false };

  it.each([
    [64, 64],
    [65, 64],
  ])("a chain of %i invitations from the founder: the first %i count", (lunghezza, contano) => {
    const { gente, stato } = catena(lunghezza);
    const dentro = new Set(stato.utenti.map((u) => u.id));
    expect(gente.map((p) => dentro.has(p.id))).toEqual(gente.map((_, i) => i < contano));
  });

  it("two administrators' entries for one person at the same time: the larger fingerprint counts", () => {
    const [carla, dario, ezio] = [persona(101), persona(102), persona(103)];
    const amministra = { invita: true, amministra: true };
    const daCarla = ammessa(ezio, carla, 5, { invita: true, amministra: false });
    const daDario = ammessa(ezio, dario, 5, { invita: false, amministra: false });
    const vince = daCarla.impronta > daDario.impronta ? daCarla : daDario;
    const stato = risolvi([
      fondatoreVoce(),
      ammessa(carla, "fondatore", 1, amministra).voce,
      ammessa(dario, "fondatore", 1, amministra).voce,
      daCarla.voce,
      daDario.voce,
    ]);
    const e = stato.utenti.find((u) => u.id === ezio.id)!;
    expect(e.improntaVoce).toBe(vince.impronta);
    expect(e.permessi.invita).toBe(vince === daCarla);
  });
});

describe("entries that do not count", () => {
  const casi: [string, () => VocePool][] = [
    [
      "a time far in the future",
      () => invito("anna", "fondatore", 1, { invita: true }, "9999-01-01T00:00:00.000Z"),
    ],
    ["a time that is not a time", () => invito("anna", "fondatore", 1, { invita: true }, "~")],
    [
      "a time without milliseconds",
      () => invito("anna", "fondatore", 1, { invita: true }, "2026-03-01T09:01:00Z"),
    ],
    [
      "a time two days after its segment",
      () => invito("anna", "fondatore", 1, { invita: true }, t(1 + 2 * 24 * 60)),
    ],
    [
      "an entry of another Bunch",
      () => invito("anna", "fondatore", 1, { invita: true }, t(1), ALTRO_BUNCH),
    ],
    [
      "an entry under a key its members do not give",
      () => ({
        ...invito("anna", "fondatore", 1, { invita: true }),
        chiave: "u:" + persone.anna.id + ":" + t(2),
      }),
    ],
    [
      "an altered permission",
      () => {
        const v = invito("anna", "fondatore", 1);
        return { ...v, valore: { ...(v.valore as object), amministra: true } };
      },
    ],
    [
      "a grant brought only by a segment of someone else",
      () => ({
        ...invito("anna", "fondatore", 1, { invita: true }),
        origini: [{ segmento: segmento(1), chiave: persone.carla.chiave, epoche: [0] }],
      }),
    ],
    ["a value that is not an object", () => ({ chiave: "u:x:y", valore: "testo", origini: [] })],
    ["a null value", () => ({ chiave: "__proto__", valore: null, origini: [] })],
    ["an array", () => ({ chiave: "constructor", valore: [1, 2], origini: [] })],
    [
      "members hidden behind a prototype",
      () => ({
        chiave: "u:x",
        valore: JSON.parse('{"t":"2026-03-01T09:00:00.000Z","__proto__":{"tipo":"utente"}}'),
        origini: [],
      }),
    ],
  ];

  it.each(casi)("%s", (_caso, voce) => {
    expect(sintesi(risolvi([fondatoreVoce(), voce()])).utenti).toEqual(["fondatore:IA"]);
  });

  it("a grant a day ahead of its segment counts", () => {
    const stato = risolvi([
      fondatoreVoce(),
      invito("anna", "fondatore", 1, { invita: true }, t(1 + 24 * 60)),
    ]);
    expect(sintesi(stato).utenti).toEqual(["fondatore:IA", "anna:I"]);
  });

  it("the founder's later change counts where a forged date did not", () => {
    const stato = risolvi([
      fondatoreVoce(),
      invito("anna", "fondatore", 1, { invita: true }),
      invito("anna", "fondatore", 2, { amministra: true }, "9999-01-01T00:00:00.000Z"),
      invito("anna", "fondatore", 30, { invita: true, amministra: true }),
    ]);
    expect(sintesi(stato).utenti).toEqual(["fondatore:IA", "anna:IA"]);
  });

  it("without a trust root nobody counts", () => {
    expect(
      risolviUtenti(BUNCH, [fondatoreVoce(), invito("anna", "fondatore", 1)], undefined).utenti,
    ).toEqual([]);
  });

  it("entries gathered from stored versions keep their own keys and add origins once", () => {
    const pool: Pool = new Map();
    const f = fondatoreVoce();
    const voci = JSON.parse(
      `{"__proto__":{"t":"x"},${JSON.stringify(f.chiave)}:${JSON.stringify(f.valore)}}`,
    );
    const origine = f.origini[0]!;
    aggiungiVoci(pool, voci, origine);
    aggiungiVoci(pool, voci, origine);
    aggiungiVoci(pool, voci, { ...origine, segmento: segmento(3) });
    aggiungiVoci(pool, "non un oggetto", origine);
    expect(Object.getPrototypeOf({})).toBe(Object.prototype);
    expect([...pool.values()].map((v) => [v.chiave, v.origini.length])).toEqual([
      ["__proto__", 2],
      [f.chiave, 2],
    ]);
    expect(sintesi(risolvi([...pool.values()])).utenti).toEqual(["fondatore:IA"]);
  });
});

describe("what the rest of the engine asks", () => {
  it("the founder behind the root even before the founder entry arrives", () => {
    const vuoto = risolvi([]);
    expect(risolviFirmatario(vuoto, persone.fondatore.chiave, persone.fondatore.chiave)?.id).toBe(
      "fondatore",
    );
    expect(risolviFirmatario(vuoto, persone.fondatore.chiave, persone.anna.chiave)).toBeUndefined();
    expect(utentiAttivi(vuoto)).toBe(false);
    expect(multiutente(vuoto)).toBe(false);
  });

  it("a revoked administrator is still the author of what she wrote as one", () => {
    const stato = risolvi([
      fondatoreVoce(),
      invito("anna", "fondatore", 1, { amministra: true }),
      invito("bruno", "fondatore", 1, { invita: true }),
      revoca("anna", "fondatore", 10, 1),
    ]);
    expect(risolviFirmatario(stato, persone.fondatore.chiave, persone.anna.chiave)?.revocato).toBe(
      true,
    );
    expect(autoreAmministra(stato, persone.fondatore.chiave, persone.anna.chiave)).toBe(true);
    expect(autoreAmministra(stato, persone.fondatore.chiave, persone.bruno.chiave)).toBe(false);
    expect(autoreAmministra(stato, persone.fondatore.chiave, persone.fondatore.chiave)).toBe(true);
    expect(multiutente(stato)).toBe(true);
  });

  it("compares policies by members", () => {
    const nessuno = () => new Map<string, Set<string>>();
    const a = {
      prima: new Set(["a", "b"]),
      esclusi: new Map([["u1", new Set(["x"])]]),
      usciti: nessuno(),
    };
    expect(
      stessaPolitica(a, {
        prima: new Set(["b", "a"]),
        esclusi: new Map([["u1", new Set(["x"])]]),
        usciti: nessuno(),
      }),
    ).toBe(true);
    expect(stessaPolitica(a, { esclusi: a.esclusi, usciti: nessuno() })).toBe(false);
    expect(
      stessaPolitica(a, {
        prima: a.prima,
        esclusi: new Map([["u1", new Set()]]),
        usciti: nessuno(),
      }),
    ).toBe(false);
    expect(
      stessaPolitica(
        { esclusi: nessuno(), usciti: nessuno() },
        { esclusi: nessuno(), usciti: nessuno() },
      ),
    ).toBe(true);
  });
});

describe("changing permissions", () => {
  function stato(): StatoUtenti {
    return risolvi([
      fondatoreVoce(),
      invito("anna", "fondatore", 1, { invita: true, amministra: true }),
      invito("bruno", "anna", 2, { invita: true }),
      invito("carla", "fondatore", 2, { amministra: true }),
      revoca("bruno", "carla", 10, 1),
    ]);
  }

  function errore(f: () => unknown): string {
    try {
      f();
    } catch (e) {
      expect(e).toBeInstanceOf(ErroreCassaforte);
      return (e as Error).message;
    }
    return "nessun errore";
  }

  it.each([
    ["one's own permissions", "anna", "anna", messaggiPermessi.propri],
    ["by someone who does not administer", "bruno", "anna", messaggiPermessi.nonAmministri],
    ["of the founder", "anna", "fondatore", messaggiPermessi.nonTrovato],
    ["of a revoked user", "anna", "bruno", messaggiPermessi.nonTrovato],
    ["of an administrator who revoked someone", "anna", "carla", messaggiPermessi.haAgito("carla")],
  ])("refuses a change of %s", (_caso, io, chi, messaggio) => {
    const s = stato();
    expect(
      errore(() =>
        pianoCambioPermessi(s, persone[io as Nome].id, persone[chi as Nome].id, {
          invita: false,
          amministra: false,
        }),
      ),
    ).toBe(messaggio);
  });

  it("refuses demoting an administrator whose shared edits count", () => {
    const s = risolvi([fondatoreVoce(), invito("anna", "fondatore", 1, { amministra: true })]);
    const f = () =>
      pianoCambioPermessi(
        s,
        "fondatore",
        persone.anna.id,
        { invita: true, amministra: false },
        new Set([persone.anna.id]),
      );
    expect(errore(f)).toBe(messaggiPermessi.haAgito("anna"));
  });

  it("demotes an administrator who never acted and signs her guests again", () => {
    const s = risolvi([
      fondatoreVoce(),
      invito("anna", "fondatore", 1, { invita: true, amministra: true }),
      invito("bruno", "anna", 2, { invita: true }),
    ]);
    const piano = pianoCambioPermessi(s, "fondatore", persone.anna.id, {
      invita: true,
      amministra: false,
    });
    expect(piano.permessi).toEqual({ invita: true, amministra: false });
    expect(piano.daRifirmare.map((u) => u.id)).toEqual([persone.bruno.id]);
    expect(
      pianoCambioPermessi(s, "fondatore", persone.anna.id, { invita: true, amministra: true })
        .daRifirmare,
    ).toEqual([]);
  });
});

describe("approving a request", () => {
  let nuova: Richiesta;
  let pesante: Richiesta;

  beforeAll(() => {
    const identita = identitaDa(new Uint8Array(32).fill(5));
    nuova = firmaRichiesta(
      "Dario",
      new Uint8Array(16),
      { ops: 6, mem: 268435456 },
      identita,
    ).richiesta;
    pesante = firmaRichiesta(
      "Dario",
      new Uint8Array(16),
      { ops: 7, mem: 8192 },
      identita,
    ).richiesta;
  });

  function condiviso(...altre: VocePool[]): StatoUtenti {
    return risolvi([
      fondatoreVoce(),
      portata(creaPrima(BUNCH, t(1), [], persone.fondatore.identita.firma), "fondatore", 1),
      invito("anna", "fondatore", 1, { invita: true }),
      invito("bruno", "fondatore", 1),
      invito("carla", "fondatore", 1, { amministra: true }),
      ...altre,
    ]);
  }

  function errore(f: () => unknown): string {
    try {
      f();
    } catch (e) {
      expect(e).toBeInstanceOf(ErroreCassaforte);
      return (e as Error).message;
    }
    return "nessun errore";
  }

  const nessuno = { invita: false, amministra: false };
  it.each<[string, () => unknown, string]>([
    [
      "a fingerprint read wrong",
      () => pianoApprovazione(condiviso(), "fondatore", nuova, "AAAA-AAAA-AAAA-AAAA", nessuno, 0),
      messaggiApprovazione.impronta,
    ],
    [
      "a request of 7 passes",
      () =>
        pianoApprovazione(
          condiviso(),
          "fondatore",
          pesante,
          improntaChiave(pesante.pubFirma),
          nessuno,
          0,
        ),
      messaggiApprovazione.pesante,
    ],
    [
      "by a user without permissions",
      () =>
        pianoApprovazione(
          condiviso(),
          persone.bruno.id,
          nuova,
          improntaChiave(nuova.pubFirma),
          nessuno,
          0,
        ),
      messaggiApprovazione.nonInvita,
    ],
    [
      "an inviter granting administration",
      () =>
        pianoApprovazione(
          condiviso(),
          persone.anna.id,
          nuova,
          improntaChiave(nuova.pubFirma),
          { invita: false, amministra: true },
          0,
        ),
      messaggiApprovazione.oltre,
    ],
    [
      "an inviter after a revocation",
      () =>
        pianoApprovazione(
          condiviso(),
          persone.anna.id,
          nuova,
          improntaChiave(nuova.pubFirma),
          nessuno,
          1,
        ),
      messaggiApprovazione.dopoRevoca,
    ],
    [
      "a revoked person's request",
      () =>
        pianoApprovazione(
          condiviso(revoca("bruno", "fondatore", 10, 1)),
          "fondatore",
          persone.bruno.richiesta,
          improntaChiave(persone.bruno.chiave),
          nessuno,
          1,
        ),
      messaggiApprovazione.tolto,
    ],
    [
      "a present user",
      () =>
        pianoApprovazione(
          condiviso(),
          "fondatore",
          persone.bruno.richiesta,
          improntaChiave(persone.bruno.chiave),
          nessuno,
          0,
        ),
      messaggiApprovazione.giaDentro("bruno"),
    ],
    [
      "a first invitation by someone else than the founder",
      () =>
        pianoApprovazione(
          risolvi([fondatoreVoce(), invito("carla", "fondatore", 1, { amministra: true })]),
          persone.carla.id,
          nuova,
          improntaChiave(nuova.pubFirma),
          nessuno,
          0,
        ),
      messaggiApprovazione.primoInvito,
    ],
  ])("refuses %s", (_caso, f, messaggio) => {
    expect(errore(f)).toBe(messaggio);
  });

  it("plans a new user, with the earlier-segments list on the first invitation", () => {
    const fp = " " + improntaChiave(nuova.pubFirma).toLowerCase().replace(/-/g, " ") + " ";
    expect(
      pianoApprovazione(
        risolvi([fondatoreVoce()]),
        "fondatore",
        nuova,
        fp,
        { invita: true, amministra: false },
        0,
      ),
    ).toEqual({
      tipo: "nuovo",
      id: idUtenteDa(nuova.pubFirma),
      permessi: { invita: true, amministra: false },
      conPrima: true,
    });
    const p = pianoApprovazione(
      condiviso(),
      persone.carla.id,
      nuova,
      improntaChiave(nuova.pubFirma),
      nessuno,
      2,
    );
    expect(p).toMatchObject({ tipo: "nuovo", conPrima: false });
  });

  it("approving again a user whose block never arrived writes only the block", () => {
    const p = pianoApprovazione(
      condiviso(),
      "fondatore",
      persone.bruno.richiesta,
      improntaChiave(persone.bruno.chiave),
      nessuno,
      0,
      () => false,
    );
    expect(p.tipo === "soloBlocco" && p.utente.id).toBe(persone.bruno.id);
  });
});

describe("arrival order", () => {
  it("any order of one pool gives the same users, permissions, revocations and epoch", () => {
    const bruno = invito("bruno", "anna", 3, { invita: true });
    const pool = [
      fondatoreVoce(),
      portata(creaPrima(BUNCH, t(1), ["a.kz"], persone.fondatore.identita.firma), "fondatore", 1),
      invito("anna", "fondatore", 1, { invita: true, amministra: true }),
      bruno,
      invito("carla", "bruno", 4),
      invito("carla", "anna", 5, { invita: true }),
      invito("anna", "fondatore", 6, { invita: true }),
      revoca("anna", "fondatore", 10, 1, {
        voci: [improntaVoce((bruno.valore as { controfirma: string }).controfirma)],
      }),
      uscita("carla", 12, []),
      invito("anna", "fondatore", 2, { amministra: true }, "9999-01-01T00:00:00.000Z"),
    ];
    const forma = (s: StatoUtenti) =>
      JSON.stringify([
        s.utenti,
        s.epoca,
        [...s.esclusi].map(([k, v]) => [k, [...v].sort()]),
        [...(s.prima ?? [])],
        s.revoche,
        s.uscite,
      ]);
    const attesa = forma(risolvi(pool));
    let seme = 12345;
    const caso = () => (seme = (seme * 1103515245 + 12345) % 2 ** 31) / 2 ** 31;
    for (let giro = 0; giro < 25; giro++) {
      const mescolato = [...pool];
      for (let i = mescolato.length - 1; i > 0; i--) {
        const j = Math.floor(caso() * (i + 1));
        [mescolato[i], mescolato[j]] = [mescolato[j]!, mescolato[i]!];
      }
      expect(forma(risolvi(mescolato))).toBe(attesa);
    }
    expect(sintesi(risolvi(pool))).toEqual({
      utenti: ["fondatore:IA", "anna:I+R", "bruno:I", "carla:+X"],
      epoca: 1,
      prima: 1,
    });
  });
});

describe("key epochs", () => {
  function bloccoDi(
    chi: Nome,
    da: Nome,
    epoca: number,
    opzioni: { ops?: number; mem?: number; sale?: number; idBlocco?: string } = {},
  ) {
    const p = persone[chi];
    return creaBloccoAccesso(
      BUNCH,
      {
        id: opzioni.idBlocco ?? p.id,
        pubBox: p.richiesta.pubBox,
        pubFirma: p.chiave,
        sale: aBase64url(new Uint8Array(16).fill(opzioni.sale ?? 0)),
        ops: opzioni.ops ?? 1,
        mem: opzioni.mem ?? 8192,
      },
      new Map([[epoca, new Uint8Array(32).fill(epoca % 250)]]),
      persone.fondatore.chiave,
      { id: persone[da].id, firma: persone[da].identita.firma },
    );
  }

  function stato(...altre: VocePool[]): StatoUtenti {
    return risolvi([
      fondatoreVoce(),
      invito("anna", "fondatore", 1, { invita: true }),
      invito("carla", "fondatore", 1, { amministra: true }),
      invito("bruno", "fondatore", 1),
      ...altre,
    ]);
  }

  it("an inviter hands out epoch 0, only an administrator later ones", () => {
    const s = stato();
    const radice = persone.fondatore.chiave;
    expect(bloccoFidato(s, radice, bloccoDi("bruno", "anna", 1).blocco, 0)).toBe(true);
    expect(bloccoFidato(s, radice, bloccoDi("bruno", "anna", 1).blocco, 1)).toBe(false);
    expect(bloccoFidato(s, radice, bloccoDi("bruno", "carla", 1).blocco, 1)).toBe(true);
    expect(bloccoFidato(s, radice, bloccoDi("bruno", "fondatore", 1).blocco, 1)).toBe(true);
    const falso = { ...bloccoDi("bruno", "carla", 1).blocco, da: persone.anna.id };
    expect(bloccoFidato(s, radice, falso, 0)).toBe(false);
    const revocata = stato(revoca("carla", "fondatore", 10, 1));
    expect(bloccoFidato(revocata, radice, bloccoDi("bruno", "carla", 1).blocco, 0)).toBe(false);
  });

  it("a block claiming a far epoch moves the current one only one step", () => {
    const s = stato();
    const radice = persone.fondatore.chiave;
    expect(epocaAttuale(s, radice, undefined, [bloccoDi("bruno", "carla", 500000).blocco])).toBe(1);
    expect(epocaAttuale(s, radice, undefined, [bloccoDi("bruno", "anna", 3).blocco])).toBe(0);
    expect(epocaAttuale(s, radice, 2, [])).toBe(2);
    const dopo = stato(revoca("bruno", "fondatore", 10, 1));
    expect(epocaAttuale(dopo, radice, undefined, [bloccoDi("anna", "carla", 3).blocco])).toBe(2);
  });

  it.each([
    [6, 268435456, true],
    [7, 8192, false],
    [1, 268435457, false],
  ])(
    "a request and a block of %i passes and %i bytes: derived for and approved, %s",
    (ops, mem, ammessi) => {
      const blocco = bloccoDi("anna", "fondatore", 0, { ops, mem });
      expect(gruppiSale([{ nome: blocco.nome, blocco: blocco.blocco }]).length).toBe(
        ammessi ? 1 : 0,
      );
      const identita = identitaDa(new Uint8Array(32).fill(9));
      const r = firmaRichiesta("Dario", new Uint8Array(16), { ops, mem }, identita).richiesta;
      const piano = () =>
        pianoApprovazione(
          stato(),
          "fondatore",
          r,
          improntaChiave(r.pubFirma),
          { invita: false, amministra: false },
          0,
        );
      if (ammessi) expect(piano().tipo).toBe("nuovo");
      else expect(piano).toThrow(messaggiApprovazione.pesante);
    },
  );

  it("salt groups: remembered first, then highest epoch, then most blocks; heavy and founder blocks never", () => {
    const x = (b: ReturnType<typeof bloccoDi>) => ({ nome: b.nome, blocco: b.blocco });
    const scarse = Array.from({ length: 17 }, (_, i) =>
      x(bloccoDi("anna", "fondatore", 0, { sale: 100 + i })),
    );
    const alta = x(bloccoDi("anna", "carla", 1, { sale: 50 }));
    const doppia = [
      x(bloccoDi("anna", "fondatore", 0, { sale: 60 })),
      x(bloccoDi("anna", "anna", 0, { sale: 60 })),
    ];
    const pesante = x(bloccoDi("anna", "fondatore", 0, { sale: 70, ops: 7 }));
    const delFondatore = x(bloccoDi("anna", "fondatore", 0, { sale: 80, idBlocco: "fondatore" }));
    const altrui = x(bloccoDi("anna", "fondatore", 0, { sale: 90, idBlocco: persone.bruno.id }));
    const nota = scarse[16]!;
    const gruppi = gruppiSale(
      [...scarse, alta, ...doppia, pesante, delFondatore, altrui],
      new Set([nota.nome.slice("acc/".length)]),
    );
    const sali = gruppi.map((g) => g.sale);
    expect(sali.length).toBe(19);
    expect(sali.slice(0, 3)).toEqual([nota.blocco.sale, alta.blocco.sale, doppia[0]!.blocco.sale]);
    expect(sali.slice(3)).toEqual(scarse.slice(0, 16).map((b) => b.blocco.sale));
  });
});
