// Reading replica files and listing place folders: a FIFO or a device is never
// opened, a file under another program's write lock is refused, a file too
// large for the page is refused, links inside a place are never followed, and
// names that are not text are left out or refused by name.

#include "letture_file.hpp"

#include "chiamate_file.hpp"
#include "comando/testo_utf8.hpp"
#include "elenco_cartella.hpp"
#include "luogo_aperto.hpp"
#include "percorsi.hpp"
#include "serratura_file.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace morvel {

namespace {

using Byte = std::vector<std::uint8_t>;

[[noreturn]] void fallisci_lettura(const std::string &percorso, int codice) {
  if (codice == EFBIG) throw ErroreFile(errore_operazione("Lettura", percorso, troppo_grande));
  throw ErroreFile(errore_operazione("Lettura", percorso, codice));
}

// Refuses, by its attributes, what must never be opened: a folder, and
// anything that is not a regular file (a FIFO would block until some writer
// came, opening a device may act on hardware).
void solo_file_ordinario(const std::string &percorso, const struct stat &st) {
  if (S_ISDIR(st.st_mode)) fallisci_lettura(percorso, EISDIR);
  if (S_ISLNK(st.st_mode)) {
    throw ErroreFile(errore_operazione("Lettura", percorso, collegamento_nel_luogo));
  }
  if (!S_ISREG(st.st_mode)) {
    throw ErroreFile(errore_operazione("Lettura", percorso, non_file_ordinario));
  }
}

// The whole of the file open as `fd`; `percorso` names it in failure texts.
Byte leggi_aperto(int fd, const std::string &percorso) {
  // The path may have been swapped between the look and the open.
  struct stat st;
  if (::fstat(fd, &st) != 0) fallisci_lettura(percorso, errno);
  solo_file_ordinario(percorso, st);
  // A writer holds the exclusive lock while it cuts and writes; reading then
  // could return a torn file, so the read is refused as the writer's system
  // would refuse it. A file system without these locks is read as it is.
  Blocco b = prova_blocco(fd, false);
  if (b.esito == EsitoBlocco::occupato) fallisci_lettura(percorso, b.codice);
  // No Bunch comes near the bound; a file beyond it would be copied whole into
  // the page, which may then run out of memory and die.
  Byte dati;
  if (int e = leggi_tutto(fd, dati, lettura_massima); e != 0) fallisci_lettura(percorso, e);
  return dati;
}

// The file open as `fd` from `posizione` on, with its length and identity.
LetturaDa leggi_aperto_da(int fd, const std::string &percorso, std::uint64_t posizione) {
  struct stat st;
  if (::fstat(fd, &st) != 0) fallisci_lettura(percorso, errno);
  solo_file_ordinario(percorso, st);
  Blocco b = prova_blocco(fd, false);
  if (b.esito == EsitoBlocco::occupato) fallisci_lettura(percorso, b.codice);
  LetturaDa l;
  l.identita = identita_file(st);
  l.lunghezza = static_cast<std::uint64_t>(st.st_size);
  if (posizione < l.lunghezza) {
    if (::lseek(fd, static_cast<off_t>(posizione), SEEK_SET) < 0) {
      fallisci_lettura(percorso, errno);
    }
    if (int e = leggi_tutto(fd, l.dati, lettura_massima); e != 0) fallisci_lettura(percorso, e);
    // What was read up to the end is the length, even if the file moved
    // between the look and the read.
    if (!l.dati.empty())
      l.lunghezza = posizione + l.dati.size();
    else if (::fstat(fd, &st) == 0)
      l.lunghezza = static_cast<std::uint64_t>(st.st_size);
  }
  return l;
}

// The whole file, or none when it does not exist.
std::optional<Byte> leggi_file(const std::string &percorso) {
  struct stat st;
  if (!attributi(percorso, st)) {
    if (errno == ENOENT) return std::nullopt;
    fallisci_lettura(percorso, errno);
  }
  solo_file_ordinario(percorso, st);
  if (static_cast<std::uint64_t>(st.st_size) > lettura_massima) fallisci_lettura(percorso, EFBIG);
  Descrittore d(apri(percorso, O_RDONLY | O_NONBLOCK));
  if (!d.aperto()) {
    if (errno == ENOENT) return std::nullopt;
    fallisci_lettura(percorso, errno);
  }
  return leggi_aperto(d.fd(), percorso);
}

// The file at the place path `percorso` (already checked) of the place
// `cartella`, reached without following any link inside the place; none when
// it does not exist. `pieno` names it in failure texts.
std::optional<Byte> leggi_nel_luogo(const std::string &cartella, const std::string &percorso,
                                    const std::string &pieno) {
  LuogoAperto luogo(cartella);
  if (luogo.errore() == ENOENT) return std::nullopt;
  if (luogo.errore() != 0) fallisci_lettura(pieno, luogo.errore());
  auto pezzi = pezzi_del_luogo(percorso);
  int qui = luogo.fd();
  Aperto sotto;
  if (pezzi.sotto) {
    sotto = luogo.sottocartella(*pezzi.sotto, false);
    if (sotto.errore == ENOENT) return std::nullopt;
    if (sotto.errore == ELOOP) {
      throw ErroreFile(
          errore_operazione("Lettura", unisci(cartella, *pezzi.sotto), collegamento_nel_luogo));
    }
    if (sotto.errore != 0) fallisci_lettura(pieno, sotto.errore);
    qui = sotto.d.fd();
  }
  struct stat st;
  if (::fstatat(qui, pezzi.nome.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::nullopt;
    fallisci_lettura(pieno, errno);
  }
  solo_file_ordinario(pieno, st);
  if (static_cast<std::uint64_t>(st.st_size) > lettura_massima) fallisci_lettura(pieno, EFBIG);
  Descrittore d(apri_in(qui, pezzi.nome.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW));
  if (!d.aperto()) {
    if (errno == ENOENT) return std::nullopt;
    if (errno == ELOOP) {
      throw ErroreFile(errore_operazione("Lettura", pieno, collegamento_nel_luogo));
    }
    fallisci_lettura(pieno, errno);
  }
  return leggi_aperto(d.fd(), pieno);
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

LetturaDa file_leggi_da(const std::string &percorso, std::uint64_t posizione) {
  cartella_assoluta(percorso);
  struct stat st;
  if (!attributi(percorso, st)) {
    if (errno == ENOENT) throw ErroreFile(non_trovato);
    fallisci_lettura(percorso, errno);
  }
  solo_file_ordinario(percorso, st);
  Descrittore d(apri(percorso, O_RDONLY | O_NONBLOCK));
  if (!d.aperto()) {
    if (errno == ENOENT) throw ErroreFile(non_trovato);
    fallisci_lettura(percorso, errno);
  }
  return leggi_aperto_da(d.fd(), percorso, posizione);
}

std::vector<std::uint8_t> busta_lettura_da(const LetturaDa &l) {
  std::string testa =
      "{\"lunghezza\":" + std::to_string(l.lunghezza) + ",\"identita\":\"" + l.identita + "\"}";
  std::vector<std::uint8_t> busta;
  busta.reserve(4 + testa.size() + l.dati.size());
  auto n = static_cast<std::uint32_t>(testa.size());
  for (int i = 3; i >= 0; i--)
    busta.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  busta.insert(busta.end(), testa.begin(), testa.end());
  busta.insert(busta.end(), l.dati.begin(), l.dati.end());
  return busta;
}

std::vector<std::uint8_t> luogo_leggi(const std::string &cartella, const std::string &percorso) {
  std::string pieno = percorso_nel_luogo(cartella, percorso);
  auto dati = leggi_nel_luogo(cartella, percorso, pieno);
  if (dati) return std::move(*dati);
  if (luogo_presente(cartella)) throw ErroreFile(non_trovato);
  throw ErroreFile("Cartella non trovata: " + cita(cartella));
}

std::vector<std::string> luogo_elenca(const std::string &cartella, const std::string &sotto) {
  if (!componente_valido(sotto)) throw ErroreFile("Sottocartella non valida: " + cita(sotto));
  cartella_assoluta(cartella);
  std::string elencata = unisci(cartella, sotto);
  auto fallisci = [&](auto descrizione) {
    throw ErroreFile(errore_operazione("Lettura della cartella", elencata, descrizione));
  };
  LuogoAperto luogo(cartella);
  if (luogo.errore() == ENOENT) {
    if (luogo_presente(cartella)) return {};
    throw ErroreFile("Cartella non trovata: " + cita(cartella));
  }
  if (luogo.errore() != 0) fallisci(luogo.errore());
  Aperto aperta = luogo.sottocartella(sotto, false);
  if (aperta.errore == ENOENT) return {};
  if (aperta.errore == ELOOP) fallisci(collegamento_nel_luogo);
  if (aperta.errore != 0) fallisci(aperta.errore);
  ElencoCartella elenco(std::move(aperta.d));
  if (elenco.errore() != 0) fallisci(elenco.errore());
  std::vector<std::string> nomi;
  while (auto voce = elenco.prossima()) {
    // Plain files only: links are left out so that a place never reaches
    // outside its folder, and a FIFO, socket or device holds no block (reading
    // a FIFO would wait for a writer that never comes).
    if (voce->tipo != TipoVoce::file) continue;
    if (!utf8_valido(voce->nome) || inizia_con_punto(voce->nome)) continue;
    nomi.push_back(std::move(voce->nome));
  }
  return nomi;
}

Trovati file_morvel_in(const std::string &cartella) {
  cartella_assoluta(cartella);
  ElencoCartella elenco(cartella);
  if (elenco.errore() == ENOENT) return {};
  if (elenco.errore() != 0) {
    throw ErroreFile(errore_operazione("Lettura della cartella", cartella, elenco.errore()));
  }
  Trovati t;
  while (auto voce = elenco.prossima()) {
    if (!nome_di_bunch(voce->nome)) continue;
    if (!e_file_ordinario(unisci(cartella, voce->nome))) continue;
    // The page opens what it is given: a name it could not give back would
    // open nothing. The folder's other Bunch files stay usable.
    if (!utf8_valido(voce->nome)) {
      t.saltati.push_back(utf8_con_sostituzioni(voce->nome));
      continue;
    }
    t.trovati.push_back(std::move(voce->nome));
  }
  ordina_per_byte(t.trovati);
  ordina_per_byte(t.saltati);
  return t;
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
