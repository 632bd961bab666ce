// Listing one folder through its own descriptor, with each entry's kind taken
// without following links.

#include "elenco_cartella.hpp"

#include "chiamate_file.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace morvel {

namespace {

// Used only when readdir gives DT_UNKNOWN. The mode comes from fstatat without following links, so
// a link stays a link, and anything that is neither a folder, a link nor a regular file is altro.
TipoVoce da_modo(mode_t m) {
  if (S_ISDIR(m)) return TipoVoce::cartella;
  if (S_ISLNK(m)) return TipoVoce::collegamento;
  if (S_ISREG(m)) return TipoVoce::file;
  return TipoVoce::altro;
}

} // namespace

ElencoCartella::ElencoCartella(const std::string &cartella, bool segui_collegamenti) {
  // With O_NOFOLLOW, the open fails with ELOOP when the last component is a link.
  int flag = O_RDONLY | O_DIRECTORY | (segui_collegamenti ? 0 : O_NOFOLLOW);
  int fd = apri(cartella, flag);
  if (fd < 0) {
    errore_ = errno;
    return;
  }
  cartella_ = ::fdopendir(fd);
  // On failure fdopendir has not taken the descriptor, so it is closed here by hand.
  if (cartella_ == nullptr) {
    errore_ = errno;
    ::close(fd);
  }
}

ElencoCartella::ElencoCartella(Descrittore cartella) {
  if (!cartella.aperto()) {
    errore_ = EBADF;
    return;
  }
  cartella_ = ::fdopendir(cartella.fd());
  // The descriptor is still held by `cartella` at this point, so its destructor closes it on this
  // path.
  if (cartella_ == nullptr) {
    errore_ = errno;
    return;
  }
  // The listing owns the descriptor now; closing it is closedir's job.
  (void)cartella.rilascia();
}

ElencoCartella::~ElencoCartella() {
  if (cartella_ != nullptr) ::closedir(cartella_);
}

int ElencoCartella::fd() const { return cartella_ != nullptr ? ::dirfd(cartella_) : -1; }

std::optional<Voce> ElencoCartella::prossima() {
  if (cartella_ == nullptr) return std::nullopt;
  for (;;) {
    // errno is cleared before each call because readdir returns null both at the end and on
    // failure; in both cases the listing ends here.
    errno = 0;
    const dirent *d = ::readdir(cartella_);
    if (d == nullptr) return std::nullopt;
    // "." and ".." are skipped, so no walk loops back into the same folder or climbs to its
    // parent.
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    TipoVoce tipo;
    switch (d->d_type) {
    case DT_DIR:
      tipo = TipoVoce::cartella;
      break;
    case DT_LNK:
      tipo = TipoVoce::collegamento;
      break;
    case DT_REG:
      tipo = TipoVoce::file;
      break;
    case DT_UNKNOWN: {
      // Some file systems do not say; ask, without following a link.
      struct stat st;
      // An entry that vanished or cannot be looked at between readdir and fstatat is skipped, and
      // the loop moves on to the next one.
      if (::fstatat(::dirfd(cartella_), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      tipo = da_modo(st.st_mode);
      break;
    }
    default:
      tipo = TipoVoce::altro;
    }
    // The name is copied out, since the next readdir may overwrite the buffer that d points to.
    return Voce{d->d_name, tipo};
  }
}

} // namespace morvel
