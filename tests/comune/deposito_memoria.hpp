#pragma once
// A secret store in memory for the tests that do not need the Secret
// Service, with a switch that makes every call fail like a store that is
// gone.

#include "piattaforma/deposito_segreti.hpp"

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace morvel::prova {

class DepositoMemoria final : public DepositoSegreti {
public:
  EsitoSegreto scrivi(std::string_view servizio, std::string_view utente, std::string_view,
                      std::span<const std::uint8_t> segreto) override {
    std::lock_guard blocco(mutex_);
    if (guasto) return {EsitoSegreto::Stato::errore, "deposito guasto"};
    voci[{std::string(servizio), std::string(utente)}] =
        std::string(segreto.begin(), segreto.end());
    return {};
  }
  LetturaSegreto leggi(std::string_view servizio, std::string_view utente) override {
    std::lock_guard blocco(mutex_);
    LetturaSegreto l;
    if (guasto) {
      l.stato = LetturaSegreto::Stato::errore;
      l.errore = "deposito guasto";
      return l;
    }
    auto v = voci.find({std::string(servizio), std::string(utente)});
    if (v == voci.end()) return l;
    l.stato = LetturaSegreto::Stato::trovato;
    l.segreto = Segreto(v->second);
    return l;
  }
  EsitoSegreto cancella(std::string_view servizio, std::string_view utente) override {
    std::lock_guard blocco(mutex_);
    if (guasto) return {EsitoSegreto::Stato::errore, "deposito guasto"};
    bool c = voci.erase({std::string(servizio), std::string(utente)}) > 0;
    return {c ? EsitoSegreto::Stato::fatto : EsitoSegreto::Stato::assente, {}};
  }

  std::map<std::pair<std::string, std::string>, std::string> voci;
  bool guasto = false;

private:
  std::mutex mutex_;
};

} // namespace morvel::prova
