// Hand-built replica bytes for the check's tests: a valid header, segments
// named by their hash, and frames cut, flipped or repeated on purpose.

import { codificaUtf8, improntaHex } from "../../engine/cripto";
import {
  bloccoConIntestazione,
  concatena,
  fileLapide,
  scriviContenitore,
  type Blocco,
} from "../../engine/formato";
import { firmaContenitore } from "../../engine/base";

export function testata(id = "A".repeat(22), etichetta = "Casa"): Blocco {
  const t = {
    formato: "morvel/1",
    id,
    etichetta,
    creata: "2026-03-04T10:20:00.000Z",
    kdf: { alg: "argon2id13", ops: 3, mem: 128 * 1024 * 1024, sale: "c2FsZQ" },
    chiave: "Y2hpYXZl",
  };
  return { nome: "morvel.json", dati: codificaUtf8(JSON.stringify(t)) };
}

export function segmento(n: number): Blocco {
  const dati = codificaUtf8("segmento " + n);
  return { nome: `seg/00000000${n}.0000.00000000_${improntaHex(dati)}.kz`, dati };
}

/**
 * A sound block under a name this version's path rule refuses (two
 * folders deep), as a newer version might write one: its data match its hash.
 */
export const bloccoNuovaVersione: Blocco = {
  nome: "nuova/sotto/x.kz",
  dati: codificaUtf8("futuro"),
};

export const identita: Blocco = { nome: "copia.json", dati: codificaUtf8('{"id":"x"}') };

export const contenitore = (blocchi: Blocco[]) => scriviContenitore(blocchi);

/** The container with the frames as given, repeats kept. */
export const conCornici = (blocchi: Blocco[]) =>
  concatena([firmaContenitore, ...blocchi.map(bloccoConIntestazione)]);

/** A frame appended and cut short: the tail of an interrupted write. */
export function conCodaTagliata(base: Uint8Array, blocco: Blocco, taglio = 5): Uint8Array {
  const c = bloccoConIntestazione(blocco);
  return concatena([base, c.subarray(0, c.length - taglio)]);
}

/** The bytes with the last byte of the given frame's data flipped. */
export function conBitRovesciato(blocchi: Blocco[], quale: number): Uint8Array {
  const cornici = blocchi.map((b) => bloccoConIntestazione(b).slice());
  const c = cornici[quale]!;
  c[c.length - 1]! ^= 1;
  return concatena([firmaContenitore, ...cornici]);
}

/** The bytes with the length of the given frame's header raised, in the middle of the file. */
export function conLunghezzaRovinata(blocchi: Blocco[], quale: number): Uint8Array {
  const cornici = blocchi.map((b) => bloccoConIntestazione(b).slice());
  const c = cornici[quale]!;
  const v = new DataView(c.buffer);
  v.setUint32(0, v.getUint32(0) + 7);
  return concatena([firmaContenitore, ...cornici]);
}

export const lapide = () =>
  fileLapide({
    formato: "morvel-lapide/1",
    bunch: "A".repeat(22),
    etichetta: "Casa",
    quando: "2026-05-06T07:08:00.000Z",
    dispositivo: "d1",
    nomeDispositivo: "Portatile",
    prova: "p",
  });
