// WebKit's own allocator keeps freed blocks as they were: the bodies of the
// channel's requests (a login the bridge hands over) and the arguments of an
// event to the page would stay readable in the host's memory long after the
// Bunch is locked. Told to use the C allocator instead, WebKit frees through
// `free`, which this program wipes first (see memoria_liberata.cpp).
//
// WebKit reads its switch while the libraries load, before `main`: so the
// host starts itself again, once, with the switch set. The web processes are
// left with their own allocator; they end with every lock.

#include "ospite_gtk.hpp"
#include "piattaforma/eseguibile.hpp"

#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

namespace morvel {

namespace {

constexpr const char *interruttore = "Malloc";

} // namespace

void usa_allocatore_di_sistema(char **argv) {
  const char *valore = std::getenv(interruttore);
  if (valore == nullptr || std::string_view(valore) != "1") {
    // By the file's own path, not the kernel's link to it, so the process
    // keeps its name in the system's lists.
    auto percorso = percorso_eseguibile();
    if (const auto *file = std::get_if<0>(&percorso);
        file != nullptr && setenv(interruttore, "1", 1) == 0) {
      execv(file->c_str(), argv);
    }
    // Not started again (no /proc, or the file was replaced): the program
    // still works, with WebKit's allocator.
  }
  // The web processes this one starts keep their own allocator.
  unsetenv(interruttore);
}

} // namespace morvel
