// The data folder's private creation and the lock on its "istanza.lock" that
// keeps a second application away from the same web storage.

#include "istanza_unica.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace morvel {

IstanzaUnica::~IstanzaUnica() {
  if (fd_ >= 0) ::close(fd_);
}

bool crea_cartelle_private(const std::string &cartella) {
  if (cartella.empty()) return false;
  for (size_t i = 1; i <= cartella.size(); ++i) {
    if (i != cartella.size() && cartella[i] != '/') continue;
    std::string parte = cartella.substr(0, i);
    if (::mkdir(parte.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return ::stat(cartella.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

IstanzaUnica::Esito IstanzaUnica::prendi(const std::string &cartella) {
  if (!crea_cartelle_private(cartella)) {
    return Errore{"cartella dei dati non disponibile (" + cartella + "): " + std::strerror(errno)};
  }
  std::string percorso = cartella + "/istanza.lock";
  // O_CLOEXEC: the web view's helper processes must not carry the lock on
  // after this process ends. O_NOFOLLOW: a planted link must not send the
  // lock (and its creation) elsewhere.
  int fd = ::open(percorso.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    return Errore{"blocco dell'istanza non riuscito (" + percorso + "): " + std::strerror(errno)};
  }
  struct flock blocco {};
  blocco.l_type = F_WRLCK;
  blocco.l_whence = SEEK_SET;
  blocco.l_start = 0;
  blocco.l_len = 0;
  if (::fcntl(fd, F_OFD_SETLK, &blocco) != 0) {
    int e = errno;
    ::close(fd);
    if (e == EAGAIN || e == EACCES) return Occupata{};
    return Errore{"blocco dell'istanza non riuscito (" + percorso + "): " + std::strerror(e)};
  }
  return IstanzaUnica(fd);
}

} // namespace morvel
