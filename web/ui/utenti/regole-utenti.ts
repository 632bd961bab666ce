// The rules of the users screens, free of the page: permission texts, the
// order of users, what the current user may do on each row and in the menu,
// the request code as pasted, the gates of the forms, and who sees a login.

import { robustezza } from "../../engine/cripto";
import { improntaChiave, leggiCodiceRichiesta } from "../../engine/utenti";
import { consiglioTradotto } from "../bunch";
import { plurale, traduci } from "../kit";
import type { Accesso, ChiLoVedeVista, IoVista, PermessiVista, UtenteVista } from "./tipi-utenti";

/** The longest request code read: a real one is under 1,000 characters. */
export const CODICE_MASSIMO = 8192;

/** Whether these permissions let a user invite others. */
export function puoInvitare(p: PermessiVista): boolean {
  return p.invita || p.amministra;
}

/** The permission text of a user. */
export function testoPermessi(u: Pick<UtenteVista, "fondatore" | "permessi">): string {
  if (u.fondatore) return traduci("fondatore: tutti i permessi");
  const parti = [
    u.permessi.invita && traduci("invita"),
    u.permessi.amministra && traduci("amministra"),
  ].filter((x): x is string => x !== false);
  return parti.length > 0 ? parti.join(" · ") : traduci("nessun permesso sul Bunch");
}

/** Active users are those neither revoked nor departed. */
export function attivo(u: Pick<UtenteVista, "revocato" | "uscito">): boolean {
  return !u.revocato && !u.uscito;
}

/**
 * What a user's row says of her standing: taken out, or left. A user who
 * left and was not revoked still holds the current key, and reads whatever
 * is written with it until an administrator's next opening (or a
 * revocation) gives the others a new one: the row says so.
 */
export function statoUtente(u: Pick<UtenteVista, "revocato" | "uscito">): {
  stato: string;
  avviso: string;
} {
  if (u.uscito) {
    return {
      stato: traduci("uscito dal Bunch"),
      avviso: u.revocato
        ? ""
        : traduci(
            "Legge ancora quello che si scrive nel Bunch, finché chi amministra non lo riapre o non sceglie «Revoca…».",
          ),
    };
  }
  return { stato: u.revocato ? traduci("tolto dal Bunch") : "", avviso: "" };
}

/** The founder first, then by name. */
export function ordinaUtenti<T extends Pick<UtenteVista, "fondatore" | "nome">>(
  utenti: readonly T[],
): T[] {
  return [...utenti].sort(
    (a, b) => Number(b.fondatore) - Number(a.fondatore) || a.nome.localeCompare(b.nome),
  );
}

/** The actions the current user has on one row of the users dialog. */
export function azioniRiga(
  io: Pick<IoVista, "id">,
  miei: PermessiVista,
  u: Pick<UtenteVista, "id" | "fondatore" | "revocato" | "uscito">,
): { permessi: boolean; revoca: boolean } {
  const puo = miei.amministra && !u.fondatore && u.id !== io.id && !u.revocato;
  return { permessi: puo && !u.uscito, revoca: puo };
}

export type VoceUtenti = "utenti" | "invita" | "rendi-privati" | "esci";

/** The users items of the open Bunch's card menu, in order. */
export function vociUtenti(s: {
  attivi: boolean;
  fondatore: boolean;
  permessi: PermessiVista;
}): VoceUtenti[] {
  // In a Bunch without users, whoever opened it counts as the founder.
  if (!s.attivi) return s.fondatore ? ["invita"] : [];
  const voci: (VoceUtenti | false)[] = [
    "utenti",
    puoInvitare(s.permessi) && "invita",
    s.fondatore && "rendi-privati",
    !s.fondatore && "esci",
  ];
  return voci.filter((v): v is VoceUtenti => v !== false);
}

export type EsitoCodice =
  | { stato: "vuoto" }
  | { stato: "letto"; nome: string; impronta: string }
  | { stato: "errore"; messaggio: string };

/** Reads a request code as pasted in the invitation form. */
export function esitoCodice(codice: string): EsitoCodice {
  const testo = codice.trim();
  if (testo === "") return { stato: "vuoto" };
  // An endless paste is refused before any decoding.
  if (testo.length > CODICE_MASSIMO)
    return {
      stato: "errore",
      messaggio: traduci("Codice troppo lungo: non è un codice di richiesta."),
    };
  try {
    const r = leggiCodiceRichiesta(testo);
    return { stato: "letto", nome: r.nome, impronta: improntaChiave(r.pubFirma) };
  } catch (e) {
    return { stato: "errore", messaggio: e instanceof Error ? e.message : String(e) };
  }
}

/** The strength line of a new password, as in the new-Bunch form. */
export function testoRobustezza(password: string, vuota: string): string {
  if (password === "") return vuota;
  const r = robustezza(password);
  return r.forte
    ? traduci("Robusta ({0} bit stimati).", r.bit)
    : plurale(
        r.bit,
        "Ancora debole (1 bit): {1}",
        "Ancora debole ({0} bit): {1}",
        r.consigli.map(consiglioTradotto).join(" "),
      );
}

/** Whether "Prepara il codice" may be pressed. */
export function richiestaPronta(s: {
  nome: string;
  password: string;
  ripeti: string;
  capito: boolean;
}): boolean {
  return (
    s.nome.trim() !== "" && robustezza(s.password).forte && s.password === s.ripeti && s.capito
  );
}

/** Whether "Esci e porta via i login" may be pressed: no repetition, the same password allowed. */
export function uscitaPronta(s: { nome: string; password: string }): boolean {
  return s.nome.trim() !== "" && robustezza(s.password).forte;
}

/** The "Chi lo vede" line of a login and its icon. */
export function testoChiLoVede(c: ChiLoVedeVista): { testo: string; icona: string } {
  let base: { testo: string; icona: string };
  const proprietario = c.proprietario?.nome || traduci("(senza nome)");
  if (!c.privato) {
    base = {
      testo: traduci(
        "Di tutto il Bunch: lo vedono tutti gli utenti (login di prima degli utenti).",
      ),
      icona: "public",
    };
  } else if (c.accesso.length > 0) {
    const chi = c.accesso
      .map(
        (a) => `${a.nome} (${a.accesso === "modifica" ? traduci("modifica") : traduci("lettura")})`,
      )
      .join(", ");
    base = {
      testo: traduci("Di {0}, condiviso con: {1}.", c.mio ? traduci("te") : proprietario, chi),
      icona: "folder_shared",
    };
  } else if (c.mio) {
    base = { testo: traduci("Privato: lo vedi solo tu."), icona: "lock" };
  } else {
    base = { testo: traduci("Privato di {0}.", proprietario), icona: "lock" };
  }
  if (c.posso === "lettura") base.testo += " " + traduci("Tu puoi solo leggerlo.");
  return base;
}

/** The users who can be given a login: everyone active but the current user. */
export function destinatari<T extends Pick<UtenteVista, "id" | "revocato" | "uscito">>(
  utenti: readonly T[],
  io: string,
): T[] {
  return utenti.filter((u) => u.id !== io && attivo(u));
}

export type SceltaAccesso = "nessuno" | Accesso;

/** The access object the manager takes: only the users who see the login. */
export function oggettoAccesso(
  scelte: readonly { id: string; scelta: SceltaAccesso }[],
): Record<string, Accesso> {
  const fuori: Record<string, Accesso> = Object.create(null) as Record<string, Accesso>;
  for (const s of scelte) if (s.scelta !== "nessuno") fuori[s.id] = s.scelta;
  return fuori;
}
