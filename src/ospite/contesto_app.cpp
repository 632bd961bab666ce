// The host's content-security policy and the check of the embedded table made
// when the application context is built, so a bad table stops the start.

#include "contesto_app.hpp"

#include "rinnovo_google/configurazione_google.hpp"
#include "rinnovo_google/sostituzione_google.hpp"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace morvel {

std::string politica_sicurezza_ospite() {
  std::string connessioni = "ipc:";
  for (const auto &origine : origini_google_della_pagina(configurazione_google())) {
    connessioni += " " + origine;
  }
  connessioni += " https://api.pwnedpasswords.com";
  // A test build pointed at a fake range service lets the page reach it too.
  if (auto violazioni = violazioni_di_prova()) connessioni += " " + *violazioni;
  return "default-src 'self'; "
         "script-src 'self' 'wasm-unsafe-eval'; "
         "style-src 'self' 'unsafe-inline'; "
         "font-src 'self' data:; "
         "img-src 'self' data:; "
         "connect-src " +
         connessioni +
         "; "
         "object-src 'none'; "
         "base-uri 'none'; "
         "form-action 'none'";
}

std::string servizi_della_pagina() {
  const auto &google = configurazione_google();
  nlohmann::ordered_json servizi;
  servizi["google"] = google.configurata();
  // Only a test build pointed at a fake Google says where it is.
  if (!google.origine_prova.empty()) servizi["googleProva"] = google.origine_prova;
  // Likewise a test build pointed at a fake breach range service.
  if (auto violazioni = violazioni_di_prova()) servizi["violazioniProva"] = *violazioni;
  return servizi.dump();
}

ContestoApp costruisci_contesto_app(std::span<const FileIncorporato> file) {
  std::string_view precedente;
  for (const auto &f : file) {
    if (f.percorso.empty() || f.percorso.front() != '/') {
      throw std::runtime_error("file incorporato senza percorso assoluto: " +
                               std::string(f.percorso));
    }
    if (!precedente.empty() && !(precedente < f.percorso)) {
      throw std::runtime_error("tabella dei file incorporati non ordinata: " +
                               std::string(f.percorso));
    }
    precedente = f.percorso;
  }
  if (cerca_file(file, "/index.html") == nullptr) {
    throw std::runtime_error("manca /index.html tra i file incorporati");
  }
  ContestoApp contesto;
  contesto.politica_sicurezza = politica_sicurezza_ospite();
  contesto.servizi = servizi_della_pagina();
  contesto.file = file;
  return contesto;
}

} // namespace morvel
