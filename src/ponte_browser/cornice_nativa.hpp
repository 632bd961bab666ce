#pragma once
// The bridge's formats, as pure functions: the browser's native-messaging
// frame (a 4-byte little-endian length, then UTF-8 JSON), the JSON the bridge
// accepts (nesting bounded), and the answer the browser gets back.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace morvel {

// The longest message the browser sends, and the longest frame it accepts
// back: a longer answer would make it drop the connection.
inline constexpr std::size_t massimo_messaggio_ponte = 1048576;

// How deep arrays and objects may nest in what the bridge reads. The
// extension's messages are shallow; a deep text is an attack on the parser.
inline constexpr std::size_t profondita_massima_ponte = 64;

// `json` behind its 4-byte little-endian length.
std::string cornice_nativa(std::string_view json);

// The length that 4 bytes announce.
std::uint32_t lunghezza_cornice(const unsigned char byte[4]);

// The deepest nesting of arrays and objects in `testo`, strings skipped.
std::size_t profondita_json(std::string_view testo);

// `testo` parsed, or nothing when it is not JSON, not UTF-8, or nests deeper
// than `profondita_massima_ponte`.
std::optional<nlohmann::json> analizza_json_ponte(std::string_view testo);

// Compact JSON, members in the byte order of their names.
std::string json_compatto(const nlohmann::json &valore);

// An error answer: {"errore": testo}, with `n` when given.
nlohmann::json errore_ponte(std::string_view testo, const nlohmann::json *n = nullptr);

// What the browser gets for the application's answer `risposta`: an object
// carries the request's `n` (replacing its own); any other value goes as it
// is. An answer whose frame would exceed `massimo_messaggio_ponte` becomes
// {"errore":"risposta troppo grande","n":…}. Returns the compact JSON text.
std::string testo_per_browser(nlohmann::json risposta, const nlohmann::json &n);

} // namespace morvel
