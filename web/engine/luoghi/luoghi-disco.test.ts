import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import contratto from "../../../tests/contratto/comandi.json";
import { ErroreLuogo } from "../base";
import { aBase64url, daBase64url } from "../cripto";
import { Fabbrica } from "./fabbrica";
import { FileReplica } from "./file-replica";
import {
  cercaBunch,
  chiamaComando,
  FileDisco,
  fileMorvelIn,
  impostaPuoUscire,
  inCartellaGoogleDrive,
  LuogoDisco,
  salvaConNome,
  scegliCartellaDisco,
  testoDriveDesktop,
} from "./luoghi-disco";

const canale = vi.hoisted(() => ({
  invoca: vi.fn<(nome: string, argomenti?: Record<string, unknown>) => Promise<unknown>>(),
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

const parametro = (p: unknown) =>
  typeof p === "object" && p !== null && "byte" in p
    ? daBase64url((p as { byte: string }).byte)
    : p;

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
      const inviati = canale.invoca.mock.calls.filter((c) => c[0] === caso.comando);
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

describe("Google Drive for desktop", () => {
  it("refuses appends under CloudStorage/GoogleDrive- without asking the host", async () => {
    const f = new FileDisco(
      "/Users/a/Library/CloudStorage/GoogleDrive-a@b.it/Il mio Drive/Casa.morvel",
    );
    await expect(f.accoda(10, new Uint8Array(1), 10)).rejects.toThrow(testoDriveDesktop);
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

describe("dialogs", () => {
  it("shows one dialog at a time; a second request answers null", async () => {
    let chiudi: (v: unknown) => void = () => {};
    canale.invoca.mockImplementationOnce(() => new Promise((r) => (chiudi = r)));
    const primo = scegliCartellaDisco("Dove creare il Bunch");
    expect(
      await salvaConNome("Dove salvo?", "Casa.morvel", "morvel", new Uint8Array(1)),
    ).toBeNull();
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
    expect(canale.invoca.mock.calls).toEqual([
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

  it("never overwrites a replica registered on this device", async () => {
    canale.invoca.mockResolvedValueOnce("/home/a//Casa.morvel");
    await expect(
      salvaConNome("x", "Casa.morvel", "morvel", new Uint8Array(1), ["/home/a/Casa.morvel"]),
    ).rejects.toThrow("non lo sovrascrivo");
    expect(canale.invoca).toHaveBeenCalledTimes(1);
  });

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
    [{ tipo: "browser", rif: "b" }, "non sono disponibili"],
    [{ tipo: "cartella", rif: null, formato: "file" }, "non sono disponibili"],
    [{ tipo: "nuvola", rif: "x" }, "Tipo di replica sconosciuto: «nuvola»."],
  ])("refuses %o clearly", async (copia, testo) => {
    await expect(new Fabbrica().apri(copia)).rejects.toThrow(testo);
  });

  it("finds the sibling files of a disk replica", async () => {
    canale.invoca.mockResolvedValue([
      "Lavoro.morvel",
      "Personale (2).morvel",
      "Personale-copia.morvel",
      "Personale.morvel",
    ]);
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
    canale.invoca.mockRejectedValue("Lettura della cartella non riuscita");
    expect(
      await new Fabbrica().vicine({ tipo: "disco", formato: "file", rif: "/b/Personale.morvel" }),
    ).toEqual([]);
  });
});
