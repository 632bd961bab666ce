// Comparison and wiping for text that may be a secret, written so the compiler
// keeps the wipe and the comparison takes the same time wherever texts differ.

#include "testo_segreto.hpp"

#include <cstring>

namespace morvel {

bool uguali_a_tempo_costante(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char differenza = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    differenza |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return differenza == 0;
}

void azzera_memoria(void *p, std::size_t n) {
  if (p == nullptr || n == 0) return;
  explicit_bzero(p, n);
}

void azzera(std::string &s) {
  // The whole buffer: a shorter text may have left a longer secret behind.
  s.resize(s.capacity());
  azzera_memoria(s.data(), s.size());
  s.clear();
}

} // namespace morvel
