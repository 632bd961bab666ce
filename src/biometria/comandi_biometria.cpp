// User verification and stored Bunch password commands: argument reading; the
// bodies come with biometric unlock.

#include "comando/corpi.hpp"

namespace morvel {

Risposta corpo_biometria_stato(const Argomenti &a, ContestoComando &) {
  return non_ancora_disponibile(a);
}

Risposta corpo_biometria_salva(const Argomenti &a, ContestoComando &) {
  (void)a.testo("bunch");
  (void)a.testo("segreto");
  (void)a.testo("motivo");
  return non_ancora_disponibile(a);
}

Risposta corpo_biometria_leggi(const Argomenti &a, ContestoComando &) {
  (void)a.testo("bunch");
  (void)a.testo("motivo");
  return non_ancora_disponibile(a);
}

Risposta corpo_biometria_dimentica(const Argomenti &a, ContestoComando &) {
  (void)a.lista_testi("bunch");
  return non_ancora_disponibile(a);
}

} // namespace morvel
