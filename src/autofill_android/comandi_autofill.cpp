// Phone-only autofill commands: argument reading; the fixed answers come with
// the phone-only work.

#include "comando/corpi.hpp"

namespace morvel {

Risposta corpo_autofill_stato(const Argomenti &a, ContestoComando &) {
  return non_ancora_disponibile(a);
}

Risposta corpo_autofill_attiva(const Argomenti &a, ContestoComando &) {
  return non_ancora_disponibile(a);
}

Risposta corpo_autofill_svuota(const Argomenti &a, ContestoComando &) {
  return non_ancora_disponibile(a);
}

Risposta corpo_autofill_da_salvare(const Argomenti &a, ContestoComando &) {
  return non_ancora_disponibile(a);
}

Risposta corpo_autofill_proroga(const Argomenti &a, ContestoComando &) {
  (void)a.i64("scade");
  return non_ancora_disponibile(a);
}

Risposta corpo_autofill_carica(const Argomenti &a, ContestoComando &) {
  (void)a.qualsiasi("voci");
  (void)a.i64("scade");
  return non_ancora_disponibile(a);
}

} // namespace morvel
