// The can-exit flag, shared by every thread, and what a close or an exit
// request does with it.

#include "uscita.hpp"

#include <atomic>

namespace morvel {

namespace {
std::atomic<bool> flag_puo_uscire{true};
}

bool puo_uscire() { return flag_puo_uscire.load(); }

bool imposta_puo_uscire(bool valore) { return flag_puo_uscire.exchange(valore); }

Trattenuta su_chiusura_finestra() {
  return puo_uscire() ? Trattenuta::lascia : Trattenuta::trattieni;
}

Trattenuta su_richiesta_uscita(bool con_codice) {
  if (con_codice) return Trattenuta::lascia;
  return puo_uscire() ? Trattenuta::lascia : Trattenuta::trattieni;
}

} // namespace morvel
