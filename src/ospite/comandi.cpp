// The table of the 40 commands with the thread each runs on, the dispatcher
// that answers every call exactly once, and the host's own bodies (exit
// control and the self-test stubs).

#include "comandi.hpp"

#include "comando/corpi.hpp"
#include "piattaforma/applicazione.hpp"
#include "runtime.hpp"
#include "uscita.hpp"

#include <memory>
#include <stdexcept>
#include <unordered_set>

namespace morvel {

namespace {

#define VOCE(nome, filo)                                                                           \
  Comando { #nome, Filo::filo, &corpo_##nome }

const Comando tabella[] = {
    VOCE(esci, principale),
    VOCE(imposta_puo_uscire, principale),
    VOCE(google_rinnovo_disponibile, principale),
    VOCE(autoprova_cartella, principale),
    VOCE(autoprova_passo, principale),
    VOCE(autoprova_fine, principale),
    VOCE(file_leggi, principale),
    VOCE(luogo_leggi, principale),
    VOCE(luogo_elenca, principale),
    VOCE(file_morvel_in, principale),
    VOCE(luogo_sottocartelle_morvel, principale),
    VOCE(cerca_bunch, principale),
    VOCE(in_cartella_google_drive, principale),
    VOCE(cartelle_drive, principale),
    VOCE(cartella_telefono, principale),
    VOCE(file_accoda, principale),
    VOCE(file_sostituisci, principale),
    VOCE(luogo_scrivi_se_non_esiste, principale),
    VOCE(file_distruggi, principale),
    VOCE(oauth_desktop, attivita),
    VOCE(google_consenso, attivita),
    VOCE(google_rinnova, attivita),
    VOCE(google_dimentica, attivita),
    VOCE(biometria_stato, attivita),
    VOCE(biometria_salva, attivita),
    VOCE(biometria_leggi, attivita),
    VOCE(biometria_dimentica, attivita),
    VOCE(browser_risposta, principale),
    VOCE(browser_collega, principale),
    VOCE(browser_collegati, principale),
    VOCE(browser_scollega, principale),
    VOCE(drive_token, attivita),
    VOCE(drive_dimentica, attivita),
    VOCE(condividi_testo, attivita),
    VOCE(autofill_stato, attivita),
    VOCE(autofill_attiva, attivita),
    VOCE(autofill_svuota, attivita),
    VOCE(autofill_da_salvare, attivita),
    VOCE(autofill_proroga, attivita),
    VOCE(autofill_carica, attivita),
};

#undef VOCE

} // namespace

std::span<const Comando> tabella_comandi() { return tabella; }

void verifica_tabella(std::span<const Comando> t) {
  std::unordered_set<std::string_view> visti;
  for (const auto &c : t) {
    if (!visti.insert(c.nome).second) {
      throw std::logic_error("comando duplicato nella tabella: " + std::string(c.nome));
    }
  }
}

const Comando *trova_comando(std::string_view nome) {
  // Every name is 4 to 26 bytes long; anything else is unknown without a
  // look at the table.
  if (nome.size() < 4 || nome.size() > 26) return nullptr;
  for (const auto &c : tabella) {
    if (c.nome == nome) return &c;
  }
  return nullptr;
}

std::string testo_comando_sconosciuto(const std::string &nome) {
  return "Command " + nome + " not found";
}

Risposta esegui_corpo(const Comando &comando, const Argomenti &argomenti,
                      ContestoComando &contesto) {
  try {
    return comando.corpo(argomenti, contesto);
  } catch (const ErroreArgomenti &e) {
    return Rifiuto{e.what()};
  } catch (const std::exception &e) {
    // A body's unexpected failure still answers, so the page's promise never
    // hangs; the text carries no argument values.
    return Rifiuto{std::string(comando.nome) + " non riuscito: " + e.what()};
  }
}

bool smista_comando(const std::string &nome, Carico carico, ContestoComando contesto,
                    Risolutore risolvi) {
  const Comando *comando = trova_comando(nome);
  if (comando == nullptr) return false;
  if (comando->filo == Filo::principale) {
    Argomenti argomenti(nome, std::move(carico));
    risolvi(esegui_corpo(*comando, argomenti, contesto));
    return true;
  }
  // Task commands never reach the application object: it lives on the main
  // thread.
  auto argomenti = std::make_shared<Argomenti>(nome, std::move(carico));
  avvia_attivita([comando, argomenti, risolvi = std::move(risolvi)]() {
    ContestoComando vuoto;
    risolvi(esegui_corpo(*comando, *argomenti, vuoto));
  });
  return true;
}

// Exit control.

Risposta corpo_imposta_puo_uscire(const Argomenti &a, ContestoComando &) {
  bool valore = a.booleano("valore");
  imposta_puo_uscire(valore);
  return nlohmann::json(nullptr);
}

Risposta corpo_esci(const Argomenti &, ContestoComando &c) {
  imposta_puo_uscire(true);
  if (c.app != nullptr) c.app->esci(0);
  return nlohmann::json(nullptr);
}

// Self-test stubs: served, never used by this interface.

Risposta corpo_google_rinnovo_disponibile(const Argomenti &, ContestoComando &) {
  return nlohmann::json(true);
}

Risposta corpo_autoprova_cartella(const Argomenti &, ContestoComando &) {
  return nlohmann::json(nullptr);
}

Risposta corpo_autoprova_passo(const Argomenti &a, ContestoComando &) {
  (void)a.testo("testo");
  return nlohmann::json(nullptr);
}

Risposta corpo_autoprova_fine(const Argomenti &a, ContestoComando &) {
  (void)a.testo("esito");
  (void)a.booleano("superata");
  return nlohmann::json(nullptr);
}

} // namespace morvel
