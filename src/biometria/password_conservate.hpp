#pragma once
// Bunch passwords kept in the system's secret store, handed back only after
// the system has verified the user. One entry per Bunch: service
// "morvel.biometria", user the Bunch id exactly as given. The store and the
// verification come from the caller, so that tests can give their own.

#include "piattaforma/deposito_segreti.hpp"
#include "piattaforma/verifica_utente.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace morvel {

inline constexpr std::string_view servizio_biometria = "morvel.biometria";
inline constexpr std::size_t massimo_id_bunch = 200;

// A failure the page sees as the command's rejection, with its text.
struct ErroreBiometria : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct StatoBiometria {
  bool disponibile = false;
  std::string tipo; // empty when not available
};

// Refuses "Bunch non valido" an id outside 1..200 bytes: checked before the
// store is opened.
void controlla_bunch(std::string_view bunch);

StatoBiometria stato_biometria(VerificaUtente &verifica);

// Keeps `segreto` for the Bunch `bunch`, replacing an earlier one.
void conserva_segreto(DepositoSegreti &deposito, std::string_view bunch, std::string_view segreto);

// The kept password once the user passed the verification; nothing when they
// did not. Rejects "manca" before asking anything when there is none.
std::optional<Segreto> leggi_con_verifica(DepositoSegreti &deposito, VerificaUtente &verifica,
                                          std::string_view bunch, std::string_view motivo);

// Deletes the kept passwords of `bunch`, in order; a missing one counts as
// deleted. The first failure stops the work: the ones before stay deleted,
// the ones after stay kept.
void dimentica_segreti(DepositoSegreti &deposito, const std::vector<std::string> &bunch);

} // namespace morvel
