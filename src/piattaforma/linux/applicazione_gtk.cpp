// Desktop application on GTK 3 + WebKitGTK: placeholder until the window layer
// lands.

#include "lib/avvio.hpp"

#include <cstdio>
#include <cstdlib>

namespace morvel {

void avvia_app(int, char **) {
  std::fputs("avvio di morvel non riuscito: finestra non ancora disponibile\n", stderr);
  std::exit(1);
}

} // namespace morvel
