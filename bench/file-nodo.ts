// A replica file on the disk through Node's own calls, for the benchmarks:
// the engine's reading and writing of a real file without the desktop host.
// It keeps the host's rules that matter to the figures (compare the length,
// and what was seen when given: identity and last bytes; cut, write, flush)
// and none of its locking between programs.

import { constants, promises as fs } from "node:fs";
import type { FileDiReplica, FileVisto, LetturaDa } from "../web/engine/luoghi";

export class FileNodo implements FileDiReplica {
  readonly tipo = "disco" as const;
  /** As the host; a bench turns it off to time the write that reads the tail first. */
  confrontaVisto = true;
  private coda: Promise<unknown> = Promise.resolve();

  constructor(readonly percorso: string) {}

  descrizione(): string {
    return this.percorso;
  }

  async leggi(): Promise<Uint8Array | null> {
    try {
      // A plain view over the bytes read, not a copy: `new Uint8Array(buffer)`
      // over a Node Buffer copies element by element (about 35 ms for a file
      // of 6.6 MB, some four times an allocation and a `set`), a cost of the
      // benchmark's own file calls that the desktop host does not have.
      const b = await fs.readFile(this.percorso);
      return new Uint8Array(b.buffer, b.byteOffset, b.byteLength);
    } catch (e) {
      if ((e as NodeJS.ErrnoException).code === "ENOENT") return null;
      throw e;
    }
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
      return {
        // A file shorter than the position answers its own length, as the host does.
        lunghezza: letti > 0 ? posizione + letti : st.size,
        dati: dati.subarray(0, letti),
        identita: `${st.dev}:${st.ino}`,
      };
    } finally {
      await fh.close();
    }
  }

  async accoda(
    posizione: number,
    dati: Uint8Array,
    lunghezzaVista: number,
    visto?: FileVisto,
  ): Promise<boolean> {
    const fh = await fs.open(this.percorso, constants.O_RDWR | constants.O_CREAT, 0o600);
    try {
      if (!(await comeVisto(fh, lunghezzaVista, visto))) return false;
      await fh.truncate(posizione);
      await fh.write(dati, 0, dati.length, posizione);
      await fh.datasync();
      return true;
    } finally {
      await fh.close();
    }
  }

  async accodaParti(
    posizione: number,
    parti: readonly Uint8Array[],
    lunghezzaVista: number,
    visto?: FileVisto,
  ): Promise<boolean> {
    const fh = await fs.open(this.percorso, constants.O_RDWR | constants.O_CREAT, 0o600);
    try {
      if (!(await comeVisto(fh, lunghezzaVista, visto))) return false;
      await fh.truncate(posizione);
      // One gathered write per group of pieces (the system takes at most
      // 1,024 at once), each written whole before the next.
      let p = posizione;
      for (let i = 0; i < parti.length; i += 512) {
        let gruppo = parti.slice(i, i + 512).filter((x) => x.length > 0);
        while (gruppo.length > 0) {
          const { bytesWritten } = await fh.writev(gruppo, p);
          p += bytesWritten;
          gruppo = restoDopo(gruppo, bytesWritten);
        }
      }
      await fh.datasync();
      return true;
    } finally {
      await fh.close();
    }
  }

  conBlocco<T>(fn: () => Promise<T>): Promise<T> {
    const esito = this.coda.then(fn, fn);
    this.coda = esito.catch(() => undefined);
    return esito;
  }
}

/** The host's compare: the length, and with `visto` the identity and the last bytes. */
async function comeVisto(
  fh: fs.FileHandle,
  lunghezzaVista: number,
  visto: FileVisto | undefined,
): Promise<boolean> {
  const st = await fh.stat();
  if (st.size !== lunghezzaVista) return false;
  if (visto === undefined) return true;
  if (`${st.dev}:${st.ino}` !== visto.identita || visto.coda.length > st.size) return false;
  const ora = new Uint8Array(visto.coda.length);
  await fh.read(ora, 0, ora.length, st.size - ora.length);
  return Buffer.from(ora).equals(Buffer.from(visto.coda));
}

/** The pieces still to write after the first `scritti` bytes of `parti`. */
function restoDopo(parti: Uint8Array[], scritti: number): Uint8Array[] {
  let i = 0;
  while (i < parti.length && scritti >= parti[i]!.length) scritti -= parti[i++]!.length;
  if (i === parti.length) return [];
  return [parti[i]!.subarray(scritti), ...parti.slice(i + 1)];
}
