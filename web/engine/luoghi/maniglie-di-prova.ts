// A small in-memory file system with the browser's handle interface, for
// the tests of the browser places. It keeps what matters to them: missing
// entries fail with "NotFoundError" and entries of the other kind with
// "TypeMismatchError", a writable stream changes the file only when it is
// closed, and any operation can be made to fail once with a chosen error.

import type {
  ManigliaBase,
  ManigliaCartella,
  ManigliaFile,
  ScrittoreFile,
} from "./maniglie-browser";

export class ErroreDom extends Error {
  constructor(
    override readonly name: string,
    messaggio = name,
  ) {
    super(messaggio);
  }
}

type Operazione = "getFile" | "createWritable" | "write" | "getDirectoryHandle" | "values";

/** Failures to raise, each once, by operation. */
export const guasti = new Map<Operazione, Error>();

function forseGuasto(op: Operazione): void {
  const e = guasti.get(op);
  if (e) {
    guasti.delete(op);
    throw e;
  }
}

const pausa = () => new Promise<void>((r) => setTimeout(r, 0));

abstract class VoceFinta implements ManigliaBase {
  abstract readonly kind: "file" | "directory";
  genitore: CartellaFinta | null = null;
  /** What `queryPermission` answers, and what `requestPermission` turns it into. */
  permesso: PermissionState = "granted";
  concedeSeChiesto = true;

  constructor(readonly name: string) {}

  async isSameEntry(altra: ManigliaBase): Promise<boolean> {
    return altra === this;
  }

  async queryPermission(): Promise<PermissionState> {
    return this.permesso;
  }

  async requestPermission(): Promise<PermissionState> {
    if (this.concedeSeChiesto) this.permesso = "granted";
    return this.permesso;
  }

  protected presente(): void {
    if (this.genitore !== null && (this.genitore.figli.get(this.name) as unknown) !== this) {
      throw new ErroreDom("NotFoundError", "A requested file or directory could not be found.");
    }
  }
}

export class FileFinto extends VoceFinta implements ManigliaFile {
  readonly kind = "file" as const;
  dati: Uint8Array = new Uint8Array(0);
  /** Without it the handle offers no `remove`, as in most browsers. */
  rimovibile = false;

  async getFile() {
    await pausa();
    forseGuasto("getFile");
    this.presente();
    const dati = this.dati.slice();
    return { size: dati.length, arrayBuffer: async () => dati.buffer };
  }

  async createWritable(opzioni: { keepExistingData?: boolean } = {}): Promise<ScrittoreFile> {
    await pausa();
    forseGuasto("createWritable");
    this.presente();
    let bozza = opzioni.keepExistingData ? this.dati.slice() : new Uint8Array(0);
    let chiuso = false;
    const salva = (dati: Uint8Array) => {
      this.dati = dati;
    };
    return {
      async write(x) {
        await pausa();
        forseGuasto("write");
        const [pos, dati] = x instanceof Uint8Array ? [bozza.length, x] : [x.position, x.data];
        const nuova = new Uint8Array(Math.max(bozza.length, pos + dati.length));
        nuova.set(bozza);
        nuova.set(dati, pos);
        bozza = nuova;
      },
      async truncate(n) {
        const nuova = new Uint8Array(n);
        nuova.set(bozza.subarray(0, n));
        bozza = nuova;
      },
      async close() {
        if (chiuso) throw new ErroreDom("TypeError");
        chiuso = true;
        salva(bozza);
      },
      async abort() {
        chiuso = true;
      },
    };
  }

  get remove(): ManigliaBase["remove"] {
    if (!this.rimovibile) return undefined;
    return async () => {
      this.presente();
      this.genitore?.figli.delete(this.name);
    };
  }
}

export class CartellaFinta extends VoceFinta implements ManigliaCartella {
  readonly kind = "directory" as const;
  readonly figli = new Map<string, FileFinto | CartellaFinta>();

  private voce(nome: string) {
    this.presente();
    const v = this.figli.get(nome);
    if (!v) throw new ErroreDom("NotFoundError");
    return v;
  }

  async getDirectoryHandle(nome: string, opzioni: { create?: boolean } = {}) {
    await pausa();
    forseGuasto("getDirectoryHandle");
    if (opzioni.create && !this.figli.has(nome)) this.aggiungi(new CartellaFinta(nome));
    const v = this.voce(nome);
    if (v.kind !== "directory") throw new ErroreDom("TypeMismatchError");
    return v;
  }

  async getFileHandle(nome: string, opzioni: { create?: boolean } = {}) {
    await pausa();
    if (opzioni.create && !this.figli.has(nome)) this.aggiungi(new FileFinto(nome));
    const v = this.voce(nome);
    if (v.kind !== "file") throw new ErroreDom("TypeMismatchError");
    return v;
  }

  async removeEntry(nome: string, opzioni: { recursive?: boolean } = {}) {
    await pausa();
    const v = this.voce(nome);
    if (v.kind === "directory" && v.figli.size > 0 && !opzioni.recursive) {
      throw new ErroreDom("InvalidModificationError");
    }
    this.figli.delete(nome);
  }

  async *values() {
    forseGuasto("values");
    this.presente();
    for (const v of [...this.figli.values()]) yield v;
  }

  aggiungi<T extends FileFinto | CartellaFinta>(v: T): T {
    v.genitore = this;
    this.figli.set(v.name, v);
    return v;
  }

  /** A file with these bytes, created here. */
  file(nome: string, dati: Uint8Array = new Uint8Array(0)): FileFinto {
    const f = this.aggiungi(new FileFinto(nome));
    f.dati = dati.slice();
    return f;
  }

  cartella(nome: string): CartellaFinta {
    return this.aggiungi(new CartellaFinta(nome));
  }
}
