#pragma once
// The sign-in with the implicit grant: the browser comes back to the loopback
// server with the access token in the URL fragment, which never reaches a
// server, so a small page posts it to "/token". Used by a host that offers no
// renewal; this host offers one, and serves the command all the same.

#include "server_locale.hpp"

#include <chrono>
#include <cstdint>
#include <string>
#include <variant>

namespace morvel {

struct TokenImplicito {
  std::string token;
  std::uint64_t scade_tra = 3600; // seconds
};

// A rejection: the Italian sentence the command answers with.
struct RifiutoAccesso {
  std::string testo;
};

using EsitoAccessoImplicito = std::variant<TokenImplicito, RifiutoAccesso>;

// Serves the loopback listener until the flow ends: "/ritorno" gets the page
// that posts the fragment, a POST to "/token" with the right `state` ends the
// wait with the token (or the refusal), anything else gets its answer and the
// wait goes on. `durata` is the deadline (300 s, or 25 s for a silent
// renewal: `sfondo`, which also picks the time-out text). Closes the listener
// whatever the outcome. Blocking.
EsitoAccessoImplicito attendi_token_google(Presa ascolto, const std::string &stato, bool sfondo,
                                           std::chrono::milliseconds durata);

// The page served at "/ritorno".
std::string_view pagina_frammento();

// `expires_in` read as an unsigned decimal number, a leading "+" allowed;
// 3600 when missing or not such a number.
std::uint64_t durata_da_testo(const std::optional<std::string> &testo);

} // namespace morvel
