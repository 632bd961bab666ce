#pragma once
// The test build's fake Google. A normal build links the inert version and
// has no way to be pointed anywhere but Google.

#include "configurazione_google.hpp"

#include <optional>

namespace morvel {

// In a test build: with MORVEL_PROVA_GOOGLE set to an origin on the loopback
// ("http://127.0.0.1:<port>"), every endpoint on it, with the client from
// MORVEL_PROVA_GOOGLE_CLIENT_ID and MORVEL_PROVA_GOOGLE_CLIENT_SECRET.
// Nothing otherwise, and always nothing in a normal build.
std::optional<ConfigurazioneGoogle> google_di_prova();

} // namespace morvel
