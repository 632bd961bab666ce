// Keywords and values the editor suggests: the most frequent ones of the
// Bunch, and those whose words begin with what is being typed.

import { comeTesto, dividiParoleChiave, type ChiaveAttributo, type TestataLogin } from "./login";

const collazione = new Intl.Collator("it");

function perFrequenza(conteggi: Map<string, number>): string[] {
  return [...conteggi.entries()]
    .sort((a, b) => b[1] - a[1] || collazione.compare(a[0], b[0]))
    .map(([v]) => v);
}

/** Every keyword of the headers, most used first. */
export function paroleFrequenti(testate: Iterable<TestataLogin>): string[] {
  const conteggi = new Map<string, number>();
  for (const t of testate) {
    for (const p of dividiParoleChiave(t.attr?.paroleChiave?.v)) {
      conteggi.set(p, (conteggi.get(p) ?? 0) + 1);
    }
  }
  return perFrequenza(conteggi);
}

/** The one-line values of an attribute across the headers, most used first. */
export function valoriFrequenti(
  testate: Iterable<TestataLogin>,
  chiave: ChiaveAttributo,
): string[] {
  const conteggi = new Map<string, number>();
  for (const t of testate) {
    const v = comeTesto(t.attr?.[chiave]?.v).trim();
    if (v === "" || /[\r\n]/.test(v)) continue;
    conteggi.set(v, (conteggi.get(v) ?? 0) + 1);
  }
  return perFrequenza(conteggi);
}

function piega(testo: string): string {
  return testo
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .toLowerCase();
}

function haParolaCheInizia(valorePiegato: string, digitato: string): boolean {
  return valorePiegato.split(/[\s._@/-]+/u).some((p) => p !== "" && p.startsWith(digitato));
}

/** Values that match a typed text: by prefix, then by a word's prefix, then anywhere. */
export function suggerimenti(
  valori: readonly string[],
  digitato: string,
  massimo: number = 8,
): string[] {
  const d = piega(comeTesto(digitato));
  if (d === "") return valori.slice(0, massimo);
  const proprio = comeTesto(digitato).trim();
  const gruppi: string[][] = [[], [], []];
  for (const v of valori) {
    if (v.trim() === proprio) continue;
    const p = piega(v);
    if (p.startsWith(d)) gruppi[0]!.push(v);
    else if (haParolaCheInizia(p, d)) gruppi[1]!.push(v);
    else if (p.includes(d)) gruppi[2]!.push(v);
  }
  return gruppi.flat().slice(0, massimo);
}

/** The suggestion to highlight: the current one, or the first prefix match, or −1. */
export function indiceSuggerito(
  valori: readonly string[],
  digitato: string,
  attuale: number = -1,
): number {
  if (attuale >= 0 && attuale < valori.length) return attuale;
  const d = piega(comeTesto(digitato));
  if (d === "") return -1;
  return valori.findIndex((v) => {
    const p = piega(v);
    return p.startsWith(d) || haParolaCheInizia(p, d);
  });
}
