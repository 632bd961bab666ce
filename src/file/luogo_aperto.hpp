#pragma once
// A folder place opened once, and what lies inside it reached from there
// without ever following a link.
//
// A link planted inside a replica folder (a "seg" that points at another
// folder, a "morvel.json" that points at a private file) would otherwise
// let the place's writes land elsewhere and its reads copy someone else's
// file into a transfer file. Only the place's own folder may be a link: the
// user chose that path. Place paths have at most two names, each already
// checked by the place path rule, so each is opened in turn with O_NOFOLLOW.
// One thread at a time per object.

#include "chiamate_file.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace morvel {

// A place path split into its folder (when it has one) and its last name.
struct PezziDelLuogo {
  std::optional<std::string> sotto;
  std::string nome;
};

// Splits a place path that already passed the place path rule.
PezziDelLuogo pezzi_del_luogo(std::string_view percorso);

// An opened descriptor, or the errno value of the failure.
struct Aperto {
  Descrittore d;
  int errore = 0;
};

class LuogoAperto {
public:
  // Opens the place folder `cartella`, following links in it. `errore()` is
  // the errno value when that fails (ENOENT: no such folder yet).
  explicit LuogoAperto(const std::string &cartella);

  int errore() const { return errore_; }
  int fd() const { return d_.fd(); }
  const std::string &cartella() const { return cartella_; }

  // Opens the sub-folder `nome` for reading, never through a link (ELOOP
  // when `nome` is one). With `crea`, a missing sub-folder is made (0700)
  // first; a name taken by something that is not a folder gives EEXIST.
  Aperto sottocartella(const std::string &nome, bool crea) const;

private:
  std::string cartella_;
  Descrittore d_;
  int errore_ = 0;
};

// The description, in a failure text, of a link met inside a place.
inline constexpr const char *collegamento_nel_luogo =
    "è un collegamento simbolico, e dentro una replica morvel non segue i collegamenti";

} // namespace morvel
