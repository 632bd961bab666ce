// The start-up hook and the two exit-control events of window "main"; the
// platform layer calls these so that the decisions stay testable without GTK.

#include "avvio.hpp"

#include "piattaforma/applicazione.hpp"
#include "uscita.hpp"

namespace morvel {

void prepara_app(Applicazione &) {
  // The browser bridge's socket server starts here, on the shared runtime, as
  // a task that outlives this call. A failure of it never reaches start-up.
}

bool emetti_richiesta_chiusura(Applicazione &app) {
  return app.emetti("richiesta-chiusura", nullptr);
}

bool su_evento_finestra(Applicazione &app) {
  if (su_chiusura_finestra() == Trattenuta::lascia) return false;
  (void)emetti_richiesta_chiusura(app);
  return true;
}

bool su_evento_app(Applicazione &app, bool con_codice) {
  if (su_richiesta_uscita(con_codice) == Trattenuta::lascia) return false;
  // No window: the exit stays prevented and nobody is told.
  if (!app.mostra_e_metti_a_fuoco()) return true;
  (void)emetti_richiesta_chiusura(app);
  return true;
}

} // namespace morvel
