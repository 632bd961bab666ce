#pragma once
// Wiping the copies of what a call carried once they are no longer needed:
// bodies, arguments and answers may hold passwords, and memory handed back to
// the allocator keeps whatever was last written in it.

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace morvel {

// Overwrites the whole buffer of `s` (its capacity, since a shorter text may
// have left a longer one behind), then empties it.
void azzera_testo(std::string &s);

// Wipes every string value inside `v`, at any depth, and the bytes of binary
// values; keys, numbers and the shape stay.
void azzera_json(nlohmann::json &v);

// Appends `n` bytes to `s`; when the buffer must grow, the old one is wiped
// before it is given back, so growing a secret text leaves no copy behind.
void aggiungi_senza_tracce(std::string &s, const char *dati, std::size_t n);

} // namespace morvel
