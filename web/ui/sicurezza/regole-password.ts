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

/** One replica's line in the result: rewritten, or to become a tombstone later. */
export function testoEsitoReplica(r: { esito: string; errore?: string }): string {
  return r.esito === "sostituita"
    ? traduci("riscritta con il Bunch nuovo")
    : traduci("non raggiungibile ora: diventerà lapide appena raggiungibile ({0})", r.errore ?? "");
}

/** The logins a change of password carried into the new Bunch, and the deleted ones it left. */
export function testoPortati(login: number, eliminati: number): string {
  return traduci(
    "{0}; {1}.",
    plurale(login, "1 login nel Bunch nuovo", "{0} login nel Bunch nuovo"),
    plurale(eliminati, "1 login eliminato non portato", "{0} login eliminati non portati"),
  );
}
