// Types of the decompression bombs, for the unit tests that build them.

export interface Deflate {
  dati: Uint8Array;
  crc: number;
  byte: number;
}

export interface VoceZip {
  nome: string;
  dati: Uint8Array;
  /** 0: stored; 8: a raw Deflate stream. */
  metodo: 0 | 8;
  /** The uncompressed size the entry claims. */
  dichiarata: number;
  crc?: number;
}

export function bombaGzip(mib: number): Promise<Uint8Array>;
export function deflateDiSpazi(mib: number): Promise<Deflate>;
export function bombaZip(mib: number, dichiarata: number): Promise<Uint8Array>;
export function cartellaDi(deflate: Deflate, dichiarata?: number): Uint8Array;
export function bombaXlsx(mib: number, dichiarata?: number): Promise<Uint8Array>;
export function zipDi(voci: readonly VoceZip[]): Uint8Array;
