// Browser bridge commands.

#include "comando/corpi.hpp"
#include "manifesto_ponte.hpp"
#include "piattaforma/eseguibile.hpp"
#include "richieste_ponte.hpp"

namespace morvel {

Risposta corpo_browser_risposta(const Argomenti &a, ContestoComando &) {
  auto id = a.u64("id");
  // An id no longer pending (answered, timed out, never issued) changes
  // nothing.
  (void)richieste_ponte().consegna(id, a.qualsiasi("risposta"));
  return nlohmann::json(nullptr);
}

// The page listens for the extension's requests: those that came while it
// booted, or while it was loaded afresh, go to it now.
Risposta corpo_browser_in_ascolto(const Argomenti &, ContestoComando &) {
  richieste_ponte().pagina_in_ascolto();
  return nlohmann::json(nullptr);
}

Risposta corpo_browser_collega(const Argomenti &, ContestoComando &) {
  auto eseguibile = percorso_eseguibile();
  if (eseguibile.index() == 1)
    return Rifiuto{"Percorso dell'app non trovato: " + std::get<1>(eseguibile)};
  auto esito = collega_browser(cartelle_utente_ambiente(), std::get<0>(eseguibile));
  if (esito.index() == 1) return Rifiuto{std::get<1>(esito)};
  return nlohmann::json(std::get<0>(esito));
}

Risposta corpo_browser_collegati(const Argomenti &, ContestoComando &) {
  return nlohmann::json(browser_collegati(cartelle_utente_ambiente()));
}

Risposta corpo_browser_scollega(const Argomenti &, ContestoComando &) {
  scollega_browser(cartelle_utente_ambiente());
  return nlohmann::json(nullptr);
}

} // namespace morvel
