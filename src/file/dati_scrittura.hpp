#pragma once
// The bytes a write command is given: base64url text in the JSON form of a
// call, or raw bytes when the call came as the channel's envelope. The text is
// decoded only when the write gets to it, so the rules on paths come first in
// either form and a rejection reads the same.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace morvel {

using DatiScrittura = std::variant<std::string, std::vector<std::uint8_t>>;

// The bytes of a `dati` text (base64url, padding optional), or
// "Dati non validi: {errore}".
std::vector<std::uint8_t> decodifica_dati(const std::string &dati);

// The bytes of `dati`, decoded when they came as text.
std::vector<std::uint8_t> byte_di(DatiScrittura &&dati);

} // namespace morvel
