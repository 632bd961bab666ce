// Reading replica files and listing place folders: a FIFO or a device is never
// opened, a file under another program's write lock is refused, and names that
// are not text are left out.

#include "letture_file.hpp"

#include "chiamate_file.hpp"
#include "comando/testo_utf8.hpp"
#include "elenco_cartella.hpp"
#include "percorsi.hpp"
#include "serratura_file.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>

namespace morvel {

namespace {

using Byte = std::vector<std::uint8_t>;

// The whole file, or none when it does not exist. Any other failure raises
// the "Lettura" text for `percorso`.
std::optional<Byte> leggi_file(const std::string &percorso) {
  auto fallisci = [&](int codice) {
    throw ErroreFile(errore_operazione("Lettura", percorso, codice));
  };
  // A FIFO or a device is never opened: a FIFO would block the main thread
  // until a writer came, and opening a device may act on hardware.
  struct stat st;
  if (!attributi(percorso, st)) {
    if (errno == ENOENT) return std::nullopt;
    fallisci(errno);
  }
  if (S_ISDIR(st.st_mode)) fallisci(EISDIR);
  if (!S_ISREG(st.st_mode)) {
    throw ErroreFile(errore_operazione("Lettura", percorso, non_file_ordinario));
  }
  Descrittore d(apri(percorso, O_RDONLY | O_NONBLOCK));
  if (!d.aperto()) {
    if (errno == ENOENT) return std::nullopt;
    fallisci(errno);
  }
  // The path may have been swapped between the look and the open.
  if (::fstat(d.fd(), &st) != 0) fallisci(errno);
  if (!S_ISREG(st.st_mode)) {
    throw ErroreFile(errore_operazione("Lettura", percorso, non_file_ordinario));
  }
  // A writer holds the exclusive lock while it cuts and writes; reading then
  // could return a torn file, so the read is refused as the writer's system
  // would refuse it. A file system without these locks is read as it is.
  Blocco b = prova_blocco(d.fd(), false);
  if (b.esito == EsitoBlocco::occupato) fallisci(b.codice);
  Byte dati;
  if (int e = leggi_tutto(d.fd(), dati); e != 0) fallisci(e);
  return dati;
}

bool inizia_con_punto(const std::string &nome) { return !nome.empty() && nome.front() == '.'; }

} // namespace

bool nome_di_bunch(const std::string &nome) {
  constexpr std::string_view estensione = ".morvel";
  return nome.size() >= estensione.size() &&
         nome.compare(nome.size() - estensione.size(), estensione.size(), estensione) == 0;
}

void ordina_per_byte(std::vector<std::string> &nomi) {
  // std::string compares as unsigned char, which is UTF-8 byte order.
  std::sort(nomi.begin(), nomi.end());
}

std::vector<std::uint8_t> file_leggi(const std::string &percorso) {
  cartella_assoluta(percorso);
  auto dati = leggi_file(percorso);
  if (!dati) throw ErroreFile(non_trovato);
  return std::move(*dati);
}

std::vector<std::uint8_t> luogo_leggi(const std::string &cartella, const std::string &percorso) {
  std::string pieno = percorso_nel_luogo(cartella, percorso);
  auto dati = leggi_file(pieno);
  if (dati) return std::move(*dati);
  if (luogo_presente(cartella)) throw ErroreFile(non_trovato);
  throw ErroreFile("Cartella non trovata: " + cartella);
}

std::vector<std::string> luogo_elenca(const std::string &cartella, const std::string &sotto) {
  if (!componente_valido(sotto)) throw ErroreFile("Sottocartella non valida: " + sotto);
  cartella_assoluta(cartella);
  std::string elencata = unisci(cartella, sotto);
  ElencoCartella elenco(elencata);
  if (elenco.errore() == ENOENT) {
    if (luogo_presente(cartella)) return {};
    throw ErroreFile("Cartella non trovata: " + cartella);
  }
  if (elenco.errore() != 0) {
    throw ErroreFile(errore_operazione("Lettura della cartella", elencata, elenco.errore()));
  }
  std::vector<std::string> nomi;
  while (auto voce = elenco.prossima()) {
    // Links are left out so that a place never reaches outside its folder.
    if (voce->tipo == TipoVoce::cartella || voce->tipo == TipoVoce::collegamento) continue;
    if (!utf8_valido(voce->nome) || inizia_con_punto(voce->nome)) continue;
    nomi.push_back(std::move(voce->nome));
  }
  return nomi;
}

std::vector<std::string> file_morvel_in(const std::string &cartella) {
  cartella_assoluta(cartella);
  ElencoCartella elenco(cartella);
  if (elenco.errore() == ENOENT) return {};
  if (elenco.errore() != 0) {
    throw ErroreFile(errore_operazione("Lettura della cartella", cartella, elenco.errore()));
  }
  std::vector<std::string> nomi;
  while (auto voce = elenco.prossima()) {
    if (!nome_di_bunch(voce->nome)) continue;
    if (!e_file_ordinario(unisci(cartella, voce->nome))) continue;
    nomi.push_back(utf8_con_sostituzioni(voce->nome));
  }
  ordina_per_byte(nomi);
  return nomi;
}

std::vector<std::string> luogo_sottocartelle_morvel(const std::string &cartella) {
  cartella_assoluta(cartella);
  ElencoCartella elenco(cartella);
  if (elenco.errore() != 0) {
    throw ErroreFile(errore_operazione("Lettura della cartella", cartella, elenco.errore()));
  }
  std::vector<std::string> nomi;
  while (auto voce = elenco.prossima()) {
    if (!utf8_valido(voce->nome)) continue;
    if (!e_file_ordinario(unisci(unisci(cartella, voce->nome), "morvel.json"))) continue;
    nomi.push_back(std::move(voce->nome));
  }
  ordina_per_byte(nomi);
  return nomi;
}

} // namespace morvel
