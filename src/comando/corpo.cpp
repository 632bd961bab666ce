// The common answer of the commands whose subsystem is not built yet: a
// rejection that names the command, so the page's promise never hangs.

#include "corpo.hpp"

namespace morvel {

Risposta non_ancora_disponibile(const Argomenti &argomenti) {
  return Rifiuto{"comando non ancora disponibile: " + argomenti.comando()};
}

} // namespace morvel
