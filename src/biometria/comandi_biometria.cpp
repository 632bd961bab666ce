// User verification and kept Bunch password commands: each reads its
// arguments, then works on the system's secret store and verification (both
// may block: these are tasks on the blocking pool).

#include "comando/corpi.hpp"
#include "password_conservate.hpp"

#include <string>
#include <utility>

namespace morvel {

namespace {

// The store's and the verification's failures reach the page as the
// command's rejection, with their own text and no argument values.
template <typename Lavoro> Risposta con_rifiuto(Lavoro &&lavoro) {
  try {
    return lavoro();
  } catch (const ErroreBiometria &e) {
    return Rifiuto{e.what()};
  }
}

} // namespace

Risposta corpo_biometria_stato(const Argomenti &, ContestoComando &) {
  auto verifica = apri_verifica_utente();
  StatoBiometria stato = stato_biometria(*verifica);
  return RecordOrdinato{{{"disponibile", stato.disponibile}, {"tipo", stato.tipo}}};
}

Risposta corpo_biometria_salva(const Argomenti &a, ContestoComando &) {
  std::string bunch = a.testo("bunch");
  Segreto segreto(a.testo("segreto"));
  // Keeping a password shows no dialog: the sentence is read and not used.
  (void)a.testo("motivo");
  return con_rifiuto([&]() -> Risposta {
    controlla_bunch(bunch);
    auto deposito = apri_deposito_segreti();
    conserva_segreto(*deposito, bunch, segreto.testo());
    return nlohmann::json(nullptr);
  });
}

Risposta corpo_biometria_leggi(const Argomenti &a, ContestoComando &) {
  std::string bunch = a.testo("bunch");
  std::string motivo = a.testo("motivo");
  return con_rifiuto([&]() -> Risposta {
    controlla_bunch(bunch);
    auto deposito = apri_deposito_segreti();
    auto verifica = apri_verifica_utente();
    std::optional<Segreto> segreto = leggi_con_verifica(*deposito, *verifica, bunch, motivo);
    if (!segreto) return RecordOrdinato{{{"segreto", nullptr}}};
    return RecordOrdinato{{{"segreto", segreto->testo()}}};
  });
}

Risposta corpo_biometria_dimentica(const Argomenti &a, ContestoComando &) {
  std::vector<std::string> bunch = a.lista_testi("bunch");
  return con_rifiuto([&]() -> Risposta {
    auto deposito = apri_deposito_segreti();
    dimentica_segreti(*deposito, bunch);
    return nlohmann::json(nullptr);
  });
}

} // namespace morvel
