// Rules of key epochs over a resolution and the access blocks read: which
// blocks are trusted for which epoch, which epoch is current, and in which
// order an invited opening tries the salt groups of the blocks it finds.

import { bloccoAccessoFirmato, type BloccoAccesso } from "./accesso";
import { kdfInvitoMassimo } from "./approvazione";
import { ID_FONDATORE, idUtenteDa } from "./impronte";
import { risolviFirmatario } from "./politica";
import type { StatoUtenti } from "./risoluzione";
import { EPOCA_MASSIMA } from "./voci";

/**
 * Whether the keys of an epoch from this block are trusted: the signer is a
 * resolved, unrevoked user with the block's `da`; any inviter hands out
 * epoch 0, later epochs come only from an administrator. An administrator
 * who has left still vouches for the epochs she made: her exit travels in
 * a segment sealed with such a key, so letting it withdraw that trust would
 * make what a device trusts depend on the order it read her blocks and her
 * exit in. Whoever receives a block can use its keys anyway; what the exit
 * ends is her say in epochs to come (see `epocaAttuale`), and the first
 * administrator's opening after it makes an epoch she never gets.
 */
export function bloccoFidato(
  stato: StatoUtenti,
  radice: string | undefined,
  blocco: BloccoAccesso,
  epoca: number,
): boolean {
  if (!bloccoAccessoFirmato(blocco)) return false;
  const s = risolviFirmatario(stato, radice, blocco.chiaveDa);
  if (!s || s.id !== blocco.da || s.revocato) return false;
  return epoca === 0 || s.fondatore || s.permessi.amministra;
}

/**
 * The current epoch: the resolution's, the one this device drew, and that of
 * every block signed by an administrator still in the Bunch. A block may
 * move it at most one past the resolution's (a revocation not arrived yet),
 * never further: a block claiming a far epoch would otherwise leave everyone
 * without a write key for good.
 */
export function epocaAttuale(
  stato: StatoUtenti,
  radice: string | undefined,
  sceltaEpoca: number | undefined,
  blocchi: Iterable<BloccoAccesso>,
): number {
  const tetto = Math.min(stato.epoca + 1, EPOCA_MASSIMA);
  let e = Math.max(stato.epoca, sceltaEpoca ?? 0);
  for (const b of blocchi) {
    if (b.epoca <= e) continue;
    const s = risolviFirmatario(stato, radice, b.chiaveDa);
    if (!s || s.id !== b.da || s.revocato || s.uscito) continue;
    if (!s.fondatore && !s.permessi.amministra) continue;
    if (!bloccoAccessoFirmato(b)) continue;
    e = Math.max(e, Math.min(b.epoca, tetto));
  }
  return e;
}

/**
 * Who an epoch that nobody committed was meant to take out, as its blocks
 * still tell: the revoked users of that epoch, else every user still in
 * (bar `io`) to whom no resolved signer gave a block of it or a later one
 * (the lost revocation gave blocks to everyone else). When that finds no
 * one, a user who left, or the earliest revoked one, stands in: a new
 * epoch needs somebody's revocation to commit its key, and theirs changes
 * nothing more.
 */
export function esclusiDallEpoca(
  stato: StatoUtenti,
  radice: string | undefined,
  blocchi: Iterable<BloccoAccesso>,
  epoca: number,
  io: string,
): string[] {
  const revocati = stato.revoche.filter((r) => r.epoca === epoca).map((r) => r.id);
  if (revocati.length > 0) return [...new Set(revocati)].sort();
  const coperti = new Set<string>();
  for (const b of blocchi) {
    if (b.epoca < epoca || coperti.has(b.id)) continue;
    const s = risolviFirmatario(stato, radice, b.chiaveDa);
    if (s && s.id === b.da && !s.revocato && bloccoAccessoFirmato(b)) coperti.add(b.id);
  }
  const scoperti = stato.utenti
    .filter(
      (u) =>
        !u.fondatore &&
        !u.revocato &&
        !u.uscito &&
        u.id !== io &&
        u.sale !== undefined &&
        !coperti.has(u.id),
    )
    .map((u) => u.id);
  if (scoperti.length > 0) return scoperti.sort();
  const usciti = stato.utenti.filter((u) => u.uscito && !u.revocato).map((u) => u.id);
  if (usciti.length > 0) return usciti.sort();
  const primo = stato.revoche.map((r) => r.id).sort()[0];
  return primo === undefined ? [] : [primo];
}

export interface GruppoSale {
  sale: string;
  ops: number;
  mem: number;
  blocchi: { nome: string; blocco: BloccoAccesso }[];
}

function nomeNoto(percorso: string, noti: ReadonlySet<string>): boolean {
  for (const n of noti) if (percorso === "acc/" + n || percorso.endsWith("/" + n)) return true;
  return false;
}

/**
 * The salt groups an invited user's password may open, in the order to try
 * them: groups holding a remembered block first, then the highest epoch,
 * then the most blocks, then the order of the listing. Blocks for the
 * founder, for an id that is not their key's, or asking for a heavier
 * derivation than an opening makes are left out.
 */
export function gruppiSale(
  blocchi: readonly { nome: string; blocco: BloccoAccesso }[],
  noti: ReadonlySet<string> = new Set(),
): GruppoSale[] {
  const gruppi = new Map<string, GruppoSale & { noto: boolean; epoca: number; ordine: number }>();
  for (const x of blocchi) {
    const b = x.blocco;
    if (b.id === ID_FONDATORE || b.ops > kdfInvitoMassimo.ops || b.mem > kdfInvitoMassimo.mem) {
      continue;
    }
    let id: string;
    try {
      id = idUtenteDa(b.pubFirma);
    } catch {
      continue;
    }
    if (b.id !== id) continue;
    const chiave = b.sale + "|" + b.ops + "|" + b.mem;
    let g = gruppi.get(chiave);
    if (!g) {
      g = {
        sale: b.sale,
        ops: b.ops,
        mem: b.mem,
        blocchi: [],
        noto: false,
        epoca: 0,
        ordine: gruppi.size,
      };
      gruppi.set(chiave, g);
    }
    g.blocchi.push(x);
    g.noto ||= nomeNoto(x.nome, noti);
    g.epoca = Math.max(g.epoca, b.epoca);
  }
  return [...gruppi.values()]
    .sort(
      (a, b) =>
        Number(b.noto) - Number(a.noto) ||
        b.epoca - a.epoca ||
        b.blocchi.length - a.blocchi.length ||
        a.ordine - b.ordine,
    )
    .map(({ sale, ops, mem, blocchi: lista }) => ({ sale, ops, mem, blocchi: lista }));
}
