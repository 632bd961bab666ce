// Reading the tombstone that replaces a deleted replica.
//
// A tombstone file is a container holding one block "lapide.json" followed by
// four zero bytes, so that a reader meets a zero header length and no writer
// appends to it. Here is only what the write protocol needs: recognising the
// record; proofs and signatures belong with the deletion flow.

import { firmaContenitore, formati, type RecordLapide } from "../base";
import { codificaUtf8, decodificaUtf8 } from "../cripto";
import { bloccoConIntestazione, concatena, leggiContenitore } from "./contenitore";

export const nomeLapide = "lapide.json";
export const formatoLapide = formati.lapide;

export type { RecordLapide };

const testo = (v: unknown): string => (typeof v === "string" ? v : "");

/** The record of the first block "lapide.json", normalised; null when there is none. */
export function leggiLapide(
  blocchi: Pick<ReadonlyMap<string, Uint8Array>, "get">,
): RecordLapide | null {
  const dati = blocchi.get(nomeLapide);
  if (dati === undefined) return null;
  let r: unknown;
  try {
    r = JSON.parse(decodificaUtf8(dati));
  } catch {
    return null;
  }
  if (typeof r !== "object" || r === null || Array.isArray(r)) return null;
  const o = r as Record<string, unknown>;
  if (o.formato !== formatoLapide) return null;
  if (typeof o.bunch !== "string" || typeof o.prova !== "string" || typeof o.quando !== "string")
    return null;
  const record: RecordLapide = {
    formato: formatoLapide,
    bunch: o.bunch,
    etichetta: testo(o.etichetta),
    quando: o.quando,
    dispositivo: testo(o.dispositivo),
    nomeDispositivo: testo(o.nomeDispositivo),
    prova: o.prova,
  };
  if (typeof o.testata === "object" && o.testata !== null && !Array.isArray(o.testata)) {
    record.testata = o.testata;
  }
  if (typeof o.firma === "string") record.firma = o.firma;
  if (typeof o.chiaveFirma === "string") record.chiaveFirma = o.chiaveFirma;
  return record;
}

/** The tombstone of a whole file's bytes, or null. */
export function lapideDaFile(dati: Uint8Array | null | undefined): RecordLapide | null {
  if (!dati) return null;
  try {
    const primi = new Map<string, Uint8Array>();
    for (const b of leggiContenitore(dati).blocchi)
      if (!primi.has(b.nome)) primi.set(b.nome, b.dati);
    return leggiLapide(primi);
  } catch {
    return null;
  }
}

/** The bytes of the tombstone file of a record: members in their fixed order. */
export function fileLapide(record: RecordLapide): Uint8Array {
  const ordinato = {
    formato: record.formato,
    bunch: record.bunch,
    etichetta: record.etichetta,
    quando: record.quando,
    dispositivo: record.dispositivo,
    nomeDispositivo: record.nomeDispositivo,
    testata: record.testata,
    prova: record.prova,
    firma: record.firma,
    chiaveFirma: record.chiaveFirma,
  };
  const dati = codificaUtf8(JSON.stringify(ordinato, null, 2) + "\n");
  return concatena([
    firmaContenitore,
    bloccoConIntestazione({ nome: nomeLapide, dati }),
    new Uint8Array(4),
  ]);
}
