#pragma once
// Base64url (the URL-safe alphabet, "-" and "_"), the form in which the page
// hands file bytes to the write commands.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvel {

struct DecodificaBase64 {
  std::vector<std::uint8_t> byte; // the decoded bytes, when `errore` is empty
  std::string errore;             // the decoder's description of a failure
};

// Decodes `testo` after removing every "=" at its end, so padding is
// optional. Strict: any other character outside the alphabet, a length that
// leaves a single character over, or unused low bits that are not zero is a
// failure, so each byte sequence has exactly one accepted spelling.
DecodificaBase64 decodifica_base64url(std::string_view testo);

// The canonical spelling of `byte`, without padding.
std::string codifica_base64url(const std::uint8_t *byte, std::size_t n);

} // namespace morvel
