#pragma once
// Reading the entries of one folder, one at a time, with each entry's own
// kind (links are reported as links, never followed).
//
// Owns the open folder until destroyed. One thread at a time.

#include "chiamate_file.hpp"

#include <dirent.h>
#include <optional>
#include <string>

namespace morvel {

enum class TipoVoce { cartella, collegamento, file, altro };

struct Voce {
  std::string nome; // raw bytes of the name, never "." or ".."
  TipoVoce tipo;
};

class ElencoCartella {
public:
  // Opens `cartella` for listing. With `segui_collegamenti` false, a link in
  // the last component is refused (ELOOP), so a folder swapped for a link
  // after it was seen is not entered.
  explicit ElencoCartella(const std::string &cartella, bool segui_collegamenti = true);
  // Lists the folder open as `cartella` (a descriptor of its own, read from
  // its start), and owns it from now on.
  explicit ElencoCartella(Descrittore cartella);
  ~ElencoCartella();
  ElencoCartella(const ElencoCartella &) = delete;
  ElencoCartella &operator=(const ElencoCartella &) = delete;

  // 0 when the folder is open, else the errno value of the failure.
  int errore() const { return errore_; }

  // The folder's descriptor, for opening entries relative to it.
  int fd() const;

  // The next entry whose kind can be read; none at the end. An entry that
  // vanished or cannot be looked at is skipped; a failing read of the folder
  // ends the listing.
  std::optional<Voce> prossima();

private:
  DIR *cartella_ = nullptr;
  int errore_ = 0;
};

} // namespace morvel
