// The UTF-8 check and the replacement of ill-formed sequences, so a file name
// that is not text can still be shown or refused by name.

#include "testo_utf8.hpp"

#include <cstdint>

namespace morvel {

namespace {

// Length of the well-formed sequence that starts at `i`, or 0 when the bytes
// there do not start one. Follows the table of well-formed byte sequences, so
// overlong forms, surrogates and values past U+10FFFF are all refused.
std::size_t sequenza_valida(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  std::uint8_t c = b(i);
  if (c < 0x80) return 1;
  std::size_t lunghezza;
  std::uint8_t min2 = 0x80, max2 = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    lunghezza = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    lunghezza = 3;
    if (c == 0xE0) min2 = 0xA0;
    if (c == 0xED) max2 = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    lunghezza = 4;
    if (c == 0xF0) min2 = 0x90;
    if (c == 0xF4) max2 = 0x8F;
  } else {
    return 0;
  }
  if (i + lunghezza > s.size()) return 0;
  if (b(i + 1) < min2 || b(i + 1) > max2) return 0;
  for (std::size_t k = 2; k < lunghezza; ++k) {
    if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
  }
  return lunghezza;
}

// How many bytes of an invalid sequence at `i` one replacement character
// stands for: the lead byte and the continuation bytes that could still have
// belonged to it.
std::size_t prefisso_non_valido(std::string_view s, std::size_t i) {
  std::size_t n = 1;
  while (i + n < s.size() && n < 4) {
    std::string_view prova = s.substr(i, n + 1);
    auto c = static_cast<std::uint8_t>(s[i + n]);
    if (c < 0x80 || c > 0xBF) break;
    // Stop once the bytes so far can no longer start a valid sequence.
    std::string riempito(prova);
    riempito.append(4, '\x80');
    if (sequenza_valida(riempito, 0) == 0) break;
    ++n;
  }
  return n;
}

} // namespace

bool utf8_valido(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = sequenza_valida(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8_con_sostituzioni(std::string_view s) {
  std::string esito;
  esito.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = sequenza_valida(s, i);
    if (n > 0) {
      esito.append(s.substr(i, n));
      i += n;
    } else {
      esito.append("\xEF\xBF\xBD");
      i += prefisso_non_valido(s, i);
    }
  }
  return esito;
}

} // namespace morvel
