// Finding the user's data folder by the XDG rules, the marks of a Google Drive
// desktop client folder, and the app's own folder for Bunches.

#include "cartelle_speciali.hpp"

#include "chiamate_file.hpp"
#include "percorsi.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace morvel {

namespace {

// The user's data folder by the XDG rules: a relative $XDG_DATA_HOME is
// ignored, as those rules ask.
std::string cartella_dati_utente() {
  if (const char *xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    return xdg;
  }
  std::string casa;
  if (const char *home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    casa = home;
  } else {
    struct passwd voce;
    struct passwd *trovata = nullptr;
    char spazio[4096];
    if (::getpwuid_r(::getuid(), &voce, spazio, sizeof spazio, &trovata) == 0 &&
        trovata != nullptr && trovata->pw_dir != nullptr && trovata->pw_dir[0] == '/') {
      casa = trovata->pw_dir;
    }
  }
  if (casa.empty()) {
    throw ErroreFile(
        "Cartella dei dati dell'app non disponibile: la cartella personale non è nota");
  }
  return unisci(unisci(casa, ".local"), "share");
}

} // namespace

bool in_cartella_google_drive(const std::string &percorso) {
  if (percorso.find("/Library/CloudStorage/GoogleDrive-") != std::string::npos) return true;
  std::optional<std::string> qui = percorso;
  while (qui) {
    if (e_cartella(unisci(*qui, ".tmp.driveupload")) ||
        e_cartella(unisci(*qui, ".tmp.drivedownload"))) {
      return true;
    }
    qui = cartella_madre(*qui);
  }
  return false;
}

std::vector<std::string> cartelle_drive() { return {}; }

std::string cartella_telefono() {
  std::string cartella = unisci(unisci(cartella_dati_utente(), "app.morvel.desktop"), "bunch");
  // The page stores and sends back what it gets: a folder that is not text
  // ($XDG_DATA_HOME in another encoding) is refused by name before it is made.
  (void)per_la_pagina(cartella);
  if (int e = crea_cartelle_mancanti(cartella); e != 0) {
    throw ErroreFile(errore_operazione("Creazione della cartella", cartella, e));
  }
  return cartella;
}

} // namespace morvel
