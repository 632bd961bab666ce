// Phone-only Drive and sharing commands: argument reading; the fixed answers
// come with the phone-only work.

#include "comando/corpi.hpp"

namespace morvel {

Risposta corpo_drive_token(const Argomenti &a, ContestoComando &) {
  (void)a.booleano("interattivo");
  (void)a.testo_opz("account");
  return non_ancora_disponibile(a);
}

Risposta corpo_drive_dimentica(const Argomenti &a, ContestoComando &) {
  (void)a.testo("token");
  return non_ancora_disponibile(a);
}

Risposta corpo_condividi_testo(const Argomenti &a, ContestoComando &) {
  (void)a.testo("titolo");
  (void)a.testo("testo");
  return non_ancora_disponibile(a);
}

} // namespace morvel
