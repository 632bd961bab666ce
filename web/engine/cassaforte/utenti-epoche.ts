// What administrators write about who stays: changes of permissions,
// revocations (a new key epoch the revoked user never receives), the merge
// of an epoch two administrators made at once, and the blocks of users who
// lack the current epoch's. Each gives back what it wrote, in writing order.

import { ErroreCassaforte } from "../base";
import { azzera, byteCasuali, daBase64url, decifra, stessiByte } from "../cripto";
import { datiAssociati } from "../formato";
import { misure } from "../base";
import {
  EPOCA_MASSIMA,
  ID_FONDATORE,
  creaBloccoAccesso,
  esclusiDallEpoca,
  creaRevoca,
  creaVoceUtente,
  pianoCambioPermessi,
  type DestinatarioAccesso,
  type Permessi,
  type Richiesta,
  type UtenteRisolto,
} from "../utenti";
import {
  chiaveDi,
  corpo,
  eMappa,
  ePrivato,
  elabora,
  elenco,
  ordinate,
  stato,
  testataLogin,
  trovaOp,
} from "./cassaforte-lettura";
import { opMappa, preparaOp, scriviMappa, scriviOperazioni } from "./cassaforte-scrittura";
import type { StatoCassaforteUtenti } from "./stato-utenti";
import { haBloccoAttuale, type FileScritto } from "./utenti-scrittura";

const testi = Object.freeze({
  nonAmministri: "Solo chi amministra può togliere un utente.",
  nonTrovato: "Utente non trovato.",
  fondatore: "Il fondatore non si può togliere.",
  sestessi: "Per lasciare il Bunch usa «Esci dal Bunch».",
  giaTolto: (nome: string): string => `«${nome}» è già stato tolto.`,
  massimo: "Il Bunch ha raggiunto il numero massimo di epoche della chiave.",
});

function adessoIso(c: StatoCassaforteUtenti): string {
  return new Date(c.orologio.adesso()).toISOString();
}

function richiestaDi(u: UtenteRisolto): Richiesta {
  return {
    nome: u.nome,
    sale: u.sale!,
    ops: u.ops!,
    mem: u.mem!,
    pubBox: u.box,
    pubFirma: u.chiave,
    firma: u.firmaRichiesta!,
  };
}

/** The authors of what only an administrator writes and what counts today. */
function autoriAmministrativi(c: StatoCassaforteUtenti): Set<string> {
  const autori = new Set<string>();
  for (const rec of c.opsPerRec.keys()) {
    if (rec === "~depositi") {
      for (const op of ordinate(c, rec)) autori.add(c.autoreDi.get(op) ?? "");
    } else if (!eMappa(rec) && !ePrivato(rec)) {
      const corrente = stato(c, rec)?.corrente;
      if (corrente) autori.add(c.autoreDi.get(corrente) ?? "");
    }
  }
  return autori;
}

/** New entries for a user, re-signing the people a demoted user admitted. */
export async function cambiaPermessi(
  c: StatoCassaforteUtenti,
  idUtente: string,
  permessi: Permessi,
): Promise<FileScritto> {
  const { identita } = c.firmatarioRichiesto();
  const piano = pianoCambioPermessi(
    c.statoUtenti(),
    c.idUtente,
    idUtente,
    permessi,
    autoriAmministrativi(c),
  );
  const t = adessoIso(c);
  const cambi: Record<string, Record<string, unknown>> = {};
  const firma = identita.firma;
  const voce = creaVoceUtente(
    c.id,
    t,
    richiestaDi(piano.utente),
    piano.permessi,
    c.idUtente,
    firma,
  );
  cambi[voce.chiave] = { ...voce.valore };
  for (const u of piano.daRifirmare) {
    const v = creaVoceUtente(c.id, t, richiestaDi(u), u.permessi, c.idUtente, firma);
    cambi[v.chiave] = { ...v.valore };
  }
  return scriviMappa(c, "utenti", cambi);
}

/** Where a user's block goes: the founder's under the header's derivation. */
function destinatario(c: StatoCassaforteUtenti, u: UtenteRisolto): DestinatarioAccesso | null {
  if (u.fondatore) {
    const k = c.testata.kdf;
    return {
      id: ID_FONDATORE,
      pubBox: u.box,
      pubFirma: u.chiave,
      sale: k.sale,
      ops: k.ops,
      mem: k.mem,
    };
  }
  if (u.sale === undefined || u.ops === undefined || u.mem === undefined) return null;
  return { id: u.id, pubBox: u.box, pubFirma: u.chiave, sale: u.sale, ops: u.ops, mem: u.mem };
}

/** Takes a user out of the Bunch. */
export async function revoca(c: StatoCassaforteUtenti, idUtente: string): Promise<FileScritto[]> {
  c.firmatarioRichiesto();
  if (!c.mieiPermessi().amministra) throw new ErroreCassaforte(testi.nonAmministri);
  const u = c.statoUtenti().utenti.find((x) => x.id === idUtente);
  if (!u) throw new ErroreCassaforte(testi.nonTrovato);
  if (u.fondatore) throw new ErroreCassaforte(testi.fondatore);
  if (u.id === c.idUtente) throw new ErroreCassaforte(testi.sestessi);
  if (u.revocato) throw new ErroreCassaforte(testi.giaTolto(u.nome));
  return nuovaEpoca(c, idUtente);
}

/**
 * A new epoch that takes out the given users, one revocation entry each.
 * Everything is built before anything is written; then the revocations'
 * segment (harmless until the blocks arrive), the segment that moves the
 * logins to new keys, the revoker's own block, and the others'. The
 * revocations travel alone: a device keeps the segment that proves them
 * (see `memoriaDaTenere`), and it stays small however many logins move.
 */
export async function nuovaEpoca(
  c: StatoCassaforteUtenti,
  idRevocati: string | readonly string[],
): Promise<FileScritto[]> {
  const { identita } = c.firmatarioRichiesto();
  const fuori = new Set(typeof idRevocati === "string" ? [idRevocati] : idRevocati);
  // An administrator without a key of the current epoch may have been taken
  // out without knowing it yet (her revocation is sealed with a key she never
  // got): an epoch of hers would only hand her own key around. The founder
  // cannot be taken out, so her new epoch is always the way out of an
  // epoch nobody holds a key of.
  if (c.idUtente !== ID_FONDATORE) c.controllaChiaveAttuale();
  const s = c.statoUtenti();
  const n = c.epocaNuova();
  if (n > EPOCA_MASSIMA) throw new ErroreCassaforte(testi.massimo);
  const chiave = byteCasuali(misure.chiave);
  const t = adessoIso(c);
  const revoche: Record<string, Record<string, unknown>> = {};
  for (const id of [...fuori].sort()) {
    const segmenti = [...c.metaSeg]
      .filter(([, m]) => m.firmato && m.autore === id)
      .map(([nome]) => nome);
    const voci = s.utenti.filter((x) => x.da === id).map((x) => x.improntaVoce);
    const r = creaRevoca(c.id, { t, id, epoca: n, segmenti, voci, da: c.idUtente }, identita.firma);
    revoche[r.chiave] = { ...r.valore };
  }
  const chiavi = c.mappaChiavi();
  chiavi.set(n, [chiave]);
  const firmatario = { id: c.idUtente, firma: identita.firma };
  const blocchi: (FileScritto & { mio: boolean })[] = [];
  for (const u of s.utenti) {
    if (fuori.has(u.id) || u.revocato || u.uscito) continue;
    const d = destinatario(c, u);
    if (!d) continue;
    const b = creaBloccoAccesso(c.id, d, chiavi, c.radice!, firmatario);
    blocchi.push({ nome: b.nome, dati: b.dati, mio: u.id === c.idUtente });
  }

  // From here the new key is this device's write key.
  const vecchiaScelta = c.scelta;
  const vecchiaEpoca = c.epocaScelta;
  const voce = { epoca: n, k: chiave, fidata: true };
  c.chiavi.push(voce);
  c.scelta = chiave.slice();
  c.epocaScelta = n;
  c.cacheUtenti = null;
  c.invalidaElenco();

  let opRevoche: ReturnType<typeof opMappa>;
  const rotazioni: ReturnType<typeof opMappa>[] = [];
  try {
    opRevoche = opMappa(c, "utenti", revoche);
    for (const v of elenco(c)) {
      if (ePrivato(v.rec) || !c.puoModificare(v.rec)) continue;
      const testata = testataLogin(c, v.rec);
      const corpoLogin = corpo(c, v.rec);
      if (!testata || !corpoLogin) continue;
      rotazioni.push(preparaOp(c, v.rec, testata, corpoLogin, undefined, { nuovaChiave: true }));
    }
    // The revoker's own private logins leave the revoked users' hands at once; other owners' follow at their next opening.
    rotazioni.push(...c.opsRotazionePrivati(new Set([...fuori, ...c.partiti()])));
  } catch (e) {
    // Nothing was written: an epoch only this device knows would have it
    // write with a key nobody else holds.
    c.chiavi.splice(c.chiavi.indexOf(voce), 1);
    azzera(c.scelta);
    c.scelta = vecchiaScelta;
    c.epocaScelta = vecchiaEpoca;
    azzera(chiave);
    c.cacheUtenti = null;
    c.invalidaElenco();
    throw e;
  }
  azzera(vecchiaScelta);
  const scritti: FileScritto[] = [await scriviOperazioni(c, [opRevoche])];
  if (rotazioni.length > 0) scritti.push(await scriviOperazioni(c, rotazioni));
  blocchi.sort((a, b) => Number(b.mio) - Number(a.mio));
  for (const b of blocchi) {
    await c.luogo.scriviSeNonEsiste(b.nome, b.dati);
    scritti.push({ nome: b.nome, dati: b.dati });
  }
  await c.caricaAccessi();
  c.aggiornaChiavi();
  // The revoked users' later segments are refused from now on.
  elabora(c);
  return scritti;
}

/**
 * Two administrators who made the same epoch at once left two committed
 * keys, or handed the epoch to someone the other was taking out: a further
 * epoch with one key, for those still in, brings everyone back to one.
 */
export async function fondiEpoche(c: StatoCassaforteUtenti): Promise<FileScritto[] | undefined> {
  if (!c.multiutente() || c.identita === null || !c.mieiPermessi().amministra) return undefined;
  const s = c.statoUtenti();
  const e = s.epoca;
  if (e < 1 || c.epoca !== e) return undefined;
  const impegnate: Uint8Array[] = [];
  for (const x of c.chiavi) {
    if (!x.fidata || x.epoca !== e || !c.impegnata(x.k, e)) continue;
    if (!impegnate.some((k) => stessiByte(k, x.k))) impegnate.push(x.k);
  }
  if (impegnate.length === 0) return undefined;
  if (impegnate.length < 2 && !c.epocaTrapelata(e)) return undefined;
  const revocati = s.revoche
    .filter((r) => r.epoca === e)
    .map((r) => r.id)
    .sort();
  // A key reached through a later block with no revocation of this epoch:
  // the earliest revoked user stands in (her entry changes nothing more).
  const chi = revocati[0] ?? s.revoche.map((r) => r.id).sort()[0];
  if (chi === undefined) return undefined;
  return nuovaEpoca(c, chi);
}

/**
 * The epoch an administrator's opening owes the others. A user who left
 * still holds the current key and reads whatever is written with it, until
 * an epoch without her; and an epoch whose keys reached this device but
 * that nobody committed (its revocation was taken out of the folder) leaves
 * everyone without a write key, until a further one. Both are one new
 * epoch, made by the first administrator who opens. With `rotazioni`, a
 * Bunch that needs no epoch still has its shared logins checked: a login
 * whose key someone taken out may hold (see `condivisiDaRuotare`) gets a new one.
 */
export async function epocaDovuta(
  c: StatoCassaforteUtenti,
  rotazioni = true,
): Promise<FileScritto[] | undefined> {
  if (!c.multiutente() || c.identita === null || c.fuori || !c.mieiPermessi().amministra) {
    return undefined;
  }
  const s = c.statoUtenti();
  const fuori = new Set(s.utenti.filter((u) => u.uscito && !u.revocato).map((u) => u.id));
  if (c.epocaSenzaImpegno()) {
    const blocchi = c.blocchiLetti.values();
    for (const id of esclusiDallEpoca(s, c.radice ?? undefined, blocchi, c.epoca, c.idUtente)) {
      fuori.add(id);
    }
  }
  if (fuori.size > 0) return nuovaEpoca(c, [...fuori]);
  if (!rotazioni) return undefined;
  const ops = [];
  for (const rec of condivisiDaRuotare(c)) {
    const testata = testataLogin(c, rec);
    const corpoLogin = corpo(c, rec);
    if (testata && corpoLogin) {
      ops.push(preparaOp(c, rec, testata, corpoLogin, undefined, { nuovaChiave: true }));
    }
  }
  return ops.length === 0 ? undefined : [await scriviOperazioni(c, ops)];
}

/**
 * The shared logins this caller may change whose current login key was
 * ever wrapped under a Bunch key older than the newest accepted
 * revocation: whoever that revocation took out may have kept it. A
 * revocation moves every shared login to a new key, so this finds only
 * logins whose move was lost (a replica put back to before it, with the
 * revocation itself given back from a device's memory) or written on an
 * old key since.
 */
export function condivisiDaRuotare(c: StatoCassaforteUtenti): string[] {
  const e = c.statoUtenti().epoca;
  if (e < 1) return [];
  const vecchie: Uint8Array[] = [];
  for (const [epoca, chiavi] of c.mappaChiavi()) if (epoca < e) vecchie.push(...chiavi);
  const esposte: string[] = [];
  for (const v of elenco(c)) {
    if (ePrivato(v.rec) || !c.puoModificare(v.rec)) continue;
    const attuale = trovaOp(c, v.rec);
    if (attuale === null) continue;
    let k: Uint8Array;
    try {
      k = chiaveDi(c, attuale);
    } catch {
      continue;
    }
    const sottoVecchia = ordinate(c, v.rec).some(
      (op) =>
        op.tipo === "scrivi" &&
        vecchie.some((vecchia) => {
          try {
            return stessiByte(
              decifra(vecchia, daBase64url(op.chiave), datiAssociati.chiaveLogin(c.id, op.rec)),
              k,
            );
          } catch {
            return false;
          }
        }),
    );
    if (sottoVecchia) esposte.push(v.rec);
  }
  return esposte;
}

/** An administrator hands the current epoch's block to each active user lacking one. */
export async function completaAccessi(c: StatoCassaforteUtenti): Promise<FileScritto[]> {
  if (c.identita === null || !c.multiutente() || !c.mieiPermessi().amministra) return [];
  const e = c.epoca;
  const chiavi = c.mappaChiavi();
  // Keys of an epoch whose revocation has not been read yet could go to the
  // very user it takes out; a reached epoch waits for the merge.
  if (e === 0 || !chiavi.has(e) || c.statoUtenti().epoca !== e || c.epocaTrapelata(e)) return [];
  const firmatario = { id: c.idUtente, firma: c.identita.firma };
  const scritti: FileScritto[] = [];
  for (const u of c.statoUtenti().utenti) {
    if (u.revocato || u.uscito || haBloccoAttuale(c, u.id)) continue;
    const d = destinatario(c, u);
    if (!d) continue;
    const b = creaBloccoAccesso(c.id, d, chiavi, c.radice!, firmatario);
    await c.luogo.scriviSeNonEsiste(b.nome, b.dati);
    scritti.push({ nome: b.nome, dati: b.dati });
  }
  if (scritti.length > 0) {
    await c.caricaAccessi();
    c.aggiornaChiavi();
  }
  return scritti;
}
