// The bridge's frame, its bounded JSON and the answer rewriting.

#include "cornice_nativa.hpp"

#include <algorithm>

#include "comando/testo_utf8.hpp"

namespace morvel {

// The length goes low byte first. For example, a 300-byte JSON text is preceded by 0x2C 0x01 0x00
// 0x00.
std::string cornice_nativa(std::string_view json) {
  auto n = static_cast<std::uint32_t>(json.size());
  std::string fuori;
  fuori.reserve(4 + json.size());
  for (int i = 0; i < 4; ++i)
    fuori += static_cast<char>((n >> (8 * i)) & 0xFF);
  fuori.append(json);
  return fuori;
}

// This is the inverse of cornice_nativa: the bytes 0x2C 0x01 0x00 0x00 give back 300.
std::uint32_t lunghezza_cornice(const unsigned char byte[4]) {
  return static_cast<std::uint32_t>(byte[0]) | (static_cast<std::uint32_t>(byte[1]) << 8) |
         (static_cast<std::uint32_t>(byte[2]) << 16) | (static_cast<std::uint32_t>(byte[3]) << 24);
}

// A single pass tracks whether it is inside a string, so brackets in strings do not count. For
// example, {"a":"[["} gives 1. A backslash skips the next character, so \" does not end a string.
// A closer with no open bracket is ignored.
std::size_t profondita_json(std::string_view testo) {
  std::size_t profondita = 0, massima = 0;
  bool in_stringa = false, escape = false;
  for (char c : testo) {
    if (in_stringa) {
      if (escape)
        escape = false;
      else if (c == '\\')
        escape = true;
      else if (c == '"')
        in_stringa = false;
      continue;
    }
    if (c == '"')
      in_stringa = true;
    else if (c == '[' || c == '{')
      massima = std::max(massima, ++profondita);
    else if ((c == ']' || c == '}') && profondita > 0)
      --profondita;
  }
  return massima;
}

std::optional<nlohmann::json> analizza_json_ponte(std::string_view testo) {
  // Both checks run before parsing, so the parser never receives invalid UTF-8 or deeply nested
  // input.
  if (!utf8_valido(testo) || profondita_json(testo) > profondita_massima_ponte) return std::nullopt;
  // Parsing without exceptions returns a discarded value on bad JSON, and that value is turned
  // into nothing.
  auto valore = nlohmann::json::parse(testo, nullptr, false);
  if (valore.is_discarded()) return std::nullopt;
  return valore;
}

std::string json_compatto(const nlohmann::json &valore) {
  // An indent of -1 gives a single line, and ensure_ascii false keeps UTF-8 as it is. The replace
  // handler puts U+FFFD in place of invalid UTF-8 instead of throwing.
  return valore.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json errore_ponte(std::string_view testo, const nlohmann::json *n) {
  nlohmann::json errore = {{"errore", std::string(testo)}};
  if (n != nullptr) errore["n"] = *n;
  return errore;
}

std::string testo_per_browser(nlohmann::json risposta, const nlohmann::json &n) {
  if (risposta.is_object()) risposta["n"] = n;
  std::string testo = json_compatto(risposta);
  // The limit is measured on the JSON text alone; the 4 length bytes are not counted.
  if (testo.size() <= massimo_messaggio_ponte) return testo;
  testo = json_compatto(errore_ponte("risposta troppo grande", &n));
  // Only an enormous `n` of the browser's own could make the refusal itself
  // too long; then it goes without it.
  if (testo.size() > massimo_messaggio_ponte)
    testo = json_compatto(errore_ponte("risposta troppo grande", nullptr));
  return testo;
}

} // namespace morvel
