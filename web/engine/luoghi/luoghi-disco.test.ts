import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import contratto from "../../../tests/contratto/comandi.json";
import { ErroreLuogo } from "../base";
import { aBase64url, daBase64url } from "../cripto";
import { Fabbrica } from "./fabbrica";
import { FileReplica } from "./file-replica";
import {
  BLOCCHI_PER_CHIAMATA,
  BYTE_PER_CHIAMATA,
  cercaBunch,
  chiamaComando,
  FileDisco,
  fileMorvelIn,
  impostaPuoUscire,
  inCartellaGoogleDrive,
  LuogoDisco,
  discoDellaCopia,
  proteggiRepliche,
  sorteDellaCopia,
  salvaConNome,
  scegliCartellaDisco,
  testoDriveDesktop,
} from "./luoghi-disco";

const canale = vi.hoisted(() => ({
  invoca:
    vi.fn<
      (
        nome: string,
        argomenti?: Record<string, unknown>,
        byte?: Uint8Array | readonly Uint8Array[],
      ) => Promise<unknown>
    >(),
  inApp: vi.fn(() => true),
}));
vi.mock("./canale-ospite", () => ({
  invoca: canale.invoca,
  inApp: canale.inApp,
  ascolta: () => () => {},
}));

beforeEach(() => {
  canale.invoca.mockReset();
  canale.inApp.mockReturnValue(true);
});
afterEach(() => vi.useRealTimers());

const cartellaProva = "/tmp/contratto";
const conDir = <T>(v: T): T =>
  JSON.parse(JSON.stringify(v).replaceAll("{dir}", cartellaProva)) as T;

type Esito = { byte?: string; valore?: unknown; nulla?: boolean; errore?: string };
interface Pagina {
  oggetto?: "FileDisco" | "LuogoDisco";
  funzione?: "fileMorvelIn" | "cercaBunch" | "inCartellaGoogleDrive";
  percorso?: string;
  cartella?: string;
  metodo?: string;
  parametri?: unknown[];
  esito: Esito;
  nonInviato?: boolean;
}
interface Caso {
  nome: string;
  comando: string;
  argomenti: Record<string, unknown>;
  risposta: { byte?: string; valore?: unknown; rifiuto?: string };
  pagina?: Pagina;
}

// A fixture value with every {byte} object turned into the bytes it names.
const parametro = (p: unknown): unknown => {
  if (Array.isArray(p)) return p.map(parametro);
  if (typeof p !== "object" || p === null) return p;
  if ("byte" in p) return daBase64url((p as { byte: string }).byte);
  return Object.fromEntries(Object.entries(p).map(([k, v]) => [k, parametro(v)]));
};

/**
 * A call as the contract writes it: bytes sent raw beside the arguments
 * (the envelope) become the base64url `dati` they stand for; the parts of a
 * batch, cut by `lunghezze`, become the list `dati`.
 */
function comeJson(chiamata: unknown[]): unknown[] {
  const [nome, argomenti, byte] = chiamata as [
    string,
    Record<string, unknown>,
    Uint8Array | readonly Uint8Array[] | undefined,
  ];
  if (byte === undefined) return [nome, argomenti];
  if (byte instanceof Uint8Array) return [nome, { ...argomenti, dati: aBase64url(byte) }];
  const { lunghezze, ...resto } = argomenti;
  expect(lunghezze).toEqual(byte.map((b) => b.length));
  return [nome, { ...resto, dati: byte.map((b) => aBase64url(b)) }];
}

describe("the command contract, replayed against the disk wrappers", () => {
  const casi = (contratto.casi as Caso[]).filter((c) => c.pagina).map(conDir);

  it.each(casi.map((c) => [c.nome, c] as const))("%s", async (_nome, caso) => {
    const pagina = caso.pagina!;
    canale.invoca.mockImplementation(async (nome) => {
      // Writes first ask whether the path is inside Google Drive for desktop: here it never is.
      if (nome === "in_cartella_google_drive" && caso.comando !== nome) return false;
      if (caso.risposta.rifiuto !== undefined) throw caso.risposta.rifiuto;
      if (caso.risposta.byte !== undefined) return daBase64url(caso.risposta.byte).slice().buffer;
      return caso.risposta.valore;
    });
    const parametri = (pagina.parametri ?? []).map(parametro);
    let chiamata: Promise<unknown>;
    if (pagina.oggetto === "FileDisco") {
      const f = new FileDisco(pagina.percorso!) as unknown as Record<
        string,
        (...a: unknown[]) => Promise<unknown>
      >;
      chiamata = f[pagina.metodo!]!(...parametri);
    } else if (pagina.oggetto === "LuogoDisco") {
      const l = new LuogoDisco(pagina.cartella!) as unknown as Record<
        string,
        (...a: unknown[]) => Promise<unknown>
      >;
      chiamata = l[pagina.metodo!]!(...parametri);
    } else {
      const funzioni = { fileMorvelIn, cercaBunch, inCartellaGoogleDrive } as Record<
        string,
        (...a: never[]) => Promise<unknown>
      >;
      chiamata = funzioni[pagina.funzione!]!(...(parametri as never[]));
    }

    const atteso = pagina.esito;
    if (atteso.errore !== undefined) {
      const e = await chiamata.then(
        () => null,
        (x: unknown) => x,
      );
      expect(e).toBeInstanceOf(ErroreLuogo);
      expect((e as ErroreLuogo).message).toBe(atteso.errore);
    } else {
      const valore = await chiamata;
      if (atteso.byte !== undefined) expect(aBase64url(valore as Uint8Array)).toBe(atteso.byte);
      else if (atteso.nulla) expect(valore ?? null).toBeNull();
      else expect(valore).toEqual(atteso.valore);
    }

    if (pagina.nonInviato) {
      expect(canale.invoca).not.toHaveBeenCalled();
    } else {
      const inviati = canale.invoca.mock.calls.filter((c) => c[0] === caso.comando).map(comeJson);
      expect(inviati).toEqual([[caso.comando, caso.argomenti]]);
    }
  });
});

describe("command wrapper", () => {
  it.each([
    ["a text", "Cartella non trovata: /x", "Cartella non trovata: /x"],
    ["an error object", new Error("rete giù"), "rete giù"],
    ["anything else", 42, "errore del disco"],
  ])(
    "turns a rejection that is %s into ErroreLuogo keeping the cause",
    async (_n, rifiuto, messaggio) => {
      canale.invoca.mockRejectedValue(rifiuto);
      const e = await chiamaComando("luogo_elenca", {}).catch((x: unknown) => x);
      expect(e).toBeInstanceOf(ErroreLuogo);
      expect((e as ErroreLuogo).message).toBe(messaggio);
      expect((e as ErroreLuogo).causa).toBe(rifiuto);
    },
  );

  it("reads report an error object's rejection as a disk error", async () => {
    canale.invoca.mockRejectedValue(new Error("interno"));
    await expect(new FileDisco("/a/B.morvel").leggi()).rejects.toThrow("errore del disco");
  });

  it("never lets the exit flag fail", async () => {
    canale.invoca.mockRejectedValue("Command imposta_puo_uscire not found");
    await expect(impostaPuoUscire(false)).resolves.toBeUndefined();
  });
});

describe("replacing a replica file whole", () => {
  it.each([
    ["unconditionally", undefined, null, false],
    ["only at the length seen", 42, 42, false],
  ])("%s", async (_caso, vista, inviata, atteso) => {
    canale.invoca.mockResolvedValue(false);
    const f = new FileDisco("/a/B.morvel");
    const dati = new Uint8Array([1]);
    const scritto =
      vista === undefined ? await f.sostituisciTutto(dati) : await f.sostituisciTutto(dati, vista);
    expect(canale.invoca).toHaveBeenCalledWith(
      "file_sostituisci",
      { percorso: "/a/B.morvel", lunghezzaVista: inviata },
      new Uint8Array([1]),
    );
    expect(scritto).toBe(atteso);
  });
});

describe("reading a replica file from a position", () => {
  const busta = (testa: string, dati: string) => {
    const t = new TextEncoder().encode(testa);
    const n = new Uint8Array([0, 0, t.length >> 8, t.length & 255]);
    return new Uint8Array([...n, ...t, ...new TextEncoder().encode(dati)]);
  };

  it.each([
    {
      caso: "the length, the identity and the bytes",
      risposta: busta('{"lunghezza":13,"identita":"8:12"}', "abc"),
      esito: { lunghezza: 13, identita: "8:12", dati: "abc" },
    },
    {
      caso: "nothing new",
      risposta: busta('{"lunghezza":10,"identita":"8:12"}', ""),
      esito: { lunghezza: 10, identita: "8:12", dati: "" },
    },
    {
      caso: "a length that runs past the answer",
      risposta: new Uint8Array([0, 0, 1, 0, 123]),
      esito: null,
    },
    { caso: "fewer than four bytes", risposta: new Uint8Array([0, 0]), esito: null },
    { caso: "a header that is no JSON", risposta: busta("{lunghezza", ""), esito: null },
    {
      caso: "a negative length",
      risposta: busta('{"lunghezza":-1,"identita":"8:12"}', ""),
      esito: null,
    },
    { caso: "no identity", risposta: busta('{"lunghezza":1}', ""), esito: null },
  ])("reads $caso", async ({ risposta, esito }) => {
    canale.invoca.mockResolvedValue(risposta);
    const letta = new FileDisco("/a/B.morvel").leggiDa(10);
    if (esito === null) {
      await expect(letta).rejects.toThrow("Risposta del disco non valida: lettura parziale.");
      return;
    }
    const r = await letta;
    expect({ ...r, dati: new TextDecoder().decode(r!.dati) }).toEqual(esito);
    expect(canale.invoca).toHaveBeenCalledWith("file_leggi_da", {
      percorso: "/a/B.morvel",
      posizione: 10,
    });
  });

  it("answers null for a missing file", async () => {
    canale.invoca.mockRejectedValue("__non_trovato__");
    expect(await new FileDisco("/a/B.morvel").leggiDa(0)).toBeNull();
  });
});

describe("an append to a disk file", () => {
  it("sends what was seen only when given, beside the same arguments as ever", async () => {
    canale.invoca.mockImplementation(async (nome) => nome === "file_accoda");
    const f = new FileDisco("/a/B.morvel");
    const dati = new Uint8Array([1, 2]);
    expect(await f.accoda(5, dati, 5)).toBe(true);
    expect(
      await f.accoda(5, dati, 5, { identita: "2049:77", coda: new Uint8Array([0xfb, 0xff]) }),
    ).toBe(true);
    const chiamate = canale.invoca.mock.calls.filter((c) => c[0] === "file_accoda");
    expect(chiamate.map((c) => c[1])).toEqual([
      { percorso: "/a/B.morvel", posizione: 5, lunghezzaVista: 5 },
      {
        percorso: "/a/B.morvel",
        posizione: 5,
        lunghezzaVista: 5,
        identitaVista: "2049:77",
        codaVista: "-_8",
      },
    ]);
    expect(chiamate.map((c) => c[2])).toEqual([dati, dati]);
  });
});

describe("an append of pieces to a disk file", () => {
  it("sends the envelope of their join, the pieces copied in from where they lie", async () => {
    const { busta } = await vi.importActual<typeof import("./canale-ospite")>("./canale-ospite");
    canale.invoca.mockImplementation(async (nome) => nome === "file_accoda");
    const f = new FileDisco("/srv/altro/Casa.morvel");
    const fonte = Uint8Array.of(9, 1, 2, 3, 9);
    const parti = [new Uint8Array(0), fonte.subarray(1, 3), Uint8Array.of(3), fonte.subarray(4, 4)];
    expect(await f.accodaParti(5, parti, 7)).toBe(true);
    expect(await f.accoda(5, Uint8Array.of(1, 2, 3), 7)).toBe(true);
    const [aParti, unito] = canale.invoca.mock.calls
      .filter(([nome]) => nome === "file_accoda")
      .map(([, argomenti, byte]) => busta(argomenti!, byte instanceof Uint8Array ? [byte] : byte!));
    expect(aParti).toEqual(unito);
  });

  it("carries what was seen, as the joined append does", async () => {
    canale.invoca.mockImplementation(async (nome) => nome === "file_accoda");
    const f = new FileDisco("/a/B.morvel");
    const visto = { identita: "2049:77", coda: new Uint8Array([0xfb, 0xff]) };
    expect(await f.accodaParti(5, [Uint8Array.of(1), Uint8Array.of(2)], 5, visto)).toBe(true);
    expect(await f.accoda(5, Uint8Array.of(1, 2), 5, visto)).toBe(true);
    const argomenti = canale.invoca.mock.calls
      .filter(([nome]) => nome === "file_accoda")
      .map(([, a]) => a);
    expect(argomenti[0]).toEqual(argomenti[1]);
    expect(argomenti[0]).toMatchObject({ identitaVista: "2049:77", codaVista: "-_8" });
  });
});

describe("Google Drive for desktop", () => {
  it("refuses appends under CloudStorage/GoogleDrive- without asking the host", async () => {
    const f = new FileDisco(
      "/Users/a/Library/CloudStorage/GoogleDrive-a@b.it/Il mio Drive/Casa.morvel",
    );
    await expect(f.accoda(10, new Uint8Array(1), 10)).rejects.toThrow(testoDriveDesktop);
    await expect(f.accodaParti(10, [new Uint8Array(1)], 10)).rejects.toThrow(testoDriveDesktop);
    expect(canale.invoca).not.toHaveBeenCalled();
  });

  it("asks the host once per path and remembers the answer", async () => {
    canale.invoca.mockImplementation(async (nome) => nome === "in_cartella_google_drive");
    const luogo = new LuogoDisco("/media/g/Drive condiviso/Bunch");
    await expect(luogo.scriviSeNonEsiste("seg/a.kz", new Uint8Array(1))).rejects.toThrow(
      testoDriveDesktop,
    );
    await expect(luogo.scriviSeNonEsiste("seg/b.kz", new Uint8Array(1))).rejects.toThrow(
      testoDriveDesktop,
    );
    expect(canale.invoca.mock.calls.map((c) => c[0])).toEqual(["in_cartella_google_drive"]);
  });

  it("still replaces and deletes there, and counts a failed test as outside", async () => {
    canale.invoca.mockImplementation(async (nome) => {
      if (nome === "in_cartella_google_drive") throw "rotto";
      return nome === "file_accoda" ? true : null;
    });
    const f = new FileDisco("/srv/altro/Casa.morvel");
    await f.sostituisciConLapide(new Uint8Array(1));
    await f.distruggi();
    expect(await f.accoda(0, new Uint8Array(1), 0)).toBe(true);
  });
});

describe("many blocks into a disk place", () => {
  const blocco = (nome: string, n: number) => ({ nome, dati: new Uint8Array(n).fill(7) });

  it("sends them raw in calls of bounded size and adds up what each wrote", async () => {
    canale.invoca.mockImplementation(async (nome, argomenti) =>
      nome === "luogo_scrivi_molti" ? (argomenti!.percorsi as string[]).length - 1 : false,
    );
    const grande = BYTE_PER_CHIAMATA / 2 + 1;
    const blocchi = [blocco("seg/a.kz", grande), blocco("seg/b.kz", grande), blocco("c.kz", 3)];
    expect(await new LuogoDisco("/home/a/Bunch").scriviMolti(blocchi)).toBe(1);
    const molti = canale.invoca.mock.calls.filter((c) => c[0] === "luogo_scrivi_molti");
    // Two blocks over half the bound each do not share a call.
    expect(molti.map((c) => c[1])).toEqual([
      { cartella: "/home/a/Bunch", percorsi: ["seg/a.kz"], lunghezze: [grande] },
      { cartella: "/home/a/Bunch", percorsi: ["seg/b.kz", "c.kz"], lunghezze: [grande, 3] },
    ]);
    const parti = molti[1]![2] as Uint8Array[];
    expect(parti).toHaveLength(2);
    expect(parti[0]).toBe(blocchi[1]!.dati);
    expect(parti[1]).toBe(blocchi[2]!.dati);
  });

  it("cuts a long list by the number of blocks too", async () => {
    canale.invoca.mockImplementation(async (nome, argomenti) =>
      nome === "luogo_scrivi_molti" ? (argomenti!.percorsi as string[]).length : false,
    );
    const blocchi = Array.from({ length: BLOCCHI_PER_CHIAMATA + 1 }, (_, i) =>
      blocco(`seg/${i}.kz`, 1),
    );
    expect(await new LuogoDisco("/home/a/Bunch").scriviMolti(blocchi)).toBe(blocchi.length);
    const molti = canale.invoca.mock.calls.filter((c) => c[0] === "luogo_scrivi_molti");
    expect(molti.map((c) => (c[1]!.percorsi as string[]).length)).toEqual([
      BLOCCHI_PER_CHIAMATA,
      1,
    ]);
  });

  it("refuses a bad name, or a Drive for desktop folder, before sending anything", async () => {
    canale.invoca.mockImplementation(async (nome) => nome === "in_cartella_google_drive");
    const luogo = new LuogoDisco("/media/condiviso/Bunch");
    await expect(luogo.scriviMolti([blocco("seg/a.kz", 1), blocco("../x", 1)])).rejects.toThrow(
      "Percorso non valido: ../x",
    );
    expect(canale.invoca).not.toHaveBeenCalled();
    await expect(luogo.scriviMolti([blocco("seg/a.kz", 1)])).rejects.toThrow(testoDriveDesktop);
    expect(canale.invoca.mock.calls.map((c) => c[0])).toEqual(["in_cartella_google_drive"]);
    // Nothing to write is no call at all.
    expect(await luogo.scriviMolti([])).toBe(0);
  });

  /**
   * A host folder that writes each block only if its name is free: a name
   * already taken (by the same block or by a foreign file) answers false and
   * keeps what is there; a name in `guasti` fails with the host's text after
   * the blocks before it are written, as the host does.
   */
  function cartellaFinta(iniziale: Record<string, string>, guasti: readonly string[]) {
    const file = new Map(Object.entries(iniziale).map(([k, v]) => [k, v]));
    const scrivi = (percorso: string, dati: Uint8Array): boolean => {
      if (guasti.includes(percorso)) throw `Scrittura non riuscita (${percorso}): disco pieno`;
      if (file.has(percorso)) return false;
      // Each test block is filled with one value: its length and that value tell them apart.
      file.set(percorso, `${dati.length}:${dati[0] ?? ""}`);
      return true;
    };
    canale.invoca.mockImplementation(async (nome, argomenti, byte) => {
      if (nome === "luogo_scrivi_se_non_esiste")
        return scrivi(argomenti!.percorso as string, byte as Uint8Array);
      if (nome === "luogo_scrivi_molti") {
        const parti = byte as readonly Uint8Array[];
        return (argomenti!.percorsi as string[]).filter((p, i) => scrivi(p, parti[i]!)).length;
      }
      return false;
    });
    return file;
  }

  const molti = (n: number, dimensione = 1) =>
    Array.from({ length: n }, (_, i) => ({
      nome: `seg/${i}.kz`,
      dati: new Uint8Array(dimensione).fill(i % 251),
    }));
  interface CasoMolti {
    caso: string;
    blocchi: { nome: string; dati: Uint8Array }[];
    presenti?: Record<string, string>;
    guasti?: string[];
  }
  it.each<CasoMolti>([
    { caso: "none", blocchi: [] },
    { caso: "all new", blocchi: [blocco("seg/a.kz", 2), blocco("b.kz", 0), blocco("c.kz", 3)] },
    {
      caso: "one already present",
      presenti: { "seg/a.kz": "7" },
      blocchi: [blocco("seg/a.kz", 1), blocco("seg/b.kz", 1)],
    },
    {
      caso: "a foreign file under a block's name",
      presenti: { "seg/b.kz": "un file di un altro" },
      blocchi: [blocco("seg/a.kz", 1), blocco("seg/b.kz", 1), blocco("seg/c.kz", 1)],
    },
    { caso: "the same block twice", blocchi: [blocco("seg/a.kz", 1), blocco("seg/a.kz", 1)] },
    {
      caso: "more blocks than one call carries, some present",
      presenti: { "seg/0.kz": "x", [`seg/${BLOCCHI_PER_CHIAMATA}.kz`]: "y" },
      blocchi: molti(BLOCCHI_PER_CHIAMATA + 2),
    },
    {
      caso: "more bytes than one call carries",
      blocchi: molti(3, BYTE_PER_CHIAMATA / 2),
    },
    {
      caso: "a failure in a later call",
      guasti: [`seg/${BLOCCHI_PER_CHIAMATA + 1}.kz`],
      blocchi: molti(BLOCCHI_PER_CHIAMATA + 3),
    },
  ])("answers as one block at a time would: $caso", async ({ blocchi, presenti, guasti }) => {
    const esito = (p: Promise<number>) =>
      p.then(
        (n) => ({ n }),
        (e: unknown) => ({ errore: (e as Error).message }),
      );
    const luogo = new LuogoDisco("/home/a/Bunch");

    const uno = cartellaFinta(presenti ?? {}, guasti ?? []);
    const unoAllaVolta = await esito(
      (async () => {
        let n = 0;
        for (const b of blocchi) if (await luogo.scriviSeNonEsiste(b.nome, b.dati)) n++;
        return n;
      })(),
    );
    const tutti = cartellaFinta(presenti ?? {}, guasti ?? []);
    const insieme = await esito(luogo.scriviMolti(blocchi));

    expect(insieme).toEqual(unoAllaVolta);
    expect(tutti).toEqual(uno);
  });

  it("stops at a failed call, with the host's text", async () => {
    canale.invoca.mockImplementation(async (nome) => {
      if (nome === "luogo_scrivi_molti")
        throw "Scrittura non riuscita (/home/a/Bunch/seg): disco pieno";
      return false;
    });
    await expect(
      new LuogoDisco("/home/a/Bunch").scriviMolti([blocco("seg/a.kz", 1)]),
    ).rejects.toThrow("Scrittura non riuscita (/home/a/Bunch/seg): disco pieno");
  });
});

describe("dialogs", () => {
  it("shows one dialog at a time; a second request answers null", async () => {
    let chiudi: (v: unknown) => void = () => {};
    canale.invoca.mockImplementationOnce(() => new Promise((r) => (chiudi = r)));
    const primo = scegliCartellaDisco("Dove creare il Bunch");
    expect(
      await salvaConNome("Dove salvo?", "Casa.morvel", "morvel", new Uint8Array(1)),
    ).toBeNull();
    // The first dialog shows once its module has loaded.
    await vi.waitFor(() => expect(canale.invoca).toHaveBeenCalledTimes(1));
    chiudi("/home/a/Bunch");
    expect(await primo).toBe("/home/a/Bunch");
    expect(canale.invoca).toHaveBeenCalledTimes(1);
    expect(canale.invoca).toHaveBeenCalledWith("plugin:dialog|open", {
      options: { title: "Dove creare il Bunch", directory: true, multiple: false },
    });
  });

  it("frees the dialog guard when a dialog fails", async () => {
    canale.invoca.mockRejectedValueOnce("finestra chiusa").mockResolvedValueOnce(null);
    await expect(scegliCartellaDisco("x")).rejects.toBeInstanceOf(ErroreLuogo);
    expect(await scegliCartellaDisco("x")).toBeNull();
  });

  it("writes the chosen file with a replacement, asking the dialog to confirm an overwrite", async () => {
    canale.invoca
      .mockResolvedValueOnce("/home/a/Casa-trasferimento.morvel")
      .mockResolvedValueOnce(true);
    const dati = new Uint8Array([1, 2]);
    expect(
      await salvaConNome("Dove salvo il file di trasferimento?", "Casa.morvel", "morvel", dati),
    ).toBe("/home/a/Casa-trasferimento.morvel");
    expect(canale.invoca.mock.calls.map(comeJson)).toEqual([
      [
        "plugin:dialog|save",
        {
          options: {
            title: "Dove salvo il file di trasferimento?",
            defaultPath: "Casa.morvel",
            filters: [{ name: "MORVEL", extensions: ["morvel"] }],
            confirmOverwrite: true,
          },
        },
      ],
      [
        "file_sostituisci",
        { percorso: "/home/a/Casa-trasferimento.morvel", dati: "AQI", lunghezzaVista: null },
      ],
    ]);
  });

  it.each([
    ["registered, with the caller passing nothing", ["/home/a/Casa.morvel"], [], true],
    ["passed by the caller only", [], ["/home/a/Casa.morvel/"], true],
    ["registered under another spelling of the path", ["/home/a\\Casa.morvel"], [], true],
    ["not a replica", ["/home/a/Altro.morvel"], [], false],
  ] as const)(
    "a chosen path that is %s is refused or written accordingly",
    async (_caso, registrate, passate, rifiutato) => {
      proteggiRepliche(() => registrate);
      canale.invoca.mockResolvedValueOnce("/home/a//Casa.morvel").mockResolvedValueOnce(true);
      const salvataggio = salvaConNome("x", "Casa.morvel", "morvel", new Uint8Array(1), passate);
      if (rifiutato) {
        await expect(salvataggio).rejects.toThrow("non lo sovrascrivo");
        expect(canale.invoca).toHaveBeenCalledTimes(1);
      } else {
        expect(await salvataggio).toBe("/home/a//Casa.morvel");
        expect(canale.invoca).toHaveBeenCalledTimes(2);
      }
      proteggiRepliche(() => []);
    },
  );

  it("treats an empty path from the save dialog as cancelled", async () => {
    canale.invoca.mockResolvedValueOnce("");
    expect(await salvaConNome("x", "a.xlsx", "xlsx", new Uint8Array(1))).toBeNull();
    expect(canale.invoca).toHaveBeenCalledTimes(1);
  });
});

describe("Fabbrica", () => {
  it("builds disk places in the app and refuses them in a browser", async () => {
    const f = new Fabbrica();
    expect(await f.apri({ tipo: "disco", rif: "/home/a/Bunch" })).toBeInstanceOf(LuogoDisco);
    const file = await f.apri({
      tipo: "disco",
      rif: "/home/a/Casa.morvel",
      formato: "file",
      descrizione: "Casa",
    });
    expect(file).toBeInstanceOf(FileReplica);
    expect(file.descrizione()).toBe("Casa");
    canale.inApp.mockReturnValue(false);
    await expect(f.apri({ tipo: "disco", rif: "/x" })).rejects.toThrow(
      "si apre solo dall'app desktop.",
    );
    await expect(f.apriFile({ tipo: "disco", rif: "/x.morvel" })).rejects.toThrow(
      "dall'app del telefono.",
    );
  });

  it("reuses memory places and files by name", async () => {
    const f = new Fabbrica();
    expect(await f.apri({ tipo: "memoria", rif: "m" })).toBe(
      await f.apri({ tipo: "memoria", rif: "m" }),
    );
    const a = await f.apriFile({ tipo: "memoria", rif: "m" });
    const b = await f.apriFile({ tipo: "memoria", rif: "m" });
    expect(a).not.toBe(b);
    expect(a.file).toBe(b.file);
  });

  it.each([
    [{ tipo: "drive", rif: "id" }, "per ora si apre dalla web app nel browser (permesso)."],
    [{ tipo: "browser", rif: "b" }, "Replica non più presente nell'archivio del browser."],
    [
      { tipo: "cartella", rif: null, formato: "file" },
      "Riferimento al file perso: aggiungilo di nuovo.",
    ],
    [{ tipo: "nuvola", rif: "x" }, "Tipo di replica sconosciuto: «nuvola»."],
  ])("refuses %o clearly", async (copia, testo) => {
    await expect(new Fabbrica().apri(copia)).rejects.toThrow(testo);
  });

  it("finds the sibling files of a disk replica", async () => {
    canale.invoca.mockResolvedValue({
      trovati: [
        "Lavoro.morvel",
        "Personale (2).morvel",
        "Personale-copia.morvel",
        "Personale.morvel",
      ],
      // A name the host could not hand over is never a sibling to open.
      saltati: ["Personale (\uFFFD).morvel"],
    });
    const vicine = await new Fabbrica().vicine({
      tipo: "disco",
      formato: "file",
      rif: "C:\\Bunch\\Personale.morvel",
    });
    expect(vicine.map((v) => v.descrizione())).toEqual([
      "C:\\Bunch\\Personale (2).morvel",
      "C:\\Bunch\\Personale-copia.morvel",
    ]);
    expect(canale.invoca).toHaveBeenCalledWith("file_morvel_in", { cartella: "C:\\Bunch" });
    expect(
      await new Fabbrica().vicine({ tipo: "disco", formato: "file", rif: "Personale.morvel" }),
    ).toEqual([]);
    canale.invoca.mockResolvedValue({ trovati: ["a\\b.morvel", "a\\b (2).morvel"], saltati: [] });
    const linux = await new Fabbrica().vicine({
      tipo: "disco",
      formato: "file",
      rif: "/home/anna/a\\b.morvel",
    });
    expect(linux.map((v) => v.descrizione())).toEqual(["/home/anna/a\\b (2).morvel"]);
    expect(canale.invoca).toHaveBeenLastCalledWith("file_morvel_in", { cartella: "/home/anna" });
    canale.invoca.mockRejectedValue("Lettura della cartella non riuscita");
    expect(
      await new Fabbrica().vicine({ tipo: "disco", formato: "file", rif: "/b/Personale.morvel" }),
    ).toEqual([]);
  });
});

describe("the mount of a disk replica, asked of the host", () => {
  const copia = (rif: string) => ({
    id: "abcdefgh",
    tipo: "disco" as const,
    descrizione: rif,
    rif,
    formato: "file" as const,
    dissociata: false,
    daAllineare: false,
    aggiunta: "",
  });
  it.each([
    ["a local disk", { tipo: "ext4", percorso: "/home/a/P.morvel" }, "distruggi", "/"],
    ["an SMB share", { tipo: "smb3", percorso: "/home/a/P.morvel" }, "lapide", null],
    ["a host that cannot tell", new Error("Lettura dei montaggi non riuscita"), "lapide", null],
  ] as const)("%s", async (_n, risposta, sorte, disco) => {
    const risponde = () =>
      risposta instanceof Error ? Promise.reject(risposta) : Promise.resolve(risposta);
    canale.invoca.mockImplementation(risponde);
    expect(await sorteDellaCopia(copia("/home/a/P.morvel"))).toBe(sorte);
    expect(await discoDellaCopia(copia("/home/a/P.morvel"))).toBe(disco);
    expect(canale.invoca).toHaveBeenCalledWith("montaggio_di", { percorso: "/home/a/P.morvel" });
  });
});
