// The rules of the change-of-password dialog, free of the page: the live
// strength line, when the change may start, and each replica's outcome.

import { robustezza } from "../../engine/cripto";
import { plurale, traduci } from "../kit";

/** The live line under the new password; empty while nothing is typed. */
export function rigaRobustezza(nuova: string): string {
  if (nuova === "") return "";
  const r = robustezza(nuova);
  return traduci(
    "Robustezza: {0} bit{1}",
    r.bit,
    r.forte ? "" : traduci(" — troppo debole (almeno 12 caratteri e 60 bit)"),
  );
}

/** Whether "Cambia la password" may be pressed. */
export function cambioPronto(s: {
  vecchia: string;
  nuova: string;
  ripeti: string;
  capito: boolean;
  conRecupero: boolean;
}): boolean {
  return (
    (s.vecchia !== "" || s.conRecupero) &&
    robustezza(s.nuova).forte &&
    s.ripeti === s.nuova &&
    s.capito
  );
}

/**
 * One replica's line in the result: rewritten; to become a tombstone later;
 * a replica not in use here that had nothing the new Bunch lacks, now the
 * old version's tombstone; or one left as it is, with the reason.
 */
export function testoEsitoReplica(r: { esito: string; errore?: string }): string {
  switch (r.esito) {
    case "sostituita":
      return traduci("riscritta con il Bunch nuovo");
    case "lapide":
      return traduci(
        "non in uso qui: il Bunch nuovo ha già tutto il suo contenuto, ora è una lapide",
      );
    case "a-mano":
      return traduci("lasciata com'è: {0}", r.errore ?? "");
    default:
      return traduci(
        "non raggiungibile ora: diventerà lapide appena raggiungibile ({0})",
        r.errore ?? "",
      );
  }
}

/** Whether a replica's outcome is a good one (its line gets a tick, not a warning). */
export function esitoRiuscito(r: { esito: string }): boolean {
  return r.esito === "sostituita" || r.esito === "lapide";
}

/** The logins a change of password carried into the new Bunch, and the deleted ones it left. */
export function testoPortati(login: number, eliminati: number): string {
  return traduci(
    "{0}; {1}.",
    plurale(login, "1 login nel Bunch nuovo", "{0} login nel Bunch nuovo"),
    plurale(eliminati, "1 login eliminato non portato", "{0} login eliminati non portati"),
  );
}
