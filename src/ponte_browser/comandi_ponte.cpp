// Browser bridge commands.

#include "comando/corpi.hpp"
#include "richieste_ponte.hpp"

namespace morvel {

Risposta corpo_browser_risposta(const Argomenti &a, ContestoComando &) {
  auto id = a.u64("id");
  // An id no longer pending (answered, timed out, never issued) changes
  // nothing.
  (void)richieste_ponte().consegna(id, a.qualsiasi("risposta"));
  return nlohmann::json(nullptr);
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
