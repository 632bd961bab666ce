// Wiping copies of secrets, written so the compiler keeps the wipe.

#include "segreti_in_memoria.hpp"

#include <algorithm>
#include <cstring>

namespace morvel {

void azzera_testo(std::string &s) {
  s.resize(s.capacity());
  // Growing to the capacity first lets the wipe reach bytes past the current end, for example all
  // 15 bytes when a 3-byte text sits in a 15-byte buffer.
  if (!s.empty()) explicit_bzero(s.data(), s.size());
  s.clear();
}

void azzera_json(nlohmann::json &v) {
  if (v.is_string()) {
    // get_ref hands back the stored string itself, so the wipe reaches the value's own buffer.
    azzera_testo(v.get_ref<std::string &>());
  } else if (v.is_binary()) {
    auto &b = v.get_binary();
    if (!b.empty()) explicit_bzero(b.data(), b.size());
    b.clear();
  } else if (v.is_structured()) {
    for (auto &figlio : v)
      azzera_json(figlio);
  }
}

void aggiungi_senza_tracce(std::string &s, const char *dati, std::size_t n) {
  if (s.size() + n > s.capacity()) {
    std::string nuovo;
    // Doubling keeps repeated appends cheap; the old buffer is wiped before the swap frees it.
    nuovo.reserve(std::max(s.size() + n, 2 * s.capacity()));
    nuovo.append(s);
    azzera_testo(s);
    s.swap(nuovo);
  }
  s.append(dati, n);
}

} // namespace morvel
