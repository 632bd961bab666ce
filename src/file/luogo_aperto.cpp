// Opening a place folder and the names inside it, one name at a time, never
// through a link.

#include "luogo_aperto.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace morvel {

PezziDelLuogo pezzi_del_luogo(std::string_view percorso) {
  auto barra = percorso.find('/');
  if (barra == std::string_view::npos) return {std::nullopt, std::string(percorso)};
  return {std::string(percorso.substr(0, barra)), std::string(percorso.substr(barra + 1))};
}

LuogoAperto::LuogoAperto(const std::string &cartella) : cartella_(cartella) {
  d_ = Descrittore(apri(cartella, O_RDONLY | O_DIRECTORY));
  if (!d_.aperto()) errore_ = errno;
}

namespace {

// The errno of a failed open of a sub-folder without following links. A link
// gives ENOTDIR or ELOOP depending on where it points; it is told apart by
// its own attributes, so that the caller can name it.
int errore_sottocartella(int cartella, const std::string &nome) {
  int e = errno;
  if (e != ENOTDIR && e != ELOOP) return e;
  struct stat st;
  if (::fstatat(cartella, nome.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
    return ELOOP;
  }
  return ENOTDIR;
}

} // namespace

Aperto LuogoAperto::sottocartella(const std::string &nome, bool crea) const {
  Aperto a;
  a.d = Descrittore(apri_in(fd(), nome.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
  if (a.d.aperto()) return a;
  a.errore = errore_sottocartella(fd(), nome);
  if (!crea) return a;
  // Taken by a file: the folder cannot be made there.
  if (a.errore == ENOTDIR) a.errore = EEXIST;
  if (a.errore != ENOENT) return a;
  if (::mkdirat(fd(), nome.c_str(), modo_cartella) != 0 && errno != EEXIST) {
    a.errore = errno;
    return a;
  }
  a.d = Descrittore(apri_in(fd(), nome.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
  if (a.d.aperto()) {
    a.errore = 0;
    return a;
  }
  a.errore = errore_sottocartella(fd(), nome);
  // Made meanwhile by someone else as a file: making the folder failed.
  if (a.errore == ENOTDIR) a.errore = EEXIST;
  return a;
}

} // namespace morvel
