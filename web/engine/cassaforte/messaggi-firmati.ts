// The signed messages of one run of checks, side by side in a few buffers.
//
// An opening hands every segment's signature to the platform at once, so
// every signed message lives until its check is handed over: ten thousand
// small buffers, each with its own backing store, which outlive the young
// generation and cost the collector on every sweep. Here they are written one
// after another into buffers of a mebibyte or more, each message followed by
// its signature; a check is given views of them only when it is handed over.
// Once the checks are handed over nothing refers to the messages but the
// checks themselves, and the buffers go with the last of them.

import type { FirmaDaVerificare } from "../cripto";

const PEZZO = 1 << 20;
/** An Ed25519 signature's length. */
export const LUNGHEZZA_FIRMA = 64;

export class MessaggiFirmati {
  private readonly pezzi: Uint8Array[] = [];
  private usati = 0;
  // One number each per message: in which buffer, where, how long, under which key.
  private readonly pezzo: number[] = [];
  private readonly inizio: number[] = [];
  private readonly lunghezza: number[] = [];
  private readonly chiave: number[] = [];
  private readonly chiavi: Uint8Array[] = [];
  private ultimaChiave: string | null = null;

  get numero(): number {
    return this.pezzo.length;
  }

  /**
   * Room for a message of at most `massimo` bytes and its signature: the
   * buffer and where to write. Nothing counts until `conferma`.
   */
  riserva(massimo: number): { buffer: Uint8Array; da: number } {
    const serve = massimo + LUNGHEZZA_FIRMA;
    let buffer = this.pezzi[this.pezzi.length - 1];
    if (buffer === undefined || buffer.length - this.usati < serve) {
      buffer = new Uint8Array(Math.max(PEZZO, serve));
      this.pezzi.push(buffer);
      this.usati = 0;
    }
    return { buffer, da: this.usati };
  }

  /**
   * Counts the message of `lunghezza` bytes written where `riserva` said,
   * followed by its signature, under the key whose base64url text is
   * `testoChiave` (decoded by `decodifica` the first time it is seen in a run).
   */
  conferma(lunghezza: number, testoChiave: string, decodifica: () => Uint8Array): void {
    if (testoChiave !== this.ultimaChiave) {
      this.chiavi.push(decodifica());
      this.ultimaChiave = testoChiave;
    }
    this.pezzo.push(this.pezzi.length - 1);
    this.inizio.push(this.usati);
    this.lunghezza.push(lunghezza);
    this.chiave.push(this.chiavi.length - 1);
    this.usati += lunghezza + LUNGHEZZA_FIRMA;
  }

  /**
   * Copies in a signature made elsewhere; false, leaving it out, when it is
   * not a signature's length (no check could find it valid).
   */
  aggiungi(f: FirmaDaVerificare, testoChiave: string): boolean {
    if (f.firma.length !== LUNGHEZZA_FIRMA) return false;
    const { buffer, da } = this.riserva(f.messaggio.length);
    buffer.set(f.messaggio, da);
    buffer.set(f.firma.subarray(0, LUNGHEZZA_FIRMA), da + f.messaggio.length);
    this.conferma(f.messaggio.length, testoChiave, () => f.pubblica);
    return true;
  }

  /** The `i`-th signature to check: views of the buffers, the key shared by its run. */
  firma(i: number): FirmaDaVerificare {
    const buffer = this.pezzi[this.pezzo[i]!]!;
    const da = this.inizio[i]!;
    const fine = da + this.lunghezza[i]!;
    return {
      pubblica: this.chiavi[this.chiave[i]!]!,
      messaggio: buffer.subarray(da, fine),
      firma: buffer.subarray(fine, fine + LUNGHEZZA_FIRMA),
    };
  }
}
