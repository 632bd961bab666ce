// The MIME type by extension, whatever its case, and the harmless default.

#include "ospite/tipi_mime.hpp"

#include <gtest/gtest.h>

namespace morvel {
namespace {

TEST(TipiMime, PerEstensione) {
  struct Caso {
    const char *percorso;
    const char *atteso;
  };
  const Caso casi[] = {
      {"/index.html", "text/html"},
      {"/assets/index-Ab12.js", "text/javascript"},
      {"/assets/index-Ab12.css", "text/css"},
      {"/manifest.webmanifest", "application/manifest+json"},
      {"/morvlini/manifest.webmanifest", "application/manifest+json"},
      {"/favicon.svg", "image/svg+xml"},
      {"/icona-192.png", "image/png"},
      {"/assets/roboto-flex-latin-wght-normal-x1.woff2", "font/woff2"},
      {"/assets/argon2.wasm", "application/wasm"},
      {"/sw.js", "text/javascript"},
      {"/ICONA.PNG", "image/png"},
      // Unknown or missing extensions are never run as script or style.
      {"/LICENSE", "application/octet-stream"},
      {"/x.", "application/octet-stream"},
      {"/x.exe", "application/octet-stream"},
      {"/cartella.js/file", "application/octet-stream"},
      {"", "application/octet-stream"},
  };
  for (const auto &c : casi)
    EXPECT_EQ(tipo_mime(c.percorso), c.atteso) << c.percorso;
}

} // namespace
} // namespace morvel
