// Any text given as `dati`: the decoder either refuses it with a description
// or accepts exactly the canonical spelling of the bytes it gives back.

#include "file/base64url.hpp"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dati, std::size_t n) {
  std::string_view testo(reinterpret_cast<const char *>(dati), n);
  morvel::DecodificaBase64 d = morvel::decodifica_base64url(testo);
  std::string_view senza_padding = testo;
  while (!senza_padding.empty() && senza_padding.back() == '=')
    senza_padding.remove_suffix(1);
  if (d.errore.empty()) {
    if (d.byte.size() != senza_padding.size() * 6 / 8) std::abort();
    if (morvel::codifica_base64url(d.byte.data(), d.byte.size()) != senza_padding) std::abort();
  } else if (!d.byte.empty()) {
    std::abort();
  }
  return 0;
}
