#pragma once
// Where a file or folder dialog starts. Left to itself the system dialog
// opens on "Recent", where a folder cannot be picked and nothing may be
// listed; it starts instead in the folder the page asked for, else in the
// last folder used, else in the user's home folder.

#include <functional>
#include <optional>
#include <string>

namespace morvel {

struct DoveAprire {
  /** The folder given by the page (or its save path's), the last one, the home folder. */
  std::optional<std::string> predefinito;
  bool salva = false;
  std::string ultima;
  std::string casa;
};

/** The folder to start in; empty when none of them is an existing folder. */
std::string cartella_iniziale(const DoveAprire &dove,
                              const std::function<bool(const std::string &)> &e_cartella);

/** The folder to remember after a choice: the chosen folder, or the file's own. */
std::string cartella_da_ricordare(const std::string &scelta, bool cartella);

} // namespace morvel
