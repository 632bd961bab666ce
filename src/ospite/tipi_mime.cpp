// The table of extensions the built interface uses and their MIME types; the
// web view runs scripts and WebAssembly only when these are right.

#include "tipi_mime.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace morvel {

namespace {

struct Tipo {
  std::string_view estensione;
  std::string_view mime;
};

// Module scripts are refused by the web view unless served with a script
// type, and WebAssembly streaming compilation needs "application/wasm".
constexpr Tipo tipi[] = {
    {"html", "text/html"},       {"htm", "text/html"},
    {"js", "text/javascript"},   {"mjs", "text/javascript"},
    {"css", "text/css"},         {"json", "application/json"},
    {"map", "application/json"}, {"webmanifest", "application/manifest+json"},
    {"svg", "image/svg+xml"},    {"png", "image/png"},
    {"jpg", "image/jpeg"},       {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},        {"webp", "image/webp"},
    {"ico", "image/x-icon"},     {"woff2", "font/woff2"},
    {"woff", "font/woff"},       {"ttf", "font/ttf"},
    {"otf", "font/otf"},         {"wasm", "application/wasm"},
    {"txt", "text/plain"},       {"md", "text/markdown"},
    {"xml", "application/xml"},
};

} // namespace

std::string_view tipo_mime(std::string_view percorso) {
  auto barra = percorso.find_last_of('/');
  std::string_view nome = barra == std::string_view::npos ? percorso : percorso.substr(barra + 1);
  auto punto = nome.find_last_of('.');
  if (punto == std::string_view::npos || punto + 1 == nome.size()) {
    return "application/octet-stream";
  }
  std::string estensione(nome.substr(punto + 1));
  std::transform(estensione.begin(), estensione.end(), estensione.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto &t : tipi) {
    if (t.estensione == estensione) return t.mime;
  }
  return "application/octet-stream";
}

} // namespace morvel
