// Write-if-absent into a folder place, for one block or many: the place is
// opened once, its sub-folders are reached without following links, each
// block goes through a locked temporary file, flushed to the disk, that then
// takes its name by a hard link, and the folders' entries are flushed before
// the answer. Replacing one file goes the same way, but the flushed temporary
// file is renamed over the name while the old file's lock is held.

#include "scritture_luogo.hpp"

#include "chiamate_file.hpp"
#include "luogo_aperto.hpp"
#include "percorsi.hpp"
#include "scritture_file.hpp"
#include "serratura_file.hpp"
#include "temporanei.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace morvel {

namespace {

using Byte = std::vector<std::uint8_t>;

[[noreturn]] void fallisci(const char *operazione, const std::string &percorso, int codice) {
  throw ErroreFile(errore_operazione(operazione, percorso, codice));
}

[[noreturn]] void fallisci(const char *operazione, const std::string &percorso,
                           const char *descrizione) {
  throw ErroreFile(errore_operazione(operazione, percorso, descrizione));
}

// One block on its way: written to its temporary file, not yet flushed nor
// named.
struct InCorso {
  std::unique_ptr<Temporaneo> temporaneo;
  int cartella;
  std::string madre;
  std::string nome;
  std::string destinazione;
  Byte byte; // kept for a file system without hard links
};

// Flushes every temporary file to the disk at once, from a few threads: a
// journalling file system then commits many of them together, where one
// flush after another would pay a commit each. The errno of each, in order.
std::vector<int> scrivi_su_disco_insieme(const std::vector<InCorso> &blocchi) {
  std::vector<int> esiti(blocchi.size(), 0);
  auto scrivi = [&](std::size_t i) {
    if (::fsync(blocchi[i].temporaneo->fd()) != 0) esiti[i] = errno;
  };
  std::size_t fili =
      std::min<std::size_t>({blocchi.size(), 8, std::max(1u, std::thread::hardware_concurrency())});
  if (fili <= 1) {
    for (std::size_t i = 0; i < blocchi.size(); ++i)
      scrivi(i);
    return esiti;
  }
  std::atomic<std::size_t> prossimo{0};
  auto lavora = [&] {
    for (std::size_t i; (i = prossimo.fetch_add(1)) < blocchi.size();)
      scrivi(i);
  };
  std::vector<std::thread> aiuti;
  try {
    for (std::size_t k = 1; k < fili; ++k)
      aiuti.emplace_back(lavora);
  } catch (const std::system_error &) {
    // No thread to spare: the ones started and this one do it all.
  }
  lavora();
  for (auto &a : aiuti)
    a.join();
  return esiti;
}

// Writes blocks into one place, in their order, each exactly as one call for
// it alone would. A block goes through three steps: its checks and its
// temporary file; the flush of that file; its name. The flush of a batch of
// blocks is done together (see scrivi_su_disco_insieme), so a block's name
// is given only once the blocks before it have theirs or have failed, and
// the first failure in order is the one reported. Keeps the place folder and
// its sub-folders open between blocks, and remembers which folders got a new
// name, so that their entries are flushed once at the end.
class ScrittoreLuogo {
public:
  explicit ScrittoreLuogo(const std::string &cartella) : cartella_(cartella) {}

  // At most this many blocks (and about this many bytes) wait for their
  // flush: each holds an open temporary file.
  static constexpr std::size_t blocchi_in_attesa = 256;
  static constexpr std::size_t byte_in_attesa = 64u << 20;

  // The first step of one block. True when it is on its way (its answer
  // comes from `completa`), false when its name is already taken.
  bool prepara(const std::string &percorso, DatiScrittura dati) {
    std::string destinazione = percorso_nel_luogo(cartella_, percorso);
    Byte byte = byte_di(std::move(dati));
    auto pezzi = pezzi_del_luogo(percorso);
    std::string madre = pezzi.sotto ? unisci(cartella_, *pezzi.sotto) : cartella_;
    int qui = cartella_per(pezzi, madre);

    // Any entry under the name, even a link that leads nowhere, means taken.
    struct stat st;
    if (::fstatat(qui, pezzi.nome.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return false;

    togli_temporanei_abbandonati_ogni_tanto(qui);
    // Removed on every path: after the link it is a second name of the
    // target, and after a failure it is only a partial copy.
    auto temporaneo = std::make_unique<Temporaneo>(qui, pezzi.nome);
    std::string percorso_temporaneo = unisci(madre, temporaneo->nome());
    if (!temporaneo->aperto()) fallisci("Scrittura", percorso_temporaneo, temporaneo->errore());
    if (int e = scrivi_tutto(temporaneo->fd(), byte.data(), byte.size()); e != 0) {
      fallisci("Scrittura", percorso_temporaneo, e);
    }
    byte_in_attesa_ += byte.size();
    in_attesa_.push_back(
        {std::move(temporaneo), qui, madre, pezzi.nome, destinazione, std::move(byte)});
    return true;
  }

  bool pieno() const {
    return in_attesa_.size() >= blocchi_in_attesa || byte_in_attesa_ >= byte_in_attesa;
  }

  // The last two steps of every block prepared so far, in their order: how
  // many got their name. Raises the failure of the first one that failed;
  // the ones before it are named all the same.
  std::uint64_t completa() {
    std::vector<InCorso> blocchi = std::move(in_attesa_);
    in_attesa_.clear();
    byte_in_attesa_ = 0;
    std::vector<int> esiti = scrivi_su_disco_insieme(blocchi);
    std::uint64_t scritti = 0;
    for (std::size_t i = 0; i < blocchi.size(); ++i) {
      if (esiti[i] != 0) {
        fallisci("Scrittura su disco", unisci(blocchi[i].madre, blocchi[i].temporaneo->nome()),
                 esiti[i]);
      }
      if (nomina(blocchi[i])) ++scritti;
    }
    return scritti;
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
  // Gives a flushed block its name: true when written, false when the name
  // was taken meanwhile.
  bool nomina(const InCorso &b) {
    const char *nome = b.nome.c_str();
    // A hard link makes the complete file appear under its name in one step,
    // and refuses a name that is already taken.
    if (::linkat(b.cartella, b.temporaneo->nome().c_str(), b.cartella, nome, 0) == 0) {
      da_scrivere_su_disco_.try_emplace(b.cartella, b.madre);
      return true;
    }
    if (errno == EEXIST) return false;

    // A file system without hard links: create the target only if absent and
    // write it directly.
    Descrittore f(apri_in(b.cartella, nome, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, modo_file));
    if (!f.aperto()) {
      if (errno == EEXIST) return false;
      fallisci("Scrittura", b.destinazione, errno);
    }
    int e = scrivi_tutto(f.fd(), b.byte.data(), b.byte.size());
    if (e == 0 && ::fsync(f.fd()) != 0) e = errno;
    if (e != 0) {
      // A partial block under its final name would pass for the real one.
      f.chiudi();
      ::unlinkat(b.cartella, nome, 0);
      fallisci("Scrittura", b.destinazione, e);
    }
    da_scrivere_su_disco_.try_emplace(b.cartella, b.madre);
    return true;
  }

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
  std::vector<InCorso> in_attesa_;
  std::size_t byte_in_attesa_ = 0;
};

// The most times a replacement opens a name that keeps changing under it.
constexpr int aperture_massime = 64;

// Refuses what a replacement must never put a file in place of: a link (its
// target is not the place's to change, and replacing it would hide what was
// planted), a folder, a FIFO or a device.
void solo_file_ordinario(const struct stat &st, const std::string &destinazione) {
  if (S_ISLNK(st.st_mode)) fallisci("Scrittura", destinazione, collegamento_nel_luogo);
  if (S_ISDIR(st.st_mode)) fallisci("Scrittura", destinazione, EISDIR);
  if (!S_ISREG(st.st_mode)) fallisci("Scrittura", destinazione, non_file_ordinario);
}

// The file now under `nome` in the open folder `qui`, opened and holding its
// exclusive lock, still named so after the wait; an empty descriptor when
// the name is free. A file this user may not write cannot be locked: it is
// then opened for reading only, and replaced all the same (the rename needs
// only the folder).
Descrittore blocca_esistente(int qui, const std::string &nome, const std::string &destinazione) {
  auto inizio = std::chrono::steady_clock::now();
  for (int i = 0; i < aperture_massime; ++i) {
    struct stat st;
    if (::fstatat(qui, nome.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return {};
      fallisci("Scrittura", destinazione, errno);
    }
    solo_file_ordinario(st, destinazione);
    bool scrivibile = true;
    Descrittore d(apri_in(qui, nome.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW));
    if (!d.aperto() && errno == EACCES) {
      scrivibile = false;
      d = Descrittore(apri_in(qui, nome.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW));
    }
    if (!d.aperto()) {
      if (errno == ENOENT) continue; // gone meanwhile: look again
      if (errno == ELOOP) fallisci("Scrittura", destinazione, collegamento_nel_luogo);
      fallisci("Scrittura", destinazione, errno);
    }
    if (::fstat(d.fd(), &st) != 0) fallisci("Scrittura", destinazione, errno);
    solo_file_ordinario(st, destinazione);
    if (scrivibile) {
      Blocco b = attendi_blocco_esclusivo(d.fd(), inizio);
      if (b.esito == EsitoBlocco::occupato) throw ErroreFile(testo_file_occupato);
      if (b.esito == EsitoBlocco::errore) fallisci("Blocco del file", destinazione, b.codice);
    }
    // Replaced while we waited: the lock guards a file no longer named.
    struct stat nominato;
    if (::fstat(d.fd(), &st) == 0 && st.st_nlink > 0 &&
        ::fstatat(qui, nome.c_str(), &nominato, AT_SYMLINK_NOFOLLOW) == 0 &&
        stesso_file(st, nominato)) {
      return d;
    }
  }
  fallisci("Scrittura", destinazione, EAGAIN);
}

} // namespace

void luogo_sostituisci(const std::string &cartella, const std::string &percorso,
                       DatiScrittura dati) {
  std::string destinazione = percorso_nel_luogo(cartella, percorso);
  Byte byte = byte_di(std::move(dati));
  auto pezzi = pezzi_del_luogo(percorso);
  std::string madre = pezzi.sotto ? unisci(cartella, *pezzi.sotto) : cartella;

  // The place itself must be there: a replacement never makes a replica.
  LuogoAperto luogo(cartella);
  if (luogo.errore() != 0) fallisci("Scrittura", cartella, luogo.errore());
  Descrittore sotto;
  int qui = luogo.fd();
  if (pezzi.sotto) {
    Aperto a = luogo.sottocartella(*pezzi.sotto, true);
    if (a.errore == ELOOP) fallisci("Scrittura", madre, collegamento_nel_luogo);
    if (a.errore != 0) fallisci("Creazione della cartella", madre, a.errore);
    sotto = std::move(a.d);
    qui = sotto.fd();
  }

  Descrittore vecchio = blocca_esistente(qui, pezzi.nome, destinazione);
  togli_temporanei_abbandonati_ogni_tanto(qui);
  // Never cut and rewrite in place: a crash or a full disk half way would
  // leave neither the damaged copy nor the sound one.
  Temporaneo temporaneo(qui, pezzi.nome);
  std::string percorso_temporaneo = unisci(madre, temporaneo.nome());
  if (!temporaneo.aperto()) fallisci("Scrittura", percorso_temporaneo, temporaneo.errore());
  if (int e = scrivi_tutto(temporaneo.fd(), byte.data(), byte.size()); e != 0) {
    fallisci("Scrittura", percorso_temporaneo, e);
  }
  if (::fsync(temporaneo.fd()) != 0) fallisci("Scrittura su disco", percorso_temporaneo, errno);
  // Whatever took the name since the check (a link, a folder) is not
  // replaced: a rename over a folder fails, and a link planted meanwhile is
  // looked at once more here.
  struct stat st;
  if (::fstatat(qui, pezzi.nome.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    solo_file_ordinario(st, destinazione);
  }
  if (::renameat(qui, temporaneo.nome().c_str(), qui, pezzi.nome.c_str()) != 0) {
    fallisci("Scrittura", destinazione, errno);
  }
  temporaneo.tieni();
  if (int e = scrivi_su_disco_fd_cartella(qui); e != 0) {
    fallisci("Scrittura su disco", madre, e);
  }
  if (vecchio.aperto()) sblocca(vecchio.fd());
}

bool luogo_scrivi_se_non_esiste(const std::string &cartella, const std::string &percorso,
                                DatiScrittura dati) {
  ScrittoreLuogo scrittore(cartella);
  bool scritto = scrittore.prepara(percorso, std::move(dati)) && scrittore.completa() == 1;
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
      try {
        (void)scrittore.prepara(percorsi[i], std::move(dati[i]));
      } catch (...) {
        // The blocks before this one are written all the same, as they would
        // be one by one; a failure among them comes first.
        scritti += scrittore.completa();
        throw;
      }
      if (scrittore.pieno()) scritti += scrittore.completa();
    }
    scritti += scrittore.completa();
  } catch (...) {
    scrittore.scrivi_su_disco(false);
    throw;
  }
  scrittore.scrivi_su_disco(true);
  return scritti;
}

} // namespace morvel
