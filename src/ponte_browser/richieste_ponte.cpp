// The pending requests of the bridge, and whether the page listens.

#include "richieste_ponte.hpp"

#include "comando/segreti_in_memoria.hpp"

namespace morvel {

RichiestePonte::Attesa RichiestePonte::registra() {
  // The first id is 1, and each call takes the next, so no id is issued twice in the process.
  std::lock_guard blocco(mutex_);
  std::uint64_t id = prossimo_id_++;
  voci_.emplace(id, Voce{});
  return {id};
}

bool RichiestePonte::consegna(std::uint64_t id, nlohmann::json risposta) {
  {
    std::lock_guard blocco(mutex_);
    auto voce = voci_.find(id);
    // A second answer for an id already answered is refused and wiped: the first answer stays.
    if (voce == voci_.end() || voce->second.risposta) {
      azzera_json(risposta);
      return false;
    }
    voce->second.risposta = std::move(risposta);
  }
  // The waiters are woken after the lock is released, so they do not wake only to block on it.
  cambio_.notify_all();
  return true;
}

void RichiestePonte::rimuovi(std::uint64_t id) {
  std::lock_guard blocco(mutex_);
  auto voce = voci_.find(id);
  if (voce == voci_.end()) return;
  // The answer may carry a password that nobody will read now.
  if (voce->second.risposta) azzera_json(*voce->second.risposta);
  voci_.erase(voce);
}

RichiestePonte::Passo RichiestePonte::attendi_pagina(const Attesa &attesa,
                                                     Orologio::time_point scadenza) {
  std::unique_lock blocco(mutex_);
  auto pronta = [&] {
    auto voce = voci_.find(attesa.id);
    if (voce == voci_.end()) return true;
    // A new entry holds page 0 and `pagina_` starts at 1, so it is due as soon as the page
    // listens. After the handover it is due again only once `pagina_persa` moves the number on.
    return voce->second.risposta.has_value() || (in_ascolto_ && voce->second.pagina != pagina_);
  };
  if (!cambio_.wait_until(blocco, scadenza, pronta)) return Passo::scaduta;
  auto voce = voci_.find(attesa.id);
  // The entry was removed by `rimuovi` during the wait.
  if (voce == voci_.end()) return Passo::scaduta;
  if (voce->second.risposta) return Passo::risposta;
  // This marks the entry as handed to the current page, so the next call waits for a new page.
  voce->second.pagina = pagina_;
  return Passo::consegna;
}

RichiestePonte::Esito RichiestePonte::attendi(const Attesa &attesa, Orologio::time_point scadenza,
                                              nlohmann::json &risposta) {
  std::unique_lock blocco(mutex_);
  auto voce = voci_.find(attesa.id);
  if (voce == voci_.end()) return Esito::scaduta;
  // Example: the entry was handed to page 3. A reload makes `pagina_` 4, which ends the wait.
  const std::uint64_t consegnata = voce->second.pagina;
  auto pronta = [&] {
    auto v = voci_.find(attesa.id);
    return v == voci_.end() || v->second.risposta.has_value() || pagina_ != consegnata;
  };
  (void)cambio_.wait_until(blocco, scadenza, pronta);
  voce = voci_.find(attesa.id);
  if (voce == voci_.end()) return Esito::scaduta;
  if (voce->second.risposta) {
    risposta = std::move(*voce->second.risposta);
    voci_.erase(voce);
    return Esito::risposta;
  }
  // Before the deadline, a lost page keeps the entry so it can be handed again. Once the time is
  // over, it is dropped.
  if (pagina_ != consegnata && Orologio::now() < scadenza) return Esito::pagina_persa;
  voci_.erase(voce);
  return Esito::scaduta;
}

void RichiestePonte::pagina_in_ascolto() {
  {
    std::lock_guard blocco(mutex_);
    in_ascolto_ = true;
  }
  cambio_.notify_all();
}

void RichiestePonte::pagina_persa() {
  {
    std::lock_guard blocco(mutex_);
    // A new number makes every entry handed to the old page due again.
    ++pagina_;
    in_ascolto_ = false;
  }
  cambio_.notify_all();
}

std::size_t RichiestePonte::in_attesa() {
  std::lock_guard blocco(mutex_);
  return voci_.size();
}

RichiestePonte &richieste_ponte() {
  // A function-local static is built once, and its first use is thread-safe.
  static RichiestePonte tabella;
  return tabella;
}

} // namespace morvel
