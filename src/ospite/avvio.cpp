// The start-up hook and the two exit-control events of window "main"; the
// platform layer calls these so that the decisions stay testable without GTK.

#include "avvio.hpp"

#include <chrono>
#include <future>
#include <memory>

#include "comando/segreti_in_memoria.hpp"
#include "piattaforma/applicazione.hpp"
#include "ponte_browser/server_ponte.hpp"
#include "uscita.hpp"

namespace morvel {

void prepara_app(Applicazione &app) {
  // The browser bridge's socket server lives beside the window for the whole
  // process. Without it (another application serves the bridge) the
  // application runs the same; a failure of it never reaches start-up.
  (void)avvia_server_ponte([&app](const nlohmann::json &dati) {
    // The event goes out on the main thread; the connection waits to know
    // whether it was sent. One copy of the request goes there, wiped once
    // sent: it may carry a typed password.
    auto inviato = std::make_shared<std::promise<bool>>();
    auto esito = inviato->get_future();
    auto copia = std::make_shared<nlohmann::json>(dati);
    app.sul_filo_principale([&app, copia, inviato] {
      bool emesso = app.emetti("browser-richiesta", *copia);
      azzera_json(*copia);
      inviato->set_value(emesso);
    });
    try {
      return esito.wait_for(std::chrono::seconds(30)) == std::future_status::ready && esito.get();
    } catch (const std::future_error &) {
      return false; // the loop ended before it ran
    }
  });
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
