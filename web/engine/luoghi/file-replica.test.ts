import { beforeAll, describe, expect, it, vi } from "vitest";
import { ErroreLapide, firmaContenitore } from "../base";
import { codificaUtf8, improntaHex, sodioPronto } from "../cripto";
import {
  bloccoConIntestazione,
  concatena,
  fileLapide,
  formatoLapide,
  leggiContenitore,
  scriviContenitore,
} from "../formato";
import { FileReplica } from "./file-replica";
import { fileTrasferimento } from "./trasferimento";
import { FileMemoria, LuogoMemoria } from "./memoria";

beforeAll(async () => {
  await sodioPronto();
});

const testo = (s: string) => codificaUtf8(s);
const testata = { nome: "morvel.json", dati: testo('{"formato":"morvel/1"}\n') };
const seg = (n: string, contenuto = n) => ({ nome: `seg/${n}.kz`, dati: testo(contenuto) });
const nomi = (dati: Uint8Array | null) =>
  dati === null ? [] : leggiContenitore(dati).blocchi.map((b) => b.nome);
const senzaAttesa = { attendi: async () => {} };

const testoSeiTentativi =
  "Il file del Bunch cambia di continuo mentre scrivo (altro dispositivo): riprova fra poco.";

function replicaCon(...blocchi: { nome: string; dati: Uint8Array }[]) {
  const file = new FileMemoria({ dati: scriviContenitore(blocchi) });
  return { file, replica: new FileReplica(file, senzaAttesa) };
}

describe("FileReplica reads", () => {
  it("gives the empty state for an absent or empty file", async () => {
    for (const dati of [null, new Uint8Array(0)]) {
      const s = await new FileReplica(new FileMemoria({ dati })).stato();
      expect(s).toMatchObject({ fine: 0, lunghezza: 0, illeggibile: false, lapide: null });
      expect(s.blocchi.size).toBe(0);
    }
  });

  it("lists one folder, or the top level, without the prefix", async () => {
    const { replica } = replicaCon(testata, seg("a"), seg("b"), {
      nome: "rec/r.json",
      dati: testo("r"),
    });
    expect(await replica.elenca("seg")).toEqual(["a.kz", "b.kz"]);
    expect(await replica.elenca("")).toEqual(["morvel.json"]);
    expect(await replica.elenca("acc")).toEqual([]);
  });

  it("lists whole paths folder by folder, as listing each folder and putting it in front", async () => {
    const { replica } = replicaCon(
      seg("b"),
      testata,
      { nome: "acc/x.kz", dati: testo("x") },
      seg("a"),
      { nome: "rec/r.json", dati: testo("r") },
      { nome: "segreto/s.kz", dati: testo("s") },
    );
    const cartelle = ["acc", "seg", "dep"];
    const attesi: string[] = [];
    for (const c of cartelle) for (const n of await replica.elenca(c)) attesi.push(`${c}/${n}`);
    expect(await replica.elencaPercorsi(cartelle)).toEqual(attesi);
    expect(attesi).toEqual(["acc/x.kz", "seg/b.kz", "seg/a.kz"]);
  });

  it("answers the same listing while the file is unchanged, and a new one after any append", async () => {
    const { file, replica } = replicaCon(testata, seg("a"));
    const cartelle = ["seg"];
    const prima = await replica.elencaPercorsi(cartelle);
    replica.rinfresca();
    expect(await replica.elencaPercorsi(cartelle)).toBe(prima);
    expect(await replica.elencaPercorsi(["seg", "acc"])).not.toBe(prima);
    // Its own append, then another writer's over the same file.
    await replica.scriviMolti([seg("b")]);
    const dopoPropria = await replica.elencaPercorsi(cartelle);
    expect(dopoPropria).toEqual(["seg/a.kz", "seg/b.kz"]);
    await new FileReplica(file, senzaAttesa).scriviMolti([seg("c")]);
    replica.rinfresca();
    expect(await replica.elencaPercorsi(cartelle)).toEqual(["seg/a.kz", "seg/b.kz", "seg/c.kz"]);
    expect(prima).toEqual(["seg/a.kz"]);
  });

  it("looks once more in a fresh read for a block another writer appended", async () => {
    const { file, replica } = replicaCon(testata);
    expect(await replica.leggi("seg/a.kz")).toBeNull();
    await new FileReplica(file.vistaSenzaBlocco()).scriviMolti([seg("a")]);
    expect(await replica.leggi("seg/a.kz")).toEqual(seg("a").dati);
  });

  it("refuses a path outside the rule", async () => {
    const { replica } = replicaCon(testata);
    await expect(replica.leggi("../x")).rejects.toThrow("Percorso non valido: ../x");
    await expect(replica.leggiPerCopia(["morvel.json", "../x"])).rejects.toThrow(
      "Percorso non valido: ../x",
    );
    await expect(replica.scriviMolti([{ nome: "a/b/c", dati: testo("x") }])).rejects.toThrow(
      "Percorso non valido: a/b/c",
    );
  });

  it("fails on a file that is not a Bunch and leaves it alone", async () => {
    const file = new FileMemoria({ dati: testo("ciao a tutti") });
    const replica = new FileReplica(file);
    await expect(replica.scriviMolti([testata])).rejects.toThrow("firma mancante");
    expect(file.dati).toEqual(testo("ciao a tutti"));
  });
});

describe("FileReplica writes", () => {
  it("creates a missing file only together with the header, signature first", async () => {
    const file = new FileMemoria();
    const replica = new FileReplica(file);
    await expect(replica.scriviMolti([seg("a")])).rejects.toThrow(
      "Il file della replica non c'è più (o è vuoto): non lo ricreo.",
    );
    expect(file.dati).toBeNull();
    expect(await replica.scriviMolti([testata, seg("a")])).toBe(2);
    expect(file.dati!.subarray(0, 10)).toEqual(firmaContenitore);
    expect(nomi(file.dati)).toEqual(["morvel.json", "seg/a.kz"]);
  });

  // Names in ascending order are known to be distinct without a set of them.
  it.each([
    ["in order, the repeat next to it", ["a", "a", "b"], ["a", "b"]],
    ["out of order, the repeat apart", ["b", "a", "b"], ["b", "a"]],
    ["in order, none repeated", ["a", "b", "c"], ["a", "b", "c"]],
    ["in order, one already there", ["a", "h", "z"], ["a", "z"]],
  ])("writes each name once (%s)", async (_, dati, scritti) => {
    const { file, replica } = replicaCon(testata, seg("h"));
    const blocchi = dati.map((n, i) => seg(n, `${n}${i}`));
    expect(await replica.scriviMolti(blocchi)).toBe(scritti.length);
    expect(nomi(file.dati)).toEqual([
      "morvel.json",
      "seg/h.kz",
      ...scritti.map((n) => `seg/${n}.kz`),
    ]);
    // The first of a repeated name is the one written.
    for (const n of scritti)
      expect(await replica.leggi(`seg/${n}.kz`)).toEqual(seg(n, `${n}${dati.indexOf(n)}`).dati);
  });

  it("answers what it wrote into a new file even when the look at it afterwards fails", async () => {
    const file = new FileMemoria();
    const replica = new FileReplica(file, senzaAttesa);
    const leggiDa = file.leggiDa.bind(file);
    vi.spyOn(file, "leggiDa").mockImplementation(async (posizione) => {
      if (file.dati !== null) throw new Error("disco sparito");
      return leggiDa(posizione);
    });
    expect(await replica.scriviMolti([testata, seg("a")])).toBe(2);
    expect(nomi(file.dati)).toEqual(["morvel.json", "seg/a.kz"]);
  });

  it("answers 0 without the lock when nothing is new", async () => {
    const { file, replica } = replicaCon(testata, seg("a"));
    const conBlocco = vi.spyOn(file, "conBlocco");
    expect(await replica.scriviMolti([seg("a"), testata])).toBe(0);
    expect(conBlocco).not.toHaveBeenCalled();
  });

  it.each([
    ["appends", false],
    ["rewrites", true],
  ])(
    "refuses the whole batch when one block's bytes do not match its name (%s)",
    async (_, soloRiscrittura) => {
      // Read back, such a frame would be discarded: the block would be lost unseen.
      const hashed = (hlc: string, dati: Uint8Array) => ({
        nome: `seg/${hlc}.0000.provaaaa_${improntaHex(dati)}.kz`,
        dati,
      });
      const sano = hashed("000000001", testo("sano"));
      const guasto = { ...hashed("000000002", testo("vero")), dati: testo("falso") };
      const file = new FileMemoria({ dati: scriviContenitore([testata]), soloRiscrittura });
      const prima = file.dati!.slice();
      await expect(new FileReplica(file).scriviMolti([sano, guasto])).rejects.toThrow(
        `Il contenuto del blocco ${guasto.nome} non corrisponde al suo nome (guasto): non lo scrivo.`,
      );
      expect(file.dati).toEqual(prima);
      expect(await new FileReplica(file).scriviMolti([sano])).toBe(1);
      expect(nomi(file.dati)).toEqual(["morvel.json", sano.nome]);
    },
  );

  it("takes the rewrite path for a file that cannot append", async () => {
    const file = new FileMemoria({ dati: scriviContenitore([testata]), soloRiscrittura: true });
    expect(file.accoda).toBeUndefined();
    expect(await new FileReplica(file).scriviMolti([seg("a")])).toBe(1);
    expect(nomi(file.dati)).toEqual(["morvel.json", "seg/a.kz"]);
  });

  it("cuts a torn tail that stood still during the wait", async () => {
    const torn = bloccoConIntestazione(seg("rotto")).subarray(0, 12);
    const file = new FileMemoria({ dati: concatena([scriviContenitore([testata]), torn]) });
    const attese: number[] = [];
    const replica = new FileReplica(file, { attendi: async (ms) => void attese.push(ms) });
    expect(await replica.scriviMolti([seg("a")])).toBe(1);
    expect(attese).toEqual([500]);
    const r = leggiContenitore(file.dati!);
    expect(r.blocchi.map((b) => b.nome)).toEqual(["morvel.json", "seg/a.kz"]);
    expect(r.troncato).toBe(false);
  });

  it("gives up after six waits on a tail that keeps growing, writing nothing", async () => {
    const base = scriviContenitore([testata]);
    const inArrivo = bloccoConIntestazione(seg("lento", "x".repeat(100)));
    const file = new FileMemoria({ dati: concatena([base, inArrivo.subarray(0, 6)]) });
    const altro = file.vistaSenzaBlocco();
    let attese = 0;
    const replica = new FileReplica(file, {
      attendi: async () => {
        attese++;
        altro.dati = concatena([base, inArrivo.subarray(0, 6 + attese)]);
      },
    });
    await expect(replica.scriviMolti([seg("a")])).rejects.toThrow(testoSeiTentativi);
    expect(attese).toBe(6);
    expect(nomi(file.dati)).toEqual(["morvel.json"]);
  });

  it("reads around a damaged middle length, and neither writes nor rewrites the file", async () => {
    const guasta = bloccoConIntestazione(seg("x"));
    new DataView(guasta.buffer).setUint32(0, 60000, false);
    const dati = concatena([scriviContenitore([testata]), guasta, bloccoConIntestazione(seg("b"))]);
    const file = new FileMemoria({ nome: "casa.morvel", dati });
    const replica = new FileReplica(file, senzaAttesa);
    expect(await replica.elenca("seg")).toEqual(["b.kz"]);
    const messaggio = await replica.danno();
    expect(messaggio).toContain("«casa.morvel» è danneggiato in mezzo");
    await expect(replica.scriviMolti([seg("a")])).rejects.toThrow(messaggio!);
    await expect(replica.riscriviSenza(["seg/b.kz"])).rejects.toThrow(messaggio!);
    expect(file.dati).toEqual(dati);
  });

  it("takes the real block after a planted frame of its name, and reads the real bytes", async () => {
    const vero = testo("vero");
    const nome = `seg/0mxlelhct.0001.q76w00xk_${improntaHex(vero)}.kz`;
    const file = new FileMemoria({
      dati: concatena([
        scriviContenitore([testata]),
        bloccoConIntestazione({ nome, dati: testo("finto") }),
      ]),
    });
    const replica = new FileReplica(file, senzaAttesa);
    expect(await replica.leggi(nome)).toBeNull();
    expect(await replica.scriviMolti([{ nome, dati: vero }])).toBe(1);
    expect(await replica.leggi(nome)).toEqual(vero);
  });

  it("refuses every write into a tombstone", async () => {
    const lapide = fileLapide({
      formato: "morvel-lapide/1",
      bunch: "B",
      etichetta: "Casa",
      quando: "2025-03-05T09:07:00.000Z",
      dispositivo: "abcdefgh",
      nomeDispositivo: "Portatile",
      prova: "p",
    });
    const file = new FileMemoria({ dati: lapide });
    const replica = new FileReplica(file);
    expect((await replica.stato()).illeggibile).toBe(true);
    await expect(replica.scriviMolti([testata])).rejects.toBeInstanceOf(ErroreLapide);
    await expect(replica.riscriviSenza(["lapide.json"])).rejects.toBeInstanceOf(ErroreLapide);
    expect(file.dati).toEqual(lapide);
  });
});

describe("compare-and-append races", () => {
  /** A file where another device appends one block between each read and the append that follows it. */
  function conConcorrente(volte: number) {
    const file = new FileMemoria({ dati: scriviContenitore([testata]) });
    const altro = new FileReplica(file.vistaSenzaBlocco());
    let n = 0;
    const accoda = file.accoda!;
    file.accoda = async (posizione, dati, lunghezzaVista) => {
      if (n < volte) await altro.scriviMolti([seg(`altro${n++}`)]);
      return accoda(posizione, dati, lunghezzaVista);
    };
    return file;
  }

  it("re-reads and appends after a lost comparison, keeping the other writer's block", async () => {
    const file = conConcorrente(1);
    expect(await new FileReplica(file).scriviMolti([seg("mio")])).toBe(1);
    expect(nomi(file.dati)).toEqual(["morvel.json", "seg/altro0.kz", "seg/mio.kz"]);
  });

  it("gives up after six lost comparisons with nothing of its own written", async () => {
    const file = conConcorrente(6);
    await expect(new FileReplica(file).scriviMolti([seg("mio")])).rejects.toThrow(
      testoSeiTentativi,
    );
    expect(nomi(file.dati)).not.toContain("seg/mio.kz");
    expect(nomi(file.dati)).toHaveLength(7);
  });

  it("keeps both blocks when two devices write at once", async () => {
    const file = new FileMemoria({ dati: scriviContenitore([testata]) });
    const a = new FileReplica(file);
    const b = new FileReplica(file.vistaSenzaBlocco());
    await Promise.all([
      a.scriviMolti([seg("a")]),
      b.scriviMolti([seg("b")]),
      a.scriviMolti([seg("c")]),
    ]);
    expect(new Set(nomi(file.dati))).toEqual(
      new Set(["morvel.json", "seg/a.kz", "seg/b.kz", "seg/c.kz"]),
    );
  });
});

describe("rewrites, tombstones, deletion and export", () => {
  it("removes the named blocks and counts them; names not there change nothing", async () => {
    const { file, replica } = replicaCon(
      testata,
      { nome: "copia.json", dati: testo("c") },
      seg("a"),
    );
    const prima = file.dati;
    expect(await replica.riscriviSenza(["rec/x.json"])).toBe(0);
    expect(file.dati).toBe(prima);
    expect(await replica.riscriviSenza(["copia.json", "rec/x.json"])).toBe(1);
    expect(nomi(file.dati)).toEqual(["morvel.json", "seg/a.kz"]);
  });

  it("on the disk removes blocks by a replacement compared on length, never an append at 0", async () => {
    const { file, replica } = replicaCon(
      testata,
      { nome: "copia.json", dati: testo("c") },
      seg("a"),
    );
    const lunghezza = file.dati!.length;
    const accodaVero = file.accoda!;
    const accoda = vi.fn(accodaVero);
    let altroScrittore = true;
    const sostituisci = vi.fn(async (dati: Uint8Array, vista?: number) => {
      // The first try meets a writer that got in between: the host answers false.
      if (altroScrittore) {
        altroScrittore = false;
        return false;
      }
      if (vista !== file.dati!.length) return false;
      return accodaVero(0, dati, vista);
    });
    Object.assign(file, { tipo: "disco", accoda, sostituisciTutto: sostituisci });
    expect(await replica.riscriviSenza(["copia.json"])).toBe(1);
    expect(sostituisci).toHaveBeenCalledTimes(2);
    expect(sostituisci.mock.calls.map((c) => c[1])).toEqual([lunghezza, lunghezza]);
    expect(accoda).not.toHaveBeenCalled();
    expect(nomi(file.dati)).toEqual(["morvel.json", "seg/a.kz"]);
  });

  it("refuses to rewrite while the tail is torn", async () => {
    const file = new FileMemoria({
      dati: concatena([scriviContenitore([testata, seg("a")]), new Uint8Array([0])]),
    });
    await expect(new FileReplica(file).riscriviSenza(["seg/a.kz"])).rejects.toThrow(
      "Il file sta ancora ricevendo dati (sincronizzazione in corso): riprova fra poco.",
    );
  });

  it("replaces by a tombstone and checks that it took", async () => {
    const { file, replica } = replicaCon(testata);
    const lapide = fileLapide({
      formato: "morvel-lapide/1",
      bunch: "B",
      etichetta: "",
      quando: "x",
      dispositivo: "",
      nomeDispositivo: "",
      prova: "p",
    });
    await replica.sostituisciConLapide(lapide);
    expect((await replica.lapide())?.bunch).toBe("B");
    file.sostituisciConLapide = async () => {};
    await expect(replica.sostituisciConLapide(lapide)).resolves.toBe(true);
    const { replica: altra, file: altroFile } = replicaCon(testata);
    altroFile.sostituisciConLapide = async () => {};
    await expect(altra.sostituisciConLapide(lapide)).rejects.toThrow(
      "La lapide non risulta scritta: riprova.",
    );
  });

  it.each([
    { caso: "an appendable file", soloRiscrittura: false },
    { caso: "a file that is only rewritten", soloRiscrittura: true },
  ])("replaces $caso only while it keeps the length that was seen", async ({ soloRiscrittura }) => {
    const prima = scriviContenitore([testata, seg("a")]);
    const file = new FileMemoria({ dati: prima, soloRiscrittura });
    const replica = new FileReplica(file, senzaAttesa);
    const nuovo = scriviContenitore([testata, seg("b")]);
    await expect(replica.sostituisciSeInvariato(nuovo, prima.length + 1)).resolves.toBe(false);
    expect(file.dati).toEqual(prima);
    await expect(replica.sostituisciSeInvariato(nuovo, prima.length)).resolves.toBe(true);
    expect(nomi(file.dati)).toEqual(["morvel.json", "seg/b.kz"]);
  });

  it("leaves alone, with a length to compare, a file that changed before its tombstone", async () => {
    const { file, replica } = replicaCon(testata, seg("a"));
    const prima = file.dati!.slice();
    const lapide = fileLapide({
      formato: "morvel-lapide/1",
      bunch: "B",
      etichetta: "",
      quando: "x",
      dispositivo: "",
      nomeDispositivo: "",
      prova: "p",
    });
    await expect(replica.sostituisciConLapide(lapide, prima.length - 1)).resolves.toBe(false);
    expect(file.dati).toEqual(prima);
    await expect(replica.sostituisciConLapide(lapide, prima.length)).resolves.toBe(true);
    expect((await replica.lapide(true))?.bunch).toBe("B");
  });

  it("deletes the file and forgets the cache", async () => {
    const { file, replica } = replicaCon(testata);
    await replica.stato();
    await replica.distruggi();
    expect(file.dati).toBeNull();
    expect((await replica.stato()).blocchi.size).toBe(0);
  });

  it("makes transfer files without the replica identity or recovery blocks", async () => {
    const { replica } = replicaCon(testata, { nome: "copia.json", dati: testo("c") }, seg("a"), {
      nome: "rec/r.json",
      dati: testo("r"),
    });
    expect(nomi(await fileTrasferimento(replica))).toEqual([
      "morvel.json",
      "seg/a.kz",
      "rec/r.json",
    ]);

    const cartella = new LuogoMemoria();
    for (const b of [
      testata,
      seg("a"),
      { nome: "dep/d.json", dati: testo("d") },
      { nome: "rec/r.json", dati: testo("r") },
      { nome: "copia.json", dati: testo("c") },
    ]) {
      await cartella.scriviSeNonEsiste(b.nome, b.dati);
    }
    expect(nomi(await fileTrasferimento(cartella))).toEqual([
      "morvel.json",
      "seg/a.kz",
      "dep/d.json",
    ]);
    await expect(fileTrasferimento(new LuogoMemoria())).rejects.toThrow(
      "In questa replica non c'è un Bunch.",
    );
  });
});

describe("reading on from the last read", () => {
  const grande = (n: string) => seg(n, `${n}:`.padEnd(400, "x"));
  const iniziali = [testata, ...Array.from({ length: 60 }, (_, i) => grande(`s${i}`))];
  const intero = scriviContenitore(iniziali);
  const accodati = (...blocchi: { nome: string; dati: Uint8Array }[]) =>
    concatena([intero, ...blocchi.map(bloccoConIntestazione)]);
  const altroFile = scriviContenitore([testata, grande("x1"), grande("x2")]);

  /** What a replica that never read the file before sees. */
  async function daCapo(file: FileMemoria) {
    return vista(await new FileReplica(file.vistaSenzaBlocco(), senzaAttesa).stato(true));
  }
  function vista(s: Awaited<ReturnType<FileReplica["stato"]>>) {
    return {
      blocchi: [...s.blocchi],
      fine: s.fine,
      lunghezza: s.lunghezza,
      illeggibile: s.illeggibile,
      danneggiato: s.danneggiato,
      lapide: s.lapide,
      cornici: s.lettura?.cornici.map((c) => [c.nome, c.accettata, [...c.byte]]) ?? null,
    };
  }

  type Caso = {
    caso: string;
    cambia: (file: FileMemoria) => Promise<void> | void;
    /** Bytes the second read may take; "tutto" when it must read the whole file again. */
    letti: number | "tutto";
  };
  const casi: Caso[] = [
    { caso: "nothing changed", cambia: () => {}, letti: 4096 },
    {
      caso: "another writer appended",
      cambia: async (file) => {
        await new FileReplica(file.vistaSenzaBlocco()).scriviMolti([grande("n1"), grande("n2")]);
      },
      letti: 4096 + bloccoConIntestazione(grande("n1")).length * 2,
    },
    {
      caso: "an append repeats a name already there (the first copy counts)",
      cambia: (file) => file.cambiaSulPosto(accodati({ nome: "seg/s3.kz", dati: testo("altro") })),
      letti: 4096 + bloccoConIntestazione({ nome: "seg/s3.kz", dati: testo("altro") }).length,
    },
    {
      caso: "replaced by a rename with the very same bytes",
      cambia: (file) => {
        file.dati = file.dati!.slice();
      },
      letti: "tutto",
    },
    {
      caso: "replaced by a rename with another Bunch file",
      cambia: (file) => {
        file.dati = altroFile;
      },
      letti: "tutto",
    },
    {
      caso: "truncated in place",
      cambia: (file) => file.cambiaSulPosto(intero.slice(0, 2000)),
      letti: "tutto",
    },
    {
      caso: "rolled back in place, then grown past the length seen by blocks of the same sizes",
      cambia: (file) =>
        file.cambiaSulPosto(
          concatena([
            scriviContenitore(iniziali.slice(0, 31)),
            ...Array.from({ length: 32 }, (_, i) => bloccoConIntestazione(grande(`r${30 + i}`))),
          ]),
        ),
      letti: "tutto",
    },
    {
      caso: "a torn append (a writer still writing)",
      cambia: (file) =>
        file.cambiaSulPosto(concatena([intero, bloccoConIntestazione(grande("t")).slice(0, 50)])),
      letti: "tutto",
    },
    {
      caso: "bytes that are no block appended",
      cambia: (file) =>
        file.cambiaSulPosto(concatena([intero, testo("\u0000\u0000\u0000\u0005rotto")])),
      letti: "tutto",
    },
    {
      caso: "a block with a wrong hash appended",
      cambia: (file) =>
        file.cambiaSulPosto(
          concatena([
            intero,
            concatena([
              new Uint8Array([0, 0, 0, 35]),
              testo('{"n":"seg/z.kz","l":1,"h":"00000"}'),
              testo("z"),
            ]),
          ]),
        ),
      letti: "tutto",
    },
    {
      caso: "replaced by a tombstone",
      cambia: async (file) => {
        await new FileReplica(file.vistaSenzaBlocco()).sostituisciConLapide(
          fileLapide({
            formato: formatoLapide,
            bunch: "b",
            etichetta: "",
            quando: "2026-01-01T00:00:00Z",
            dispositivo: "",
            nomeDispositivo: "",
            prova: "p",
          }),
        );
      },
      letti: "tutto",
    },
    {
      caso: "deleted",
      cambia: (file) => {
        file.dati = null;
      },
      letti: 0,
    },
  ];

  it.each(casi)("reads right when $caso", async ({ cambia, letti }) => {
    const file = new FileMemoria({ dati: intero });
    const replica = new FileReplica(file, senzaAttesa);
    await replica.stato(true);
    const leggiDa = file.leggiDa.bind(file);
    let byte = 0;
    file.leggiDa = async (posizione) => {
      const r = await leggiDa(posizione);
      byte += r?.dati.length ?? 0;
      return r;
    };
    await cambia(file);
    const dopo = vista(await replica.stato(true));
    expect(dopo).toEqual(await daCapo(file));
    if (letti === "tutto") expect(byte).toBeGreaterThanOrEqual(file.dati!.length);
    else expect(byte).toBe(letti);
    // A third read after the change still agrees with a fresh one.
    expect(vista(await replica.stato(true))).toEqual(await daCapo(file));
  });

  // Its own append grows the last read without reading the frames back; a
  // change after it must still be seen as from a read of the whole file.
  it.each(casi)("reads right after its own append when $caso", async ({ caso, cambia }) => {
    const file = new FileMemoria({ dati: intero });
    const replica = new FileReplica(file, senzaAttesa);
    await replica.stato(true);
    expect(await replica.scriviMolti([grande("mio1"), testata, grande("mio2")])).toBe(2);
    const leggiDa = file.leggiDa.bind(file);
    let byte = 0;
    file.leggiDa = async (posizione) => {
      const r = await leggiDa(posizione);
      byte += r?.dati.length ?? 0;
      return r;
    };
    await cambia(file);
    expect(vista(await replica.stato(true))).toEqual(await daCapo(file));
    if (caso === "nothing changed") expect(byte).toBe(4096);
    expect(vista(await replica.stato(true))).toEqual(await daCapo(file));
  });

  it("two reads at once, with an append between them, both read right", async () => {
    const file = new FileMemoria({ dati: intero });
    const replica = new FileReplica(file, senzaAttesa);
    const altro = new FileReplica(file.vistaSenzaBlocco(), senzaAttesa);
    await replica.stato(true);
    await altro.scriviMolti([grande("n1")]);
    // The first read gets its bytes and then waits until the second has begun and the file grew.
    const leggiDa = file.leggiDa.bind(file);
    let rilascia = () => {};
    const ferma = new Promise<void>((r) => (rilascia = r));
    let prima = true;
    file.leggiDa = async (posizione) => {
      const r = await leggiDa(posizione);
      if (prima) {
        prima = false;
        await ferma;
      }
      return r;
    };
    const a = replica.stato(true);
    await new Promise((r) => setTimeout(r, 0));
    await altro.scriviMolti([grande("n2")]);
    const b = replica.stato(true);
    await new Promise((r) => setTimeout(r, 0));
    rilascia();
    const [statoA, statoB] = [vista(await a), vista(await b)];
    const atteso = await daCapo(file);
    expect(statoB).toEqual(atteso);
    expect(statoA.cornici).toEqual(atteso.cornici!.slice(0, statoA.cornici!.length));
    expect(vista(await replica.stato(true))).toEqual(atteso);
    expect(await replica.scriviMolti([grande("n3")])).toBe(1);
    expect(vista(await replica.stato(true))).toEqual(await daCapo(file));
  });

  describe("reads asked while one is under way", () => {
    /** A replica whose next read holds its bytes until released; counts the reads. */
    async function trattenuta() {
      const file = new FileMemoria({ dati: intero });
      const replica = new FileReplica(file, senzaAttesa);
      await replica.stato(true);
      const leggiDa = file.leggiDa.bind(file);
      const conta = { letture: 0 };
      let rilascia = () => {};
      const ferma = new Promise<void>((r) => (rilascia = r));
      let prima = true;
      file.leggiDa = async (posizione) => {
        conta.letture++;
        const r = await leggiDa(posizione);
        if (prima) {
          prima = false;
          await ferma;
        }
        return r;
      };
      const altro = new FileReplica(file.vistaSenzaBlocco(), senzaAttesa);
      return { file, replica, conta, rilascia, altro };
    }
    const pausa = () => new Promise((r) => setTimeout(r, 0));

    it("forced reads share one read begun after them, and see what was appended before they asked", async () => {
      const { file, replica, conta, rilascia, altro } = await trattenuta();
      const a = replica.stato(true);
      await pausa();
      await altro.scriviMolti([grande("n1")]);
      const b = replica.stato(true);
      const c = replica.stato(true);
      // An unforced read that finds the cache too old takes the one under way.
      const d = replica.stato(false, 0);
      rilascia();
      const atteso = await daCapo(file);
      expect(vista(await b)).toEqual(atteso);
      expect(await c).toBe(await b);
      expect(await d).toBe(await a);
      expect(conta.letture).toBe(2);
    });

    it("an unforced read after the cache was dropped does not take the read under way", async () => {
      const { file, replica, rilascia, altro } = await trattenuta();
      const a = replica.stato(true);
      await pausa();
      await altro.scriviMolti([grande("n1")]);
      replica.rinfresca();
      const d = replica.stato(false, 0);
      rilascia();
      await a;
      expect(vista(await d)).toEqual(await daCapo(file));
      expect(await replica.leggi("seg/n1.kz")).not.toBeNull();
    });

    it("a failed read passes its failure on and the next read still happens", async () => {
      const file = new FileMemoria({ dati: intero });
      const replica = new FileReplica(file, senzaAttesa);
      const leggiDa = file.leggiDa.bind(file);
      let rilascia = () => {};
      const ferma = new Promise<void>((r) => (rilascia = r));
      let prima = true;
      file.leggiDa = async (posizione) => {
        if (prima) {
          prima = false;
          await ferma;
          throw new Error("disco staccato");
        }
        return leggiDa(posizione);
      };
      const a = replica.stato(true);
      const b = replica.stato(true);
      rilascia();
      await expect(a).rejects.toThrow("disco staccato");
      expect(vista(await b)).toEqual(await daCapo(file));
    });
  });

  it("continues over its own appends and writes nothing twice", async () => {
    const file = new FileMemoria({ dati: intero });
    const replica = new FileReplica(file, senzaAttesa);
    for (let i = 0; i < 5; i++) expect(await replica.scriviMolti([grande(`mio${i}`)])).toBe(1);
    expect(await replica.scriviMolti([grande("mio2")])).toBe(0);
    expect(nomi(file.dati).filter((n) => n.startsWith("seg/mio"))).toHaveLength(5);
    expect(vista(await replica.stato(true))).toEqual(await daCapo(file));
  });
});
