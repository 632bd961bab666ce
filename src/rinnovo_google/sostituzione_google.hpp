#pragma once
// The test build's fakes: Google, and the breach range service. A normal
// build links the inert version and has no way to be pointed anywhere else.

#include "configurazione_google.hpp"

#include <optional>
#include <string>

namespace morvel {

// In a test build: with MORVEL_PROVA_GOOGLE set to an origin on the loopback
// ("http://127.0.0.1:<port>"), every endpoint on it, with the client from
// MORVEL_PROVA_GOOGLE_CLIENT_ID and MORVEL_PROVA_GOOGLE_CLIENT_SECRET.
// Nothing otherwise, and always nothing in a normal build.
std::optional<ConfigurazioneGoogle> google_di_prova();

// In a test build: the origin MORVEL_PROVA_VIOLAZIONI names, when it is one on
// the loopback ("http://127.0.0.1:<port>"), where the page's breach check
// asks instead of the published range service. Nothing otherwise, and always
// nothing in a normal build.
std::optional<std::string> violazioni_di_prova();

} // namespace morvel
