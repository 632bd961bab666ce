#pragma once
// The user's long-lived permission for Google Drive, kept natively: the code
// exchange after a consent, renewals from the stored refresh token, and
// revocation. The refresh token lives only in the system's secret store, one
// entry per account (service "morvel.google-drive", user = the e-mail trimmed
// and lower-cased); the page only ever receives access tokens.
//
// Every function blocks (HTTP, the secret store): blocking threads only.
// Failures are `RifiutoGoogle`, whose text is the command's rejection.

#include "comando/risposta.hpp"
#include "configurazione_google.hpp"
#include "http_google.hpp"
#include "piattaforma/deposito_segreti.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace morvel {

inline constexpr std::string_view servizio_google = "morvel.google-drive";

// A rejection of a Google command: one Italian sentence with its cause word.
struct RifiutoGoogle : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The answer of a consent or a renewal.
struct RispostaToken {
  std::string token;
  std::uint64_t scade_tra = 3600;
  std::optional<std::string> account; // lower case; none when not learned
};

// {"token":…,"scade_tra":…,"account":…} in this order, compact.
RecordOrdinato scrivi_risposta_token(const RispostaToken &r);

// The answer's `expires_in` when it is a non-negative integer, else 3600.
std::uint64_t scadenza_da_risposta(const nlohmann::json &risposta);

struct RispostaTokenGoogle {
  long stato = 0;
  nlohmann::json json; // null when the body is not JSON
};

// POSTs `coppie` to the token endpoint. A call that cannot be completed,
// before or while the answer arrives, fails "Google non raggiungibile
// (rete): {}", so the replica waits and retries.
RispostaTokenGoogle chiedi_token_google(const ConfigurazioneGoogle &configurazione,
                                        const CoppieModulo &coppie, TempiHttp tempi = {});

// The exchange of an authorization code: tokens, the account's e-mail from
// Drive "about", and the refresh token stored when both came.
RispostaToken scambia_codice_google(const ConfigurazioneGoogle &configurazione,
                                    DepositoSegreti &deposito, const std::string &codice,
                                    const std::string &verificatore, TempiHttp tempi = {});

// A new access token from the stored permission of `account`.
RispostaToken rinnova_token_google(const ConfigurazioneGoogle &configurazione,
                                   DepositoSegreti &deposito, const std::string &account,
                                   TempiHttp tempi = {});

// Revokes and deletes the stored permissions of `account`; never fails.
void revoca_permessi_google(const ConfigurazioneGoogle &configurazione, DepositoSegreti &deposito,
                            const std::vector<std::string> &account, TempiHttp tempi = {});

} // namespace morvel
