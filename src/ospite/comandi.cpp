// The table of the commands with the thread each runs on, the dispatcher
// that answers every call exactly once, and the host's own bodies (exit
// control and the self-test stubs).

#include "comandi.hpp"

#include "code_per_chiave.hpp"
#include "comando/corpi.hpp"
#include "comando/testo_utf8.hpp"
#include "piattaforma/applicazione.hpp"
#include "runtime.hpp"
#include "uscita.hpp"

#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_set>

namespace morvel {

namespace {

#define VOCE(nome, filo)                                                                           \
  Comando { #nome, Filo::filo, &corpo_##nome }
// A task on one file or place, named by the argument `chiave`.
#define VOCE_SU(nome, chiave)                                                                      \
  Comando { #nome, Filo::attivita, &corpo_##nome, chiave }

const Comando tabella[] = {
    VOCE(esci, principale),
    VOCE(imposta_puo_uscire, principale),
    VOCE(google_rinnovo_disponibile, principale),
    VOCE(autoprova_cartella, principale),
    VOCE(autoprova_passo, principale),
    VOCE(autoprova_fine, principale),
    // The file and place service: every one of them may wait for the disk.
    VOCE_SU(file_leggi, "percorso"),
    VOCE_SU(file_leggi_da, "percorso"),
    VOCE_SU(luogo_leggi, "cartella"),
    VOCE_SU(luogo_elenca, "cartella"),
    VOCE(file_morvel_in, attivita),
    VOCE(luogo_sottocartelle_morvel, attivita),
    VOCE(cerca_bunch, attivita),
    VOCE(in_cartella_google_drive, attivita),
    VOCE(montaggio_di, attivita),
    VOCE(cartelle_drive, attivita),
    VOCE(cartella_telefono, attivita),
    VOCE_SU(file_accoda, "percorso"),
    VOCE_SU(file_sostituisci, "percorso"),
    VOCE_SU(luogo_scrivi_se_non_esiste, "cartella"),
    VOCE_SU(luogo_scrivi_molti, "cartella"),
    VOCE_SU(luogo_sostituisci, "cartella"),
    VOCE_SU(file_distruggi, "percorso"),
    VOCE(oauth_desktop, attivita),
    VOCE(google_consenso, attivita),
    VOCE(google_rinnova, attivita),
    VOCE(google_dimentica, attivita),
    VOCE(biometria_stato, attivita),
    VOCE(biometria_salva, attivita),
    VOCE(biometria_leggi, attivita),
    VOCE(biometria_dimentica, attivita),
    VOCE(browser_risposta, principale),
    VOCE(browser_in_ascolto, principale),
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
#undef VOCE_SU

CodePerChiave &code_dei_file() {
  // Leaked with the pool it posts to (see runtime_condiviso).
  static auto *code = new CodePerChiave(avvia_attivita);
  return *code;
}

// The text under `chiave` in the payload, when there is one: the file or
// place the call acts on. Anything else runs unordered (the body rejects it).
std::optional<std::string> chiave_di(const Carico &carico, const char *chiave) {
  if (chiave == nullptr || carico.byte || !carico.valore.is_object()) return std::nullopt;
  auto it = carico.valore.find(chiave);
  if (it == carico.valore.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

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
  return "Command " + cita(utf8_con_sostituzioni(nome)) + " not found";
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
  } catch (...) {
    return Rifiuto{std::string(comando.nome) + " non riuscito"};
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
  auto chiave = chiave_di(carico, comando->chiave_serie);
  auto argomenti = std::make_shared<Argomenti>(nome, std::move(carico));
  auto lavoro = [comando, argomenti, risolvi = std::move(risolvi)]() {
    ContestoComando vuoto;
    risolvi(esegui_corpo(*comando, *argomenti, vuoto));
  };
  if (chiave) {
    code_dei_file().esegui(*chiave, std::move(lavoro));
  } else {
    avvia_attivita(std::move(lavoro));
  }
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
