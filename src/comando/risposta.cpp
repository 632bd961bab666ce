// How each kind of answer travels: status, content type and body, so the page
// can tell a value, file bytes and a rejection apart by the response alone.

#include "risposta.hpp"

namespace morvel {

RispostaCodificata codifica_risposta(const Risposta &r) {
  struct Visitatore {
    RispostaCodificata operator()(const nlohmann::json &v) const {
      return {200, "application/json", v.dump()};
    }
    RispostaCodificata operator()(const Byte &b) const {
      return {200, "application/octet-stream", std::string(b.begin(), b.end())};
    }
    RispostaCodificata operator()(const RecordOrdinato &r) const {
      return {200, "application/json", r.valore.dump()};
    }
    RispostaCodificata operator()(const Rifiuto &x) const {
      return {400, "text/plain; charset=utf-8", x.testo};
    }
  };
  return std::visit(Visitatore{}, r);
}

} // namespace morvel
