// The strict base64url decoder and encoder for the bytes the page sends to the
// write commands: one accepted spelling per byte sequence, and a failure text
// that names the offending character.

#include "base64url.hpp"

#include <array>

namespace morvel {

namespace {

constexpr char alfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr std::array<std::int8_t, 256> tabella_inversa() {
  std::array<std::int8_t, 256> t{};
  for (auto &v : t)
    v = -1;
  for (int i = 0; i < 64; ++i)
    t[static_cast<unsigned char>(alfabeto[i])] = static_cast<std::int8_t>(i);
  return t;
}

constexpr auto inversa = tabella_inversa();

std::string descrivi_carattere(unsigned char c) {
  if (c >= 0x20 && c < 0x7F) return std::string("«") + static_cast<char>(c) + "»";
  constexpr char esa[] = "0123456789abcdef";
  return std::string("byte 0x") + esa[c >> 4] + esa[c & 15];
}

} // namespace

DecodificaBase64 decodifica_base64url(std::string_view testo) {
  while (!testo.empty() && testo.back() == '=')
    testo.remove_suffix(1);

  DecodificaBase64 esito;
  esito.byte.reserve(testo.size() / 4 * 3 + 2);
  std::uint32_t accumulo = 0;
  int bit = 0;
  for (std::size_t i = 0; i < testo.size(); ++i) {
    auto c = static_cast<unsigned char>(testo[i]);
    std::int8_t v = inversa[c];
    if (v < 0) {
      esito.byte.clear();
      esito.errore =
          "carattere non valido " + descrivi_carattere(c) + " alla posizione " + std::to_string(i);
      return esito;
    }
    accumulo = (accumulo << 6) | static_cast<std::uint32_t>(v);
    bit += 6;
    if (bit >= 8) {
      bit -= 8;
      esito.byte.push_back(static_cast<std::uint8_t>(accumulo >> bit));
      accumulo &= (1u << bit) - 1;
    }
  }
  if (testo.size() % 4 == 1) {
    // Six bits cannot make a byte: a character is missing or one too many.
    esito.byte.clear();
    esito.errore = "lunghezza non valida (" + std::to_string(testo.size()) + " caratteri)";
    return esito;
  }
  if (accumulo != 0) {
    // Two texts for one byte sequence would let the same data pass under two
    // spellings; the page always writes the canonical one.
    esito.byte.clear();
    esito.errore = "bit finali non nulli nell'ultimo carattere";
  }
  return esito;
}

std::string codifica_base64url(const std::uint8_t *byte, std::size_t n) {
  std::string testo;
  testo.reserve((n + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    std::uint32_t v =
        (std::uint32_t{byte[i]} << 16) | (std::uint32_t{byte[i + 1]} << 8) | byte[i + 2];
    for (int s = 18; s >= 0; s -= 6)
      testo.push_back(alfabeto[(v >> s) & 63]);
  }
  if (n - i == 1) {
    std::uint32_t v = std::uint32_t{byte[i]} << 16;
    testo.push_back(alfabeto[(v >> 18) & 63]);
    testo.push_back(alfabeto[(v >> 12) & 63]);
  } else if (n - i == 2) {
    std::uint32_t v = (std::uint32_t{byte[i]} << 16) | (std::uint32_t{byte[i + 1]} << 8);
    testo.push_back(alfabeto[(v >> 18) & 63]);
    testo.push_back(alfabeto[(v >> 12) & 63]);
    testo.push_back(alfabeto[(v >> 6) & 63]);
  }
  return testo;
}

} // namespace morvel
