// Looking a request path up in the embedded table and decompressing the entry
// (brotli), so the executable carries the interface at a fraction of its size.

#include "file_incorporati.hpp"

#include <algorithm>
#include <brotli/decode.h>
#include <memory>

namespace morvel {

const FileIncorporato *cerca_file(std::span<const FileIncorporato> tabella,
                                  std::string_view percorso) {
  if (percorso == "/") percorso = "/index.html";
  auto it =
      std::lower_bound(tabella.begin(), tabella.end(), percorso,
                       [](const FileIncorporato &f, std::string_view p) { return f.percorso < p; });
  if (it == tabella.end() || it->percorso != percorso) return nullptr;
  return &*it;
}

std::optional<std::string> decomprimi(std::string_view compresso) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> stato(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!stato) return std::nullopt;
  std::string uscita;
  size_t in_restanti = compresso.size();
  const auto *in = reinterpret_cast<const uint8_t *>(compresso.data());
  char blocco[64 * 1024];
  for (;;) {
    size_t out_restanti = sizeof blocco;
    auto *out = reinterpret_cast<uint8_t *>(blocco);
    auto esito =
        BrotliDecoderDecompressStream(stato.get(), &in_restanti, &in, &out_restanti, &out, nullptr);
    uscita.append(blocco, sizeof blocco - out_restanti);
    if (esito == BROTLI_DECODER_RESULT_SUCCESS) {
      // Bytes after the end of the stream mean the entry is not what the
      // build wrote.
      if (in_restanti != 0) return std::nullopt;
      return uscita;
    }
    if (esito == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    // An error, or a stream cut short.
    return std::nullopt;
  }
}

} // namespace morvel
