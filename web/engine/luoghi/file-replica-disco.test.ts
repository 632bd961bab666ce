// A replica file on a real disk, read on from its last read while other
// writers append to it, replace it by a rename, cut it or roll it back in
// place. The file below answers as the host's commands do: the length and
// the device and inode of the file at the path, the lock left out.

import { constants, promises as fs, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { codificaUtf8, sodioPronto } from "../cripto";
import { bloccoConIntestazione, concatena, scriviContenitore } from "../formato";
import { FileReplica, type StatoFile } from "./file-replica";
import type { FileDiReplica, LetturaDa } from "./luogo";
import { Serratura } from "./serratura";

const cartella = mkdtempSync(join(tmpdir(), "morvel-replica-"));
afterAll(() => rmSync(cartella, { recursive: true, force: true }));
beforeAll(async () => {
  await sodioPronto();
});

class FileSuDisco implements FileDiReplica {
  readonly tipo = "disco" as const;
  readonly serratura = new Serratura();
  /** Bytes handed out by `leggiDa` since the count was last reset. */
  byteLetti = 0;

  constructor(readonly percorso: string) {}

  descrizione(): string {
    return this.percorso;
  }

  async leggi(): Promise<Uint8Array | null> {
    const l = await this.leggiDa(0);
    return l === null ? null : l.dati;
  }

  async leggiDa(posizione: number): Promise<LetturaDa | null> {
    let fh: fs.FileHandle;
    try {
      fh = await fs.open(this.percorso, "r");
    } catch (e) {
      if ((e as NodeJS.ErrnoException).code === "ENOENT") return null;
      throw e;
    }
    try {
      const st = await fh.stat();
      const n = Math.max(0, st.size - posizione);
      const dati = new Uint8Array(n);
      let letti = 0;
      while (letti < n) {
        const { bytesRead } = await fh.read(dati, letti, n - letti, posizione + letti);
        if (bytesRead === 0) break;
        letti += bytesRead;
      }
      this.byteLetti += letti;
      return {
        lunghezza: letti > 0 ? posizione + letti : st.size,
        dati: dati.subarray(0, letti),
        identita: `${st.dev}:${st.ino}`,
      };
    } finally {
      await fh.close();
    }
  }

  async accoda(posizione: number, dati: Uint8Array, lunghezzaVista: number): Promise<boolean> {
    const fh = await fs.open(this.percorso, constants.O_RDWR | constants.O_CREAT, 0o600);
    try {
      const lunghezza = (await fh.stat()).size;
      if (lunghezza !== lunghezzaVista || posizione > lunghezza) return false;
      await fh.truncate(posizione);
      await fh.write(dati, 0, dati.length, posizione);
      return true;
    } finally {
      await fh.close();
    }
  }

  conBlocco<T>(fn: () => Promise<T>): Promise<T> {
    return this.serratura.esegui(fn);
  }
}

const testo = (s: string) => codificaUtf8(s);
const testata = { nome: "morvel.json", dati: testo('{"formato":"morvel/1"}\n') };
const grande = (n: string) => ({ nome: `seg/${n}.kz`, dati: testo(`${n}:`.padEnd(400, "x")) });
const iniziali = [testata, ...Array.from({ length: 60 }, (_, i) => grande(`s${i}`))];
const intero = scriviContenitore(iniziali);
const altroFile = scriviContenitore([testata, grande("x1"), grande("x2")]);
const senzaAttesa = { attendi: async () => {} };

function vista(s: StatoFile) {
  return {
    blocchi: [...s.blocchi],
    fine: s.fine,
    lunghezza: s.lunghezza,
    illeggibile: s.illeggibile,
    danneggiato: s.danneggiato,
    cornici: s.lettura?.cornici.map((c) => [c.nome, c.accettata, [...c.byte]]) ?? null,
  };
}

/** What a replica that never read the file before sees. */
async function daCapo(percorso: string) {
  return vista(await new FileReplica(new FileSuDisco(percorso), senzaAttesa).stato(true));
}

/** Puts the bytes at the path by a rename over it, as a sync client or a rewrite does. */
async function rinomina(percorso: string, dati: Uint8Array) {
  const temporaneo = `${percorso}.tmp`;
  await fs.writeFile(temporaneo, dati);
  await fs.rename(temporaneo, percorso);
}

/** Rewrites the bytes in the same file: the identity stays, the content does not. */
const sulPosto = (percorso: string, dati: Uint8Array) => fs.writeFile(percorso, dati);

describe("a replica file on the disk, read on from its last read", () => {
  type Caso = {
    caso: string;
    cambia: (percorso: string) => Promise<unknown>;
    /** Whether the second read must read the whole file again. */
    tutto: boolean;
  };
  const casi: Caso[] = [
    { caso: "nothing changed", cambia: async () => {}, tutto: false },
    {
      caso: "another writer appended",
      cambia: (p) =>
        new FileReplica(new FileSuDisco(p), senzaAttesa).scriviMolti([grande("n1"), grande("n2")]),
      tutto: false,
    },
    {
      caso: "another writer appended twice, the second time the header again",
      cambia: async (p) => {
        const altro = new FileReplica(new FileSuDisco(p), senzaAttesa);
        await altro.scriviMolti([grande("n1")]);
        await fs.appendFile(p, bloccoConIntestazione({ ...testata, dati: testo("{}") }));
      },
      tutto: false,
    },
    {
      caso: "replaced by a rename with the very same bytes",
      cambia: (p) => rinomina(p, intero),
      tutto: true,
    },
    {
      caso: "replaced by a rename with the same bytes and a block more",
      cambia: (p) => rinomina(p, concatena([intero, bloccoConIntestazione(grande("r"))])),
      tutto: true,
    },
    {
      caso: "replaced by a rename with another Bunch file",
      cambia: (p) => rinomina(p, altroFile),
      tutto: true,
    },
    {
      caso: "truncated in place",
      cambia: (p) => fs.truncate(p, 2000),
      tutto: true,
    },
    {
      caso: "truncated to nothing",
      cambia: (p) => fs.truncate(p, 0),
      tutto: false,
    },
    {
      caso: "rolled back in place to an older version",
      cambia: (p) => sulPosto(p, scriviContenitore(iniziali.slice(0, 40))),
      tutto: true,
    },
    {
      caso: "rolled back in place, then grown past the length seen by blocks of the same sizes",
      cambia: (p) =>
        sulPosto(
          p,
          concatena([
            scriviContenitore(iniziali.slice(0, 31)),
            ...Array.from({ length: 32 }, (_, i) => bloccoConIntestazione(grande(`r${30 + i}`))),
          ]),
        ),
      tutto: true,
    },
    {
      caso: "a torn append (a writer still writing)",
      cambia: (p) => fs.appendFile(p, bloccoConIntestazione(grande("t")).slice(0, 50)),
      tutto: true,
    },
    {
      caso: "deleted",
      cambia: (p) => fs.rm(p),
      tutto: false,
    },
    {
      caso: "deleted and made again with other bytes",
      cambia: async (p) => {
        await fs.rm(p);
        await fs.writeFile(p, altroFile);
      },
      tutto: true,
    },
  ];

  // The replica either read the file whole first, or wrote it whole itself
  // (then it reads none of it back: it keeps what it wrote).
  const inizi = ["read whole", "written whole"] as const;
  it.each(inizi.flatMap((inizio) => casi.map((c, i) => ({ ...c, i, inizio }))))(
    "reads right when $caso, after it $inizio",
    async (c) => {
      const percorso = join(cartella, `caso-${c.i}-${c.inizio.split(" ")[0]}.morvel`);
      const file = new FileSuDisco(percorso);
      const replica = new FileReplica(file, senzaAttesa);
      if (c.inizio === "read whole") await fs.writeFile(percorso, intero);
      else expect(await replica.scriviMolti(iniziali)).toBe(iniziali.length);
      expect(await fs.readFile(percorso)).toEqual(Buffer.from(intero));
      file.byteLetti = 0;
      expect(vista(await replica.stato(true))).toEqual(await daCapo(percorso));
      if (c.inizio === "written whole") expect(file.byteLetti).toBeLessThanOrEqual(4096);

      file.byteLetti = 0;
      await c.cambia(percorso);
      const lunghezza = await fs.stat(percorso).then(
        (s) => s.size,
        () => 0,
      );
      expect(vista(await replica.stato(true))).toEqual(await daCapo(percorso));
      if (c.tutto) expect(file.byteLetti).toBeGreaterThanOrEqual(lunghezza);
      else
        expect(file.byteLetti).toBeLessThanOrEqual(4096 + Math.max(0, lunghezza - intero.length));
      // A third read, and a write on top, still agree with a fresh replica.
      expect(vista(await replica.stato(true))).toEqual(await daCapo(percorso));
      if (lunghezza > 0) {
        expect(await replica.scriviMolti([grande("dopo")])).toBe(1);
        expect(vista(await replica.stato(true))).toEqual(await daCapo(percorso));
      }
    },
  );

  it("a save reads only the bytes near the end, however long the file", async () => {
    const percorso = join(cartella, "lungo.morvel");
    const molti = [testata, ...Array.from({ length: 2000 }, (_, i) => grande(`l${i}`))];
    await fs.writeFile(percorso, scriviContenitore(molti));
    const file = new FileSuDisco(percorso);
    const replica = new FileReplica(file, senzaAttesa);
    await replica.stato(true);
    for (let i = 0; i < 3; i++) {
      file.byteLetti = 0;
      expect(await replica.scriviMolti([grande(`nuovo${i}`)])).toBe(1);
      expect(file.byteLetti).toBeLessThan(3 * 8192);
    }
    expect(vista(await replica.stato(true))).toEqual(await daCapo(percorso));
  });
});
