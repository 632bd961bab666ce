// The rule for a block's path, asked of the bytes where a container's header
// holds the name: every block a read accepts passes it, and testing the name
// text with two patterns was a tenth of reading a container. It answers as
// `percorsoValido` over the text those bytes spell.

const barra = 0x2f;
const punto = 0x2e;

/** A byte that a path's component may hold: an ASCII letter or digit, ".", "_" or "-". */
function ammesso(b: number): boolean {
  return (
    (b >= 0x61 && b <= 0x7a) ||
    (b >= 0x41 && b <= 0x5a) ||
    (b >= 0x30 && b <= 0x39) ||
    b === punto ||
    b === 0x5f ||
    b === 0x2d
  );
}

/** True when the component from `da` to `a` is a sound one: not empty, not "." nor "..". */
function parteSana(dati: Uint8Array, da: number, a: number): boolean {
  const n = a - da;
  if (n === 0) return false;
  if (n === 1) return dati[da] !== punto;
  if (n === 2) return dati[da] !== punto || dati[da + 1] !== punto;
  return true;
}

/** True when the bytes from `da` to `a` spell a valid path (see `percorsoValido`). */
export function percorsoValidoByte(dati: Uint8Array, da: number, a: number): boolean {
  let taglio = -1;
  for (let p = da; p < a; p++) {
    const b = dati[p]!;
    if (b === barra) {
      // One folder at most.
      if (taglio >= 0) return false;
      taglio = p;
    } else if (!ammesso(b)) {
      return false;
    }
  }
  if (taglio < 0) return parteSana(dati, da, a);
  return parteSana(dati, da, taglio) && parteSana(dati, taglio + 1, a);
}
