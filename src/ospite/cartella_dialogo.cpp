#include "ospite/cartella_dialogo.hpp"

namespace morvel {

namespace {

/** The folder part of an absolute path; empty when there is none. */
std::string madre(const std::string &percorso) {
  if (percorso.empty() || percorso.front() != '/') return {};
  auto barra = percorso.find_last_of('/');
  if (barra == 0) return "/";
  return percorso.substr(0, barra);
}

} // namespace

std::string cartella_iniziale(const DoveAprire &dove,
                              const std::function<bool(const std::string &)> &e_cartella) {
  if (dove.predefinito && !dove.predefinito->empty()) {
    const std::string &p = *dove.predefinito;
    if (e_cartella(p)) return p;
    // A save path names the file to write: its folder is where to start.
    if (dove.salva) {
      auto m = madre(p);
      if (!m.empty() && e_cartella(m)) return m;
    }
  }
  if (!dove.ultima.empty() && e_cartella(dove.ultima)) return dove.ultima;
  if (!dove.casa.empty() && e_cartella(dove.casa)) return dove.casa;
  return {};
}

std::string cartella_da_ricordare(const std::string &scelta, bool cartella) {
  return cartella ? scelta : madre(scelta);
}

} // namespace morvel
