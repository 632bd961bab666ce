// The pending requests of the bridge.

#include "richieste_ponte.hpp"

namespace morvel {

RichiestePonte::Attesa RichiestePonte::registra() {
  std::promise<nlohmann::json> canale;
  auto futuro = canale.get_future();
  std::lock_guard blocco(mutex_);
  std::uint64_t id = prossimo_id_++;
  voci_.emplace(id, std::move(canale));
  return {id, std::move(futuro)};
}

bool RichiestePonte::consegna(std::uint64_t id, nlohmann::json risposta) {
  std::promise<nlohmann::json> canale;
  {
    std::lock_guard blocco(mutex_);
    auto voce = voci_.find(id);
    if (voce == voci_.end()) return false;
    canale = std::move(voce->second);
    voci_.erase(voce);
  }
  canale.set_value(std::move(risposta));
  return true;
}

void RichiestePonte::rimuovi(std::uint64_t id) {
  std::lock_guard blocco(mutex_);
  voci_.erase(id);
}

std::optional<nlohmann::json> RichiestePonte::attendi(Attesa &attesa,
                                                      std::chrono::milliseconds limite) {
  if (attesa.risposta.wait_for(limite) == std::future_status::ready) {
    try {
      return attesa.risposta.get();
    } catch (const std::future_error &) {
      return std::nullopt; // removed without an answer
    }
  }
  rimuovi(attesa.id);
  // An answer may have slipped in between the wait and the removal.
  if (attesa.risposta.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready) {
    try {
      return attesa.risposta.get();
    } catch (const std::future_error &) {
    }
  }
  return std::nullopt;
}

std::size_t RichiestePonte::in_attesa() {
  std::lock_guard blocco(mutex_);
  return voci_.size();
}

RichiestePonte &richieste_ponte() {
  static RichiestePonte tabella;
  return tabella;
}

} // namespace morvel
