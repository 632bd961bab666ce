// The sentence a failed creation shows. The host words a disk failure as an
// Italian operation with the system's own (English) reason; the common
// reasons are told whole in the interface's language, with the place.

import { traduci } from "../kit";

const PERMESSO =
  /permission denied|permesso negato|operation not permitted|read-only file system|eacces|eperm|notallowed/;
const SPAZIO = /no space left|enospc|quota|spazio esaurito/;

export function testoCreazioneFallita(errore: string, dove: string): string {
  const t = errore.toLowerCase();
  if (PERMESSO.test(t)) {
    return traduci("Creazione non riuscita: non ho il permesso di scrivere in «{0}».", dove);
  }
  if (SPAZIO.test(t)) {
    return traduci("Creazione non riuscita: non c'è più spazio in «{0}».", dove);
  }
  return traduci("Creazione non riuscita in «{0}»: {1}", dove, errore);
}
