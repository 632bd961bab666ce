// Texts of plain ASCII bytes, made from the bytes only when someone reads them.

/** The text of ASCII bytes (at most 256 of them), made flat in one step. */
export function testoAscii(dati: Uint8Array, da: number, a: number): string {
  return String.fromCharCode.apply(null, dati.subarray(da, a) as unknown as number[]);
}
