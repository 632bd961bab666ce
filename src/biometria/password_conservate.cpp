// The kept Bunch passwords: entry names, the store's failures as the page's
// texts, and the order of reading and verifying.

#include "password_conservate.hpp"

#include "piattaforma/credenziali.hpp"

namespace morvel {

void controlla_bunch(std::string_view bunch) {
  if (bunch.empty() || bunch.size() > massimo_id_bunch) throw ErroreBiometria("Bunch non valido");
}

namespace {

// The entry of one Bunch. A bad id is refused before the store is touched.
VoceCredenziale voce_biometria(std::string_view bunch) {
  controlla_bunch(bunch);
  try {
    return voce_credenziale(std::string(servizio_biometria), std::string(bunch));
  } catch (const ErroreCredenziale &e) {
    throw ErroreBiometria(std::string("Deposito sicuro del sistema non disponibile: ") + e.what());
  }
}

} // namespace

StatoBiometria stato_biometria(VerificaUtente &verifica) {
  try {
    if (verifica.disponibile()) return {true, verifica.tipo()};
  } catch (...) {
    // Any failure of the question means not available.
  }
  return {false, ""};
}

void conserva_segreto(DepositoSegreti &deposito, std::string_view bunch, std::string_view segreto) {
  VoceCredenziale voce = voce_biometria(bunch);
  try {
    scrivi_credenziale(deposito, voce, segreto);
  } catch (const ErroreCredenziale &e) {
    throw ErroreBiometria(std::string("Non riesco a conservare la password: ") + e.what());
  }
}

std::optional<Segreto> leggi_con_verifica(DepositoSegreti &deposito, VerificaUtente &verifica,
                                          std::string_view bunch, std::string_view motivo) {
  VoceCredenziale voce = voce_biometria(bunch);
  // Read first: with nothing kept the user is not asked anything.
  std::optional<Segreto> segreto;
  try {
    segreto = leggi_credenziale(deposito, voce);
  } catch (const ErroreCredenziale &e) {
    throw ErroreBiometria(std::string("Deposito sicuro del sistema: ") + e.what());
  }
  if (!segreto) throw ErroreBiometria("manca");
  bool verificato = false;
  try {
    verificato = verifica.verifica(motivo);
  } catch (const ErroreVerifica &e) {
    throw ErroreBiometria(e.what());
  }
  // Without the verification the secret read above is wiped by its release.
  if (!verificato) return std::nullopt;
  return segreto;
}

void dimentica_segreti(DepositoSegreti &deposito, const std::vector<std::string> &bunch) {
  for (const auto &id : bunch) {
    VoceCredenziale voce = voce_biometria(id);
    try {
      (void)cancella_credenziale(deposito, voce);
    } catch (const ErroreCredenziale &e) {
      throw ErroreBiometria(std::string("Non riesco a cancellare la password conservata: ") +
                            e.what());
    }
  }
}

} // namespace morvel
