#pragma once
// The two sign-ins of the desktop: the consent with an authorization code and
// PKCE (the consent page's URL, the loopback wait for the redirect that
// carries the code, the exchange), and the implicit sign-in that the
// loopback page completes.

#include "configurazione_google.hpp"
#include "oauth_desktop/accesso_implicito.hpp"
#include "oauth_desktop/server_locale.hpp"
#include "permessi_google.hpp"

#include <chrono>
#include <optional>
#include <string>

namespace morvel {

struct DatiConsenso {
  std::string ambito;
  std::string sfida; // the PKCE challenge
  std::string stato; // the anti-forgery state
  // The account to propose: only when not blank; passed on as it came.
  std::optional<std::string> account;
  bool scegli = false; // let the user pick an account (only without one)
};

// The consent URL: the authorization endpoint, "?", and the pairs client_id,
// redirect_uri, response_type, scope, code_challenge, code_challenge_method,
// state, access_type, prompt and (with an account) login_hint, in this
// order, each value percent-encoded with only "A-Za-z0-9-._~" kept.
std::string url_consenso(const ConfigurazioneGoogle &configurazione, const DatiConsenso &dati);

// The account when it counts: present and not blank once trimmed.
std::optional<std::string> account_dato(const std::optional<std::string> &account);

// Waits on the listener for the redirect to "/ritorno" with `stato`: answers
// the code, or throws RifiutoGoogle with the refusal (the user said no, no
// code, the deadline passed). Other paths get a 404 and a foreign or stale
// state a 400, and the wait goes on. Closes the listener whatever the
// outcome. Blocking.
std::string attendi_codice_google(Presa ascolto, const std::string &stato,
                                  std::chrono::milliseconds durata = std::chrono::seconds(300));

// The page the browser shows once the redirect is taken.
std::string pagina_esito(std::string_view titolo);

// The text of a listener that could not be bound.
std::string testo_porta_occupata(const std::string &errore_sistema);

// The whole consent (`google_consenso` once its arguments are read): the
// scope checked, the port bound, the consent page opened in the browser, the
// redirect awaited, the code exchanged and the permission stored. Throws
// RifiutoGoogle with the command's rejection. Blocking, up to `durata` and
// the exchange.
RispostaToken consenso_google(const ConfigurazioneGoogle &configurazione, DepositoSegreti &deposito,
                              const DatiConsenso &dati, const std::string &verificatore,
                              std::chrono::milliseconds durata = std::chrono::seconds(300));

// The implicit sign-in (`oauth_desktop` once its arguments are read):
// `url_base` must be on Google's accounts origin; the token comes back
// through the loopback page. Throws RifiutoGoogle. Blocking.
TokenImplicito accesso_implicito_google(const ConfigurazioneGoogle &configurazione,
                                        const std::string &url_base, const std::string &stato,
                                        bool sfondo, const std::optional<std::string> &account,
                                        std::chrono::milliseconds durata);

} // namespace morvel
