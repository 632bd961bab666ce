// Phone-only Drive and sharing commands. The desktop reads their arguments
// like the phone edition does, then answers the fixed value or refusal: the
// Drive sign-in of the desktop goes through its own commands, and sharing
// falls back to the browser's share function or the clipboard.

#include "comando/corpi.hpp"

namespace morvel {

Risposta corpo_drive_token(const Argomenti &a, ContestoComando &) {
  (void)a.testo_opz("account");
  (void)a.booleano("interattivo");
  return Rifiuto{"Google Drive nell'app desktop non è ancora disponibile."};
}

Risposta corpo_drive_dimentica(const Argomenti &a, ContestoComando &) {
  (void)a.testo("token");
  return nlohmann::json(nullptr);
}

Risposta corpo_condividi_testo(const Argomenti &a, ContestoComando &) {
  (void)a.testo("titolo");
  (void)a.testo("testo");
  return Rifiuto{"Solo su Android."};
}

} // namespace morvel
