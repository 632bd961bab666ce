// Browser bridge commands: argument reading; the bodies come with the bridge.

#include "comando/corpi.hpp"

namespace morvel {

Risposta corpo_browser_risposta(const Argomenti &a, ContestoComando &) {
  (void)a.u64("id");
  (void)a.qualsiasi("risposta");
  return non_ancora_disponibile(a);
}

Risposta corpo_browser_collega(const Argomenti &a, ContestoComando &) {
  return non_ancora_disponibile(a);
}

Risposta corpo_browser_collegati(const Argomenti &a, ContestoComando &) {
  return non_ancora_disponibile(a);
}

Risposta corpo_browser_scollega(const Argomenti &a, ContestoComando &) {
  return non_ancora_disponibile(a);
}

} // namespace morvel
