#pragma once
// Small helpers for text that may be a secret (a copied password): compare
// it without an early exit, and wipe a copy once it is no longer needed.

#include <cstddef>
#include <string>
#include <string_view>

namespace morvel {

// True when `a` and `b` hold the same bytes. The time taken depends on the
// lengths only, not on where the texts first differ.
bool uguali_a_tempo_costante(std::string_view a, std::string_view b);

// Overwrites `n` bytes at `p` with zeros in a way the compiler keeps.
void azzera_memoria(void *p, std::size_t n);

// Overwrites every byte `s` holds (its whole buffer), then empties it.
void azzera(std::string &s);

} // namespace morvel
