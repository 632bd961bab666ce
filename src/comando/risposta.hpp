#pragma once
// What a command body gives back, and how it travels to the page.
//
// A body answers exactly once: a value (encoded as JSON), file bytes (sent
// raw, the page receives an ArrayBuffer) or a rejection (a plain sentence that
// the page's promise rejects with).

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

namespace morvel {

using Byte = std::vector<std::uint8_t>;

struct Rifiuto {
  std::string testo;
};

// A record whose members travel in the order they were written in, for the
// answers whose order is part of their form.
struct RecordOrdinato {
  nlohmann::ordered_json valore;
};

// One answer: JSON value (null, boolean, text, list, record), raw bytes, or a
// rejection text.
using Risposta = std::variant<nlohmann::json, Byte, Rifiuto, RecordOrdinato>;

// How an answer reaches the page over the command channel.
struct RispostaCodificata {
  int stato;         // 200 for a value or bytes, 400 for a rejection
  std::string tipo;  // MIME type of the body
  std::string corpo; // the body bytes
};

// Never throws: a value that cannot be encoded (a text that is not UTF-8)
// becomes a rejection, so the call is always answered.
RispostaCodificata codifica_risposta(const Risposta &r) noexcept;

// Delivers one answer. Callable from any thread; the platform layer hops it to
// the main thread before it touches the web view. Called exactly once.
using Risolutore = std::function<void(Risposta)>;

} // namespace morvel
