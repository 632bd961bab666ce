// Phone-only autofill commands. The desktop has no autofill service: each
// command reads its arguments like the phone edition does, so a malformed
// call is refused the same way everywhere, then answers the fixed value that
// lets the shared interface carry on.

#include "comando/corpi.hpp"

#include <string>
#include <utility>

namespace morvel {

namespace {

// The one step the six commands share: on the phone it hands `metodo` and its
// payload to the autofill service; here there is no service, so the answer is
// always the fallback.
Risposta chiama_autofill(const char *metodo, const nlohmann::json &carico, Risposta ripiego) {
  (void)metodo;
  (void)carico;
  return ripiego;
}

// The entries handed to the service: a list of records whose four fields are
// texts. Checked here so that a wrong shape is refused on the desktop too.
void verifica_voci(const Argomenti &a, const nlohmann::json &voci) {
  if (!voci.is_array()) a.rifiuta("voci", descrivi_tipo_errato(voci, "a sequence"));
  for (const auto &voce : voci) {
    if (!voce.is_object()) a.rifiuta("voci", descrivi_tipo_errato(voce, "struct Voce"));
    for (const char *campo : {"nome", "utente", "password", "host"}) {
      auto it = voce.find(campo);
      if (it == voce.end()) a.rifiuta("voci", std::string("missing field `") + campo + "`");
      if (!it->is_string()) a.rifiuta("voci", descrivi_tipo_errato(*it, "a string"));
    }
  }
}

} // namespace

Risposta corpo_autofill_stato(const Argomenti &, ContestoComando &) {
  return chiama_autofill("stato", nlohmann::json::object(),
                         RecordOrdinato{{{"attivo", false}, {"disponibile", false}}});
}

Risposta corpo_autofill_attiva(const Argomenti &, ContestoComando &) {
  return chiama_autofill("attiva", nlohmann::json::object(), nlohmann::json(nullptr));
}

Risposta corpo_autofill_svuota(const Argomenti &, ContestoComando &) {
  return chiama_autofill("svuota", nlohmann::json::object(), nlohmann::json(nullptr));
}

Risposta corpo_autofill_da_salvare(const Argomenti &, ContestoComando &) {
  return chiama_autofill("daSalvare", nlohmann::json::object(),
                         nlohmann::json{{"voci", nlohmann::json::array()}});
}

Risposta corpo_autofill_proroga(const Argomenti &a, ContestoComando &) {
  std::int64_t scade = a.i64("scade");
  return chiama_autofill("proroga", nlohmann::json{{"scade", scade}}, nlohmann::json(nullptr));
}

Risposta corpo_autofill_carica(const Argomenti &a, ContestoComando &) {
  nlohmann::json voci = a.qualsiasi("voci");
  verifica_voci(a, voci);
  std::int64_t scade = a.i64("scade");
  return chiama_autofill("carica", nlohmann::json{{"voci", std::move(voci)}, {"scade", scade}},
                         nlohmann::json(nullptr));
}

} // namespace morvel
