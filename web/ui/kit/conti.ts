// Counted words that several screens share: what an import or a deposit did
// to the logins. Each count takes its own singular or plural, in both
// languages, through `plurale`.

import { plurale } from "./lingua";

/** "2 creati, 1 aggiornato" and, when given, ", 0 rifiutati". */
export function contiEsito(creati: number, aggiornati: number, rifiutati?: number): string {
  const parti = [
    plurale(creati, "{0} creato", "{0} creati"),
    plurale(aggiornati, "{0} aggiornato", "{0} aggiornati"),
  ];
  if (rifiutati !== undefined) parti.push(plurale(rifiutati, "{0} rifiutato", "{0} rifiutati"));
  return parti.join(", ");
}
