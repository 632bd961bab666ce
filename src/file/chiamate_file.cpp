// The system calls of the file and place service, each with the NUL check,
// close-on-exec and the retries on EINTR and short transfers that the callers
// would otherwise each repeat.

#include "chiamate_file.hpp"

#include "comando/testo_utf8.hpp"
#include "percorsi.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace morvel {

namespace {

bool ha_nul(const std::string &percorso) { return percorso.find('\0') != std::string::npos; }

} // namespace

Descrittore &Descrittore::operator=(Descrittore &&altro) noexcept {
  if (this != &altro) {
    chiudi();
    fd_ = std::exchange(altro.fd_, -1);
  }
  return *this;
}

void Descrittore::chiudi() {
  if (fd_ >= 0) {
    // Never retried on EINTR: on Linux the descriptor is gone either way.
    ::close(fd_);
    fd_ = -1;
  }
}

int apri(const std::string &percorso, int flag, mode_t modo) {
  if (ha_nul(percorso)) {
    errno = EINVAL;
    return -1;
  }
  int fd;
  do {
    fd = ::open(percorso.c_str(), flag | O_CLOEXEC | O_NOCTTY, modo);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int apri_in(int cartella, const char *nome, int flag, mode_t modo) {
  int fd;
  do {
    fd = ::openat(cartella, nome, flag | O_CLOEXEC | O_NOCTTY, modo);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool attributi(const std::string &percorso, struct stat &st) {
  if (ha_nul(percorso)) {
    errno = EINVAL;
    return false;
  }
  return ::stat(percorso.c_str(), &st) == 0;
}

bool esiste(const std::string &percorso) {
  struct stat st;
  return attributi(percorso, st);
}

bool e_cartella(const std::string &percorso) {
  struct stat st;
  return attributi(percorso, st) && S_ISDIR(st.st_mode);
}

bool e_file_ordinario(const std::string &percorso) {
  struct stat st;
  return attributi(percorso, st) && S_ISREG(st.st_mode);
}

int leggi_tutto(int fd, std::vector<std::uint8_t> &dati, std::uint64_t limite) {
  // Read straight into the answer, sized by what the file says it holds from
  // where the descriptor stands; one byte more than that tells whether it has
  // grown meanwhile. A read of the last few KB of a large file must not
  // allocate (and zero) a buffer the size of the whole file.
  struct stat st;
  off_t da = ::lseek(fd, 0, SEEK_CUR);
  if (da < 0) da = 0;
  std::uint64_t atteso =
      ::fstat(fd, &st) == 0 && st.st_size > da ? static_cast<std::uint64_t>(st.st_size - da) : 0;
  if (atteso > limite) return EFBIG;
  dati.resize(static_cast<std::size_t>(atteso) + 1);
  std::size_t letti = 0;
  for (;;) {
    if (letti == dati.size()) {
      if (letti > limite) {
        dati.clear();
        dati.shrink_to_fit();
        return EFBIG;
      }
      dati.resize(std::min<std::uint64_t>(limite + 1, dati.size() * 2 + 65536));
    }
    ssize_t n = ::read(fd, dati.data() + letti, dati.size() - letti);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      dati.clear();
      return e;
    }
    if (n == 0) break;
    letti += static_cast<std::size_t>(n);
  }
  if (letti > limite) {
    dati.clear();
    dati.shrink_to_fit();
    return EFBIG;
  }
  dati.resize(letti);
  return 0;
}

std::string identita_file(const struct stat &st) {
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

long leggi_fino_a(int fd, std::uint8_t *dove, std::size_t n) {
  std::size_t letti = 0;
  while (letti < n) {
    ssize_t r = ::read(fd, dove + letti, n - letti);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    letti += static_cast<std::size_t>(r);
  }
  return static_cast<long>(letti);
}

int scrivi_tutto(int fd, const std::uint8_t *dati, std::size_t n) {
  std::size_t scritti = 0;
  while (scritti < n) {
    ssize_t r = ::write(fd, dati + scritti, n - scritti);
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (r == 0) return EIO;
    scritti += static_cast<std::size_t>(r);
  }
  return 0;
}

int crea_cartelle_mancanti(const std::string &percorso) {
  if (ha_nul(percorso)) return EINVAL;
  if (::mkdir(percorso.c_str(), modo_cartella) == 0) return 0;
  int e = errno;
  if (e == ENOENT) {
    // Make the missing folders above first, then this one.
    auto madre = cartella_madre(percorso);
    if (!madre || madre->empty()) return e;
    if (int em = crea_cartelle_mancanti(*madre); em != 0) return em;
    if (::mkdir(percorso.c_str(), modo_cartella) == 0) return 0;
    e = errno;
  }
  // Already there, or made by someone else in the meantime: what we wanted.
  if (e_cartella(percorso)) return 0;
  return e;
}

int scrivi_su_disco_cartella(const std::string &cartella) {
  Descrittore d(apri(cartella, O_RDONLY | O_DIRECTORY));
  if (!d.aperto()) return errno;
  return scrivi_su_disco_fd_cartella(d.fd());
}

int scrivi_su_disco_fd_cartella(int cartella) {
  if (::fsync(cartella) == 0) return 0;
  int e = errno;
  if (e == EINVAL || e == EROFS || e == ENOTSUP) return 0;
  return e;
}

} // namespace morvel
