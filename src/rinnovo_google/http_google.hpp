#pragma once
// HTTP calls to Google: one new libcurl handle per call, no redirects, only
// the protocols the configuration allows (https; http only for a fake on the
// loopback in tests), and time-outs on connecting and on the whole call, so
// a hung endpoint never pins a blocking thread. HTTP error statuses come back
// as answers; only a call that could not be completed fails. Blocking.

#include "configurazione_google.hpp"
#include "oauth_desktop/modulo.hpp"

#include <chrono>
#include <stdexcept>
#include <string>

namespace morvel {

struct RispostaHttp {
  long stato = 0;
  std::string corpo;
};

// The call could not be completed (no connection, a time-out, a body cut
// short); `what()` is the HTTP client's text.
struct ErroreHttp : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct TempiHttp {
  std::chrono::milliseconds connessione{10'000};
  std::chrono::milliseconds totale{30'000};
};

// A new client for one call (`agente_http`).
class AgenteHttp {
public:
  explicit AgenteHttp(const ConfigurazioneGoogle &configurazione, TempiHttp tempi = {});

  // POSTs `coppie` as an application/x-www-form-urlencoded body. The body,
  // which carries tokens and the client secret, is wiped after the call.
  RispostaHttp posta_modulo(const std::string &url, const CoppieModulo &coppie) const;

  // GETs `url` with the header "Authorization: Bearer {token}".
  RispostaHttp ottieni_con_token(const std::string &url, const std::string &token) const;

private:
  RispostaHttp esegui(const std::string &url, const std::string *corpo_modulo,
                      const std::string *intestazione) const;

  std::string protocolli_;
  TempiHttp tempi_;
};

} // namespace morvel
