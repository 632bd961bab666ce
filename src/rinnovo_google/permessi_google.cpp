// Exchange, renewal and revocation of the Google permission.

#include "permessi_google.hpp"

#include "oauth_desktop/apri_browser.hpp"
#include "oauth_desktop/server_locale.hpp"
#include "piattaforma/credenziali.hpp"

namespace morvel {

namespace {

// Keychain errors become the command's rejection, so callers see only RifiutoGoogle.
VoceCredenziale voce_permesso_google(const std::string &account) {
  try {
    return voce_credenziale(std::string(servizio_google), email_normalizzata(account));
  } catch (const ErroreCredenziale &e) {
    throw RifiutoGoogle(std::string("Portachiavi non disponibile: ") + e.what());
  }
}

// Empty when j is not an object, the key is absent or its value is not a string.
std::string testo_o_vuoto(const nlohmann::json &j, const char *chiave) {
  if (!j.is_object()) return "";
  auto v = j.find(chiave);
  return v != j.end() && v->is_string() ? v->get<std::string>() : "";
}

bool ha_testo(const nlohmann::json &j, const char *chiave) {
  return j.is_object() && j.contains(chiave) && j[chiave].is_string();
}

// Grows to capacity so leftover bytes past size are wiped too, then leaves the string empty.
void azzera_testo(std::string &s) {
  s.resize(s.capacity());
  if (!s.empty()) explicit_bzero(s.data(), s.size());
  s.clear();
}

// The e-mail of the token's account from Drive "about": only a 200 answer
// with a string at /user/emailAddress counts; anything else is "not
// learned", never an error.
std::optional<std::string> email_del_token(const ConfigurazioneGoogle &configurazione,
                                           const std::string &token, TempiHttp tempi) {
  try {
    auto r = AgenteHttp(configurazione, tempi).ottieni_con_token(configurazione.about, token);
    if (r.stato != 200) return std::nullopt;
    auto j = nlohmann::json::parse(r.corpo, nullptr, false);
    auto puntatore = nlohmann::json::json_pointer("/user/emailAddress");
    if (j.is_discarded() || !j.contains(puntatore) || !j[puntatore].is_string()) {
      return std::nullopt;
    }
    // Only ASCII A to Z are lowered; other bytes, including UTF-8, stay as they are.
    std::string email = j[puntatore].get<std::string>();
    for (auto &c : email) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return email;
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

} // namespace

// ordered_json keeps insertion order, so the keys come out token, scade_tra, account; a missing
// account is written as null.
RecordOrdinato scrivi_risposta_token(const RispostaToken &r) {
  RecordOrdinato j;
  j.valore["token"] = r.token;
  j.valore["scade_tra"] = r.scade_tra;
  j.valore["account"] =
      r.account ? nlohmann::ordered_json(*r.account) : nlohmann::ordered_json(nullptr);
  return j;
}

// Examples: expires_in 3599 gives 3599, 0 gives 0, -5, "3600" or a missing key gives 3600. Parsed
// non-negative integers are unsigned in nlohmann, hence that check first.
std::uint64_t scadenza_da_risposta(const nlohmann::json &risposta) {
  if (!risposta.is_object()) return 3600;
  auto v = risposta.find("expires_in");
  if (v == risposta.end()) return 3600;
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  if (v->is_number_integer() && v->get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(v->get<std::int64_t>());
  }
  return 3600;
}

// Any HTTP status is returned as it came; only a call that could not be completed throws.
RispostaTokenGoogle chiedi_token_google(const ConfigurazioneGoogle &configurazione,
                                        const CoppieModulo &coppie, TempiHttp tempi) {
  RispostaHttp r;
  try {
    r = AgenteHttp(configurazione, tempi).posta_modulo(configurazione.token, coppie);
  } catch (const ErroreHttp &e) {
    throw RifiutoGoogle(std::string("Google non raggiungibile (rete): ") + e.what());
  }
  // Parsed without exceptions: a body that is not JSON becomes null, so every is_object test on it
  // fails. The raw body is then wiped.
  RispostaTokenGoogle risposta{r.stato, nlohmann::json::parse(r.corpo, nullptr, false)};
  if (risposta.json.is_discarded()) risposta.json = nullptr;
  azzera_testo(r.corpo);
  return risposta;
}

RispostaToken scambia_codice_google(const ConfigurazioneGoogle &configurazione,
                                    DepositoSegreti &deposito, const std::string &codice,
                                    const std::string &verificatore, TempiHttp tempi) {
  auto r = chiedi_token_google(configurazione,
                               {{"code", codice},
                                {"client_id", configurazione.client_id},
                                {"client_secret", configurazione.client_secret},
                                {"code_verifier", verificatore},
                                {"redirect_uri", uri_ritorno()},
                                {"grant_type", "authorization_code"}},
                               tempi);
  // error_description is preferred whenever the key exists, even if it is not a string, which then
  // gives an empty explanation.
  if (!ha_testo(r.json, "access_token")) {
    std::string spiegazione = r.json.is_object() && r.json.contains("error_description")
                                  ? testo_o_vuoto(r.json, "error_description")
                                  : testo_o_vuoto(r.json, "error");
    throw RifiutoGoogle("Google ha rifiutato lo scambio (permesso): " + std::to_string(r.stato) +
                        " " + spiegazione);
  }
  RispostaToken risposta;
  risposta.token = r.json["access_token"].get<std::string>();
  risposta.scade_tra = scadenza_da_risposta(r.json);
  risposta.account = email_del_token(configurazione, risposta.token, tempi);
  // The refresh token is stored only when the e-mail was learned, since the e-mail is the entry's
  // key; without it the access token is still returned.
  if (ha_testo(r.json, "refresh_token") && risposta.account) {
    std::string rinnovo = r.json["refresh_token"].get<std::string>();
    // Wipes the copy still inside the parsed JSON, leaving only the local string to wipe after
    // storing.
    azzera_testo(r.json["refresh_token"].get_ref<std::string &>());
    VoceCredenziale voce = voce_permesso_google(*risposta.account);
    try {
      scrivi_credenziale(deposito, voce, rinnovo);
    } catch (const ErroreCredenziale &e) {
      azzera_testo(rinnovo);
      // Without its stored permission the token is not handed out: the
      // next renewal would fail unseen.
      throw RifiutoGoogle(std::string("Portachiavi: impossibile salvare il permesso: ") + e.what());
    }
    azzera_testo(rinnovo);
  }
  return risposta;
}

RispostaToken rinnova_token_google(const ConfigurazioneGoogle &configurazione,
                                   DepositoSegreti &deposito, const std::string &account,
                                   TempiHttp tempi) {
  VoceCredenziale voce = voce_permesso_google(account);
  std::optional<Segreto> rinnovo;
  try {
    // An unreadable keychain entry counts as no permission at all.
    rinnovo = leggi_credenziale(deposito, voce);
  } catch (const ErroreCredenziale &) {
    rinnovo.reset();
  }
  if (!rinnovo) throw RifiutoGoogle("Nessun permesso salvato per questo account (permesso).");
  auto r = chiedi_token_google(configurazione,
                               {{"refresh_token", rinnovo->testo()},
                                {"client_id", configurazione.client_id},
                                {"client_secret", configurazione.client_secret},
                                {"grant_type", "refresh_token"}},
                               tempi);
  if (ha_testo(r.json, "access_token")) {
    RispostaToken risposta;
    risposta.token = r.json["access_token"].get<std::string>();
    risposta.scade_tra = scadenza_da_risposta(r.json);
    // The same key as the entry: trimmed and lower-cased.
    risposta.account = voce.utente;
    return risposta;
  }
  std::string errore = testo_o_vuoto(r.json, "error");
  // Only invalid_grant deletes the entry; any other error, such as a server fault, leaves it for a
  // later retry.
  if (errore == "invalid_grant") {
    try {
      (void)cancella_credenziale(deposito, voce);
    } catch (const ErroreCredenziale &) {
      // The permission is dead either way; the next renewal says so.
    }
  }
  throw RifiutoGoogle("Permesso di Google scaduto o revocato (permesso): " +
                      std::to_string(r.stato) + " " + errore);
}

void revoca_permessi_google(const ConfigurazioneGoogle &configurazione, DepositoSegreti &deposito,
                            const std::vector<std::string> &account, TempiHttp tempi) {
  // Each account is handled on its own: a failure on one, in the keychain or the network, never
  // stops the others, and the entry is deleted whether or not revocation reached Google.
  for (const auto &a : account) {
    std::optional<VoceCredenziale> voce;
    try {
      voce = voce_permesso_google(a);
    } catch (const RifiutoGoogle &) {
      continue;
    }
    try {
      if (auto rinnovo = leggi_credenziale(deposito, *voce)) {
        try {
          (void)AgenteHttp(configurazione, tempi)
              .posta_modulo(configurazione.revoca, {{"token", rinnovo->testo()}});
        } catch (const ErroreHttp &) {
          // Revoked or not, the entry goes.
        }
      }
    } catch (const ErroreCredenziale &) {
      // Unreadable: deleted all the same.
    }
    try {
      (void)cancella_credenziale(deposito, *voce);
    } catch (const ErroreCredenziale &) {
    }
  }
}

} // namespace morvel
