// The block-name rule of `nomeConImpronta` asked of a name and a hash that
// stand as they are in a header's bytes: the reader asks it of every frame,
// and making the name's text only to match it against a pattern was a
// good part of reading a container. The same answer as `nomeConImpronta`
// over the texts (the table of block names checks both).

/** A run of characters: `z` is [0-9a-z], `f` is [0-9a-f], else the literal text. */
type Pezzo = { classe: "z" | "f"; min: number; max: number } | { testo: string };

const z = (min: number, max = min): Pezzo => ({ classe: "z", min, max });
const f = (n: number): Pezzo => ({ classe: "f", min: n, max: n });
const t = (testo: string): Pezzo => ({ testo });

/** The hash every form carries, just before its extension. */
const H32 = f(32);
const HLC = [z(9), t("."), z(4), t("."), z(8)];
const JSON_O_KZD = [
  [H32, t(".json")],
  [z(9), t("_"), H32, t(".kzd")],
];
const KZF_O_KZR = [
  [z(1, 13), t("_"), H32, t(".kzf")],
  [f(16), t("_"), H32, t(".kzr")],
];

/** By folder, the forms of the names after "folder/" (each at most one run of varying length). */
const FORME: ReadonlyMap<string, readonly (readonly Pezzo[])[]> = new Map([
  ["seg", [[...HLC, t("_"), H32, t(".kz")]]],
  ["rec", [[H32, t(".json")]]],
  ["acc", [[H32, t(".json")]]],
  ["dep", JSON_O_KZD],
  ["in", JSON_O_KZD],
  ["ins", KZF_O_KZR],
  ["ric", KZF_O_KZR],
]);

/** The folders as bytes, to find a name's own without making its text. */
const CARTELLE = [...FORME.entries()].map(
  ([cartella, forme]) => [Array.from(cartella, (c) => c.charCodeAt(0)), forme] as const,
);

function inClasse(classe: "z" | "f", b: number): boolean {
  if (b >= 0x30 && b <= 0x39) return true;
  return classe === "z" ? b >= 0x61 && b <= 0x7a : b >= 0x61 && b <= 0x66;
}

/** True when the bytes from `da` to `a` are wholly `forma`. */
function secondoForma(dati: Uint8Array, da: number, a: number, forma: readonly Pezzo[]): boolean {
  let fisso = 0;
  for (const p of forma) fisso += "testo" in p ? p.testo.length : p.min;
  // Every form holds at most one run of varying length: the name's length fixes it.
  let scarto = a - da - fisso;
  if (scarto < 0) return false;
  let q = da;
  for (const p of forma) {
    if ("testo" in p) {
      for (let i = 0; i < p.testo.length; i++) {
        if (dati[q++] !== p.testo.charCodeAt(i)) return false;
      }
      continue;
    }
    const extra = Math.min(scarto, p.max - p.min);
    scarto -= extra;
    for (const fine = q + p.min + extra; q < fine; q++) {
      if (!inClasse(p.classe, dati[q]!)) return false;
    }
  }
  return scarto === 0 && q === a;
}

/**
 * True when the name from `inizioNome` to `fineNome` carries no content hash
 * by its form, or carries exactly the hash from `inizioH` to `fineH`.
 */
export function nomeConImprontaInByte(
  dati: Uint8Array,
  inizioNome: number,
  fineNome: number,
  inizioH: number,
  fineH: number,
): boolean {
  let barra = -1;
  for (let q = inizioNome; q < fineNome; q++) {
    if (dati[q] === 0x2f) {
      barra = q;
      break;
    }
  }
  if (barra < 0) return true;
  for (const [cartella, forme] of CARTELLE) {
    if (barra - inizioNome !== cartella.length) continue;
    let stessa = true;
    for (let i = 0; i < cartella.length; i++) {
      if (dati[inizioNome + i] !== cartella[i]) stessa = false;
    }
    if (!stessa) continue;
    if (!forme.some((forma) => secondoForma(dati, barra + 1, fineNome, forma))) return true;
    if (fineH - inizioH !== 32) return false;
    // In every form the hash stands just before the last ".".
    let punto = fineNome - 1;
    while (dati[punto] !== 0x2e) punto--;
    const da = punto - 32;
    for (let k = 0; k < 32; k++) if (dati[da + k] !== dati[inizioH + k]) return false;
    return true;
  }
  return true;
}
