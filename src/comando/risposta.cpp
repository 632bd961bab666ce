// How each kind of answer travels: status, content type and body, so the page
// can tell a value, file bytes and a rejection apart by the response alone.
// Encoding never throws: it runs where nothing could catch a failure (in the
// channel's answer, on the way back to the main loop), and a throw there
// would end the process with the page's call unanswered.

#include "risposta.hpp"

#include "testo_utf8.hpp"

namespace morvel {

namespace {

RispostaCodificata testo_semplice(int stato, std::string testo) {
  return {stato, "text/plain; charset=utf-8", std::move(testo)};
}

} // namespace

RispostaCodificata codifica_risposta(const Risposta &r) noexcept {
  try {
    struct Visitatore {
      RispostaCodificata operator()(const nlohmann::json &v) const {
        try {
          return {200, "application/json", v.dump()};
        } catch (const nlohmann::json::type_error &) {
          // A text that is not UTF-8 (a file name of another encoding) cannot
          // travel as JSON. Replacing its bytes would hand the page a name
          // that opens nothing, so the call is refused instead; the bodies
          // refuse such names themselves with a text that names them.
          return testo_semplice(
              400, "Risposta non inviabile: contiene un nome che non è testo UTF-8 valido.");
        }
      }
      RispostaCodificata operator()(const RecordOrdinato &r) const {
        try {
          return {200, "application/json", r.valore.dump()};
        } catch (const nlohmann::json::type_error &) {
          return testo_semplice(
              400, "Risposta non inviabile: contiene un nome che non è testo UTF-8 valido.");
        }
      }
      RispostaCodificata operator()(const Byte &b) const {
        return {200, "application/octet-stream", std::string(b.begin(), b.end())};
      }
      RispostaCodificata operator()(const Rifiuto &x) const {
        // A message may quote a name from the disk; the page reads it as text.
        return testo_semplice(400, utf8_con_sostituzioni(x.testo));
      }
    };
    return std::visit(Visitatore{}, r);
  } catch (...) {
    // Out of memory while copying a large answer: the call still gets one.
    return {500, "text/plain; charset=utf-8", "risposta non inviabile: memoria esaurita"};
  }
}

} // namespace morvel
