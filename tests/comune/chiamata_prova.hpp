#pragma once
// Calls a command through the dispatcher, as the page does, and gives back
// its one answer.

#include "ospite/comandi.hpp"

#include <future>
#include <gtest/gtest.h>
#include <string>

namespace morvel::prova {

inline Risposta chiama_con(const std::string &nome, Carico carico) {
  std::promise<Risposta> promessa;
  auto futuro = promessa.get_future();
  bool noto = smista_comando(nome, std::move(carico), {},
                             [&promessa](Risposta r) { promessa.set_value(std::move(r)); });
  if (!noto) return Rifiuto{testo_comando_sconosciuto(nome)};
  return futuro.get();
}

inline Risposta chiama(const std::string &nome, nlohmann::json carico) {
  return chiama_con(nome, Carico::da_json(std::move(carico)));
}

// The rejection text, or a marker that makes a comparison fail readably.
inline std::string rifiuto(const Risposta &r) {
  if (auto *x = std::get_if<Rifiuto>(&r)) return x->testo;
  if (auto *j = std::get_if<nlohmann::json>(&r)) return "<valore " + j->dump() + ">";
  if (auto *o = std::get_if<RecordOrdinato>(&r)) return "<valore " + o->valore.dump() + ">";
  return "<byte>";
}

inline nlohmann::json valore(const Risposta &r) {
  if (auto *j = std::get_if<nlohmann::json>(&r)) return *j;
  if (auto *o = std::get_if<RecordOrdinato>(&r)) return nlohmann::json::parse(o->valore.dump());
  ADD_FAILURE() << "atteso un valore, ottenuto " << rifiuto(r);
  return nullptr;
}

inline std::string byte_di(const Risposta &r) {
  if (auto *b = std::get_if<Byte>(&r)) return {b->begin(), b->end()};
  ADD_FAILURE() << "attesi dei byte, ottenuto " << rifiuto(r);
  return {};
}

} // namespace morvel::prova
