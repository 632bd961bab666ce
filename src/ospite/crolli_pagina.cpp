// Counting the page's deaths and wording what the user is told.

#include "crolli_pagina.hpp"

#include "uscita.hpp"

namespace morvel {

// Returns whether to reload and the message for the user, and clears the can-exit hold whether or
// not the page is reloaded.
DopoIlCrollo CrolliPagina::crollo(MotivoCrollo motivo, Orologio::time_point quando) {
  (void)imposta_puo_uscire(true);
  // Forgets reloads more than 60 seconds before `quando`. For example, with reloads at 0 s, 30 s
  // and 50 s and a death at 70 s, only 30 s and 50 s remain, so the page is reloaded.
  while (!ricariche_.empty() && quando - ricariche_.front() > finestra)
    ricariche_.pop_front();
  std::string perche = motivo == MotivoCrollo::memoria ? " perché ha esaurito la memoria" : "";
  // With three reloads still inside the window, this death is neither reloaded nor recorded.
  if (static_cast<int>(ricariche_.size()) >= ricariche_massime) {
    return {false, "L'interfaccia di morvel si è chiusa di nuovo" + perche +
                       ", più volte in un minuto: non la ricarico ancora. Chiudi morvel e "
                       "riaprilo. Quello che avevi già salvato è al sicuro."};
  }
  ricariche_.push_back(quando);
  return {true, "L'interfaccia di morvel si è chiusa" + perche +
                    " ed è stata ricaricata. Quello che avevi già salvato è al sicuro; se stavi "
                    "facendo una modifica, controlla che ci sia e, se serve, ripetila."};
}

} // namespace morvel
