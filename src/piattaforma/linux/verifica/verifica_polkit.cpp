// User verification on Linux through polkit: the process asks the authority
// whether it may perform "app.morvel.verifica", an action whose policy asks
// the session's own user for their password (`auth_self`) every time. The
// user's authentication agent shows the dialog with the action's message;
// polkit does not show a message chosen by an unprivileged caller.
//
// Counted as unavailable: running as root (polkit grants root every action
// without asking, which would verify nobody), no authority answering on the
// system bus, or the action not installed.

#include "piattaforma/verifica_utente.hpp"

#include <polkit/polkit.h>
#include <string>
#include <unistd.h>

namespace morvel {

namespace {

constexpr const char *azione_verifica = "app.morvel.verifica";

std::string testo_errore(GError *errore) {
  std::string testo =
      errore != nullptr && errore->message != nullptr ? errore->message : "errore sconosciuto";
  g_clear_error(&errore);
  return testo;
}

// The authority, when one answers on the system bus; the caller unrefs it.
PolkitAuthority *autorita_attiva() {
  GError *errore = nullptr;
  PolkitAuthority *autorita = polkit_authority_get_sync(nullptr, &errore);
  if (autorita == nullptr) {
    g_clear_error(&errore);
    return nullptr;
  }
  gchar *proprietario = polkit_authority_get_owner(autorita);
  if (proprietario == nullptr) {
    g_object_unref(autorita);
    return nullptr;
  }
  g_free(proprietario);
  return autorita;
}

bool azione_installata(PolkitAuthority *autorita) {
  GError *errore = nullptr;
  GList *azioni = polkit_authority_enumerate_actions_sync(autorita, nullptr, &errore);
  if (errore != nullptr) {
    g_clear_error(&errore);
    return false;
  }
  bool trovata = false;
  for (GList *a = azioni; a != nullptr; a = a->next) {
    auto *descrizione = static_cast<PolkitActionDescription *>(a->data);
    if (g_strcmp0(polkit_action_description_get_action_id(descrizione), azione_verifica) == 0) {
      trovata = true;
    }
  }
  g_list_free_full(azioni, g_object_unref);
  return trovata;
}

class VerificaPolkit final : public VerificaUtente {
public:
  bool disponibile() override {
    if (geteuid() == 0) return false;
    PolkitAuthority *autorita = autorita_attiva();
    if (autorita == nullptr) return false;
    bool ok = azione_installata(autorita);
    g_object_unref(autorita);
    return ok;
  }

  bool verifica(std::string_view) override {
    // Where the check could not ask anybody, nobody is verified.
    if (geteuid() == 0) return false;
    PolkitAuthority *autorita = autorita_attiva();
    if (autorita == nullptr) return false;
    if (!azione_installata(autorita)) {
      g_object_unref(autorita);
      return false;
    }
    // The subject is this process of this user: the agent of the user's
    // session answers, and only that user's password passes.
    PolkitSubject *soggetto = polkit_unix_process_new_for_owner(getpid(), 0, getuid());
    GError *errore = nullptr;
    PolkitAuthorizationResult *esito = polkit_authority_check_authorization_sync(
        autorita, soggetto, azione_verifica, nullptr,
        POLKIT_CHECK_AUTHORIZATION_FLAGS_ALLOW_USER_INTERACTION, nullptr, &errore);
    g_object_unref(soggetto);
    g_object_unref(autorita);
    if (esito == nullptr) {
      // A dismissed dialog is a refusal, not a failure.
      if (g_error_matches(errore, POLKIT_ERROR, POLKIT_ERROR_CANCELLED)) {
        g_clear_error(&errore);
        return false;
      }
      throw ErroreVerifica(testo_errore(errore));
    }
    bool verificato = polkit_authorization_result_get_is_authorized(esito) != FALSE;
    g_object_unref(esito);
    return verificato;
  }

  std::string tipo() const override { return "sistema"; }
};

} // namespace

std::unique_ptr<VerificaUtente> apri_verifica_utente() {
  return std::make_unique<VerificaPolkit>();
}

} // namespace morvel
