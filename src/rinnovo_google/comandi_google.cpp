// The Google sign-in and renewal commands. They run as tasks of the shared
// runtime, on its blocking threads: a consent waits for the user for up to
// five minutes, the rest waits on Google and the secret store. A build
// without the OAuth client answers each of them with the same refusal.

#include "comando/corpi.hpp"
#include "consenso_google.hpp"
#include "permessi_google.hpp"

namespace morvel {

namespace {

Rifiuto non_configurato() { return Rifiuto{std::string(testo_google_non_configurato)}; }

} // namespace

Risposta corpo_oauth_desktop(const Argomenti &a, ContestoComando &) {
  std::string url_base = a.testo("urlBase");
  std::string stato = a.testo("stato");
  bool sfondo = a.booleano_opz("sfondo").value_or(false);
  auto account = a.testo_opz("account");
  const auto &configurazione = configurazione_google();
  if (!configurazione.configurata()) return non_configurato();
  try {
    auto token =
        accesso_implicito_google(configurazione, url_base, stato, sfondo, account,
                                 sfondo ? std::chrono::seconds(25) : std::chrono::seconds(300));
    RecordOrdinato r;
    r.valore["token"] = token.token;
    r.valore["scade_tra"] = token.scade_tra;
    return r;
  } catch (const RifiutoGoogle &e) {
    return Rifiuto{e.what()};
  }
}

Risposta corpo_google_consenso(const Argomenti &a, ContestoComando &) {
  DatiConsenso dati;
  dati.ambito = a.testo("ambito");
  dati.sfida = a.testo("sfida");
  std::string verificatore = a.testo("verificatore");
  dati.stato = a.testo("stato");
  dati.account = a.testo_opz("account");
  dati.scegli = a.booleano_opz("scegli").value_or(false);
  const auto &configurazione = configurazione_google();
  if (!configurazione.configurata()) return non_configurato();
  try {
    auto deposito = apri_deposito_segreti();
    return scrivi_risposta_token(consenso_google(configurazione, *deposito, dati, verificatore));
  } catch (const RifiutoGoogle &e) {
    return Rifiuto{e.what()};
  }
}

Risposta corpo_google_rinnova(const Argomenti &a, ContestoComando &) {
  std::string account = a.testo("account");
  const auto &configurazione = configurazione_google();
  if (!configurazione.configurata()) return non_configurato();
  try {
    auto deposito = apri_deposito_segreti();
    return scrivi_risposta_token(rinnova_token_google(configurazione, *deposito, account));
  } catch (const RifiutoGoogle &e) {
    return Rifiuto{e.what()};
  }
}

Risposta corpo_google_dimentica(const Argomenti &a, ContestoComando &) {
  auto account = a.lista_testi("account");
  const auto &configurazione = configurazione_google();
  if (!configurazione.configurata()) return non_configurato();
  auto deposito = apri_deposito_segreti();
  revoca_permessi_google(configurazione, *deposito, account);
  return nlohmann::json(nullptr);
}

} // namespace morvel
