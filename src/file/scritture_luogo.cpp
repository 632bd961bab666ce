// Write-if-absent into a folder place, for one block or many: the place is
// opened once, its sub-folders are reached without following links, each
// block goes through a locked temporary file that takes its name by a hard
// link, and the folders' entries are flushed before the answer.

#include "scritture_luogo.hpp"

#include "chiamate_file.hpp"
#include "luogo_aperto.hpp"
#include "percorsi.hpp"
#include "temporanei.hpp"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <optional>
#include <unistd.h>

namespace morvel {

namespace {

using Byte = std::vector<std::uint8_t>;

[[noreturn]] void fallisci(const char *operazione, const std::string &percorso, int codice) {
  throw ErroreFile(errore_operazione(operazione, percorso, codice));
}

// Writes blocks into one place. Keeps the place folder and its sub-folders
// open between blocks, and remembers which folders got a new name, so that
// their entries are flushed once at the end.
class ScrittoreLuogo {
public:
  explicit ScrittoreLuogo(const std::string &cartella) : cartella_(cartella) {}

  bool scrivi(const std::string &percorso, DatiScrittura dati) {
    std::string destinazione = percorso_nel_luogo(cartella_, percorso);
    Byte byte = byte_di(std::move(dati));
    auto pezzi = pezzi_del_luogo(percorso);
    std::string madre = pezzi.sotto ? unisci(cartella_, *pezzi.sotto) : cartella_;
    int qui = cartella_per(pezzi, madre);
    const char *nome = pezzi.nome.c_str();

    // Any entry under the name, even a link that leads nowhere, means taken.
    struct stat st;
    if (::fstatat(qui, nome, &st, AT_SYMLINK_NOFOLLOW) == 0) return false;

    togli_temporanei_abbandonati_ogni_tanto(qui);
    // Removed on every path: after the link it is a second name of the
    // target, and after a failure it is only a partial copy.
    Temporaneo temporaneo(qui, pezzi.nome);
    std::string percorso_temporaneo = unisci(madre, temporaneo.nome());
    if (!temporaneo.aperto()) fallisci("Scrittura", percorso_temporaneo, temporaneo.errore());
    if (int e = scrivi_tutto(temporaneo.fd(), byte.data(), byte.size()); e != 0) {
      fallisci("Scrittura", percorso_temporaneo, e);
    }
    if (::fsync(temporaneo.fd()) != 0) fallisci("Scrittura su disco", percorso_temporaneo, errno);

    // A hard link makes the complete file appear under its name in one step,
    // and refuses a name that is already taken.
    if (::linkat(qui, temporaneo.nome().c_str(), qui, nome, 0) == 0) {
      da_scrivere_su_disco_.try_emplace(qui, madre);
      return true;
    }
    if (errno == EEXIST) return false;

    // A file system without hard links: create the target only if absent and
    // write it directly.
    Descrittore f(apri_in(qui, nome, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, modo_file));
    if (!f.aperto()) {
      if (errno == EEXIST) return false;
      fallisci("Scrittura", destinazione, errno);
    }
    int e = scrivi_tutto(f.fd(), byte.data(), byte.size());
    if (e == 0 && ::fsync(f.fd()) != 0) e = errno;
    if (e != 0) {
      // A partial block under its final name would pass for the real one.
      f.chiudi();
      ::unlinkat(qui, nome, 0);
      fallisci("Scrittura", destinazione, e);
    }
    da_scrivere_su_disco_.try_emplace(qui, madre);
    return true;
  }

  // Flushes the entries of every folder that got a new name. With `riporta`
  // false (a failure is already on its way), errors are ignored.
  void scrivi_su_disco(bool riporta) {
    for (const auto &[fd, percorso] : da_scrivere_su_disco_) {
      int e = scrivi_su_disco_fd_cartella(fd);
      if (e != 0 && riporta) fallisci("Scrittura su disco", percorso, e);
    }
    da_scrivere_su_disco_.clear();
  }

private:
  // The open folder that receives the block: the place folder (made when
  // missing) or its sub-folder (made when missing, refused when a link).
  int cartella_per(const PezziDelLuogo &pezzi, const std::string &madre) {
    if (!luogo_ || luogo_->errore() != 0) {
      luogo_.emplace(cartella_);
      if (luogo_->errore() == ENOENT) {
        if (int e = crea_cartelle_mancanti(cartella_); e != 0) {
          fallisci("Creazione della cartella", cartella_, e);
        }
        luogo_.emplace(cartella_);
      }
      if (luogo_->errore() != 0) fallisci("Creazione della cartella", madre, luogo_->errore());
    }
    if (!pezzi.sotto) return luogo_->fd();
    auto trovata = sottocartelle_.find(*pezzi.sotto);
    if (trovata != sottocartelle_.end()) return trovata->second.fd();
    Aperto sotto = luogo_->sottocartella(*pezzi.sotto, true);
    if (sotto.errore == ELOOP) {
      throw ErroreFile(errore_operazione("Scrittura", madre, collegamento_nel_luogo));
    }
    if (sotto.errore != 0) fallisci("Creazione della cartella", madre, sotto.errore);
    return sottocartelle_.emplace(*pezzi.sotto, std::move(sotto.d)).first->second.fd();
  }

  std::string cartella_;
  std::optional<LuogoAperto> luogo_;
  std::map<std::string, Descrittore> sottocartelle_;
  std::map<int, std::string> da_scrivere_su_disco_;
};

} // namespace

bool luogo_scrivi_se_non_esiste(const std::string &cartella, const std::string &percorso,
                                DatiScrittura dati) {
  ScrittoreLuogo scrittore(cartella);
  bool scritto = scrittore.scrivi(percorso, std::move(dati));
  scrittore.scrivi_su_disco(true);
  return scritto;
}

std::uint64_t luogo_scrivi_molti(const std::string &cartella,
                                 const std::vector<std::string> &percorsi,
                                 std::vector<DatiScrittura> dati) {
  ScrittoreLuogo scrittore(cartella);
  std::uint64_t scritti = 0;
  try {
    for (std::size_t i = 0; i < percorsi.size() && i < dati.size(); ++i) {
      if (scrittore.scrivi(percorsi[i], std::move(dati[i]))) ++scritti;
    }
  } catch (...) {
    // The blocks written before the failure stay, as they would one by one.
    scrittore.scrivi_su_disco(false);
    throw;
  }
  scrittore.scrivi_su_disco(true);
  return scritti;
}

} // namespace morvel
