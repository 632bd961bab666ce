// The secret store on Linux: the Secret Service (GNOME Keyring, KeePassXC, …)
// through libsecret. Entries live in the default collection under the schema
// "app.morvel.Credenziale", addressed by the attributes `servizio` and
// `utente`; secrets travel as bytes with their length, since a UTF-16 text
// holds zero bytes.

#include "piattaforma/deposito_segreti.hpp"

#include <libsecret/secret.h>
#include <string>

namespace morvel {

namespace {

const SecretSchema *schema_credenziale() {
  static const SecretSchema schema = {
      "app.morvel.Credenziale",
      SECRET_SCHEMA_NONE,
      {
          {"servizio", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"utente", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
  };
  return &schema;
}

std::string testo_errore(GError *errore) {
  std::string testo =
      errore != nullptr && errore->message != nullptr ? errore->message : "errore sconosciuto";
  g_clear_error(&errore);
  return testo;
}

class DepositoLibsecret final : public DepositoSegreti {
public:
  EsitoSegreto scrivi(std::string_view servizio, std::string_view utente,
                      std::string_view etichetta, std::span<const std::uint8_t> segreto) override {
    std::string s(servizio), u(utente), e(etichetta);
    // libsecret copies the bytes into its own wiped memory; the value is
    // released (and wiped) with the last reference.
    SecretValue *valore =
        secret_value_new(reinterpret_cast<const gchar *>(segreto.data()),
                         static_cast<gssize>(segreto.size()), "application/octet-stream");
    GHashTable *attributi = secret_attributes_build(schema_credenziale(), "servizio", s.c_str(),
                                                    "utente", u.c_str(), nullptr);
    GError *errore = nullptr;
    gboolean ok = secret_password_storev_binary_sync(schema_credenziale(), attributi,
                                                     SECRET_COLLECTION_DEFAULT, e.c_str(), valore,
                                                     nullptr, &errore);
    g_hash_table_unref(attributi);
    secret_value_unref(valore);
    if (!ok) return {EsitoSegreto::Stato::errore, testo_errore(errore)};
    return {EsitoSegreto::Stato::fatto, {}};
  }

  LetturaSegreto leggi(std::string_view servizio, std::string_view utente) override {
    std::string s(servizio), u(utente);
    GError *errore = nullptr;
    SecretValue *valore =
        secret_password_lookup_binary_sync(schema_credenziale(), nullptr, &errore, "servizio",
                                           s.c_str(), "utente", u.c_str(), nullptr);
    LetturaSegreto lettura;
    if (errore != nullptr) {
      lettura.stato = LetturaSegreto::Stato::errore;
      lettura.errore = testo_errore(errore);
      if (valore != nullptr) secret_value_unref(valore);
      return lettura;
    }
    if (valore == nullptr) {
      lettura.stato = LetturaSegreto::Stato::assente;
      return lettura;
    }
    gsize lunghezza = 0;
    const gchar *dati = secret_value_get(valore, &lunghezza);
    lettura.stato = LetturaSegreto::Stato::trovato;
    lettura.segreto = Segreto(dati, lunghezza);
    secret_value_unref(valore);
    return lettura;
  }

  EsitoSegreto cancella(std::string_view servizio, std::string_view utente) override {
    std::string s(servizio), u(utente);
    GError *errore = nullptr;
    gboolean tolto = secret_password_clear_sync(schema_credenziale(), nullptr, &errore, "servizio",
                                                s.c_str(), "utente", u.c_str(), nullptr);
    if (errore != nullptr) return {EsitoSegreto::Stato::errore, testo_errore(errore)};
    return {tolto ? EsitoSegreto::Stato::fatto : EsitoSegreto::Stato::assente, {}};
  }
};

} // namespace

std::unique_ptr<DepositoSegreti> apri_deposito_segreti() {
  // Reaching the service once tells a missing session bus or service apart
  // from a failure of one call; libsecret keeps the connection for the next.
  GError *errore = nullptr;
  SecretService *servizio = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &errore);
  if (servizio == nullptr) {
    return std::make_unique<DepositoNonDisponibile>("Secret Service non raggiungibile: " +
                                                    testo_errore(errore));
  }
  g_object_unref(servizio);
  return std::make_unique<DepositoLibsecret>();
}

} // namespace morvel
