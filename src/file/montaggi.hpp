#pragma once
// Which mounted file system holds a path: the engine asks it before it
// treats a replica as lying on one disk of this computer, because a network
// share or a folder served by a FUSE program (sshfs, a cloud client) may be
// reached by other devices too. Any thread; nothing is held past a return.

#include <string>
#include <string_view>

namespace morvel {

struct Montaggio {
  // The file system type as the kernel names it ("ext4", "nfs4", "cifs",
  // "fuse.sshfs"…).
  std::string tipo;
  // The mount point that holds the path.
  std::string punto;
};

// The mount of the text of /proc/self/mountinfo that holds the absolute,
// resolved path `risolto`: the mount point that is its longest leading
// folder, the last one listed winning a tie (a later mount hides an earlier
// one). Mount points are unescaped (\040 for a space and the like). An empty
// `tipo` when no line fits.
Montaggio montaggio_in(std::string_view mountinfo, std::string_view risolto);

// `percorso` with every link resolved. A path that does not exist yet is
// resolved through its deepest existing folder, the rest kept as given.
// Raises "Percorso non utilizzabile: …" for a relative path.
std::string percorso_risolto(const std::string &percorso);

struct MontaggioDi {
  std::string tipo;
  std::string percorso;
};

// The mount type and the resolved path for `percorso`, read from
// /proc/self/mountinfo. Raises `ErroreFile` when the mount table cannot be
// read or the resolved path is not UTF-8 text.
MontaggioDi montaggio_di(const std::string &percorso);

} // namespace morvel
