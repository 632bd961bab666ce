// The browser bridge host loop. For now it only drains standard input, so a
// browser that starts it sees a host that ends when its side closes.

#include "ospite_nativo.hpp"

#include <cstdio>

namespace morvel {

int esegui_ospite_nativo() {
  // Until the relay exists, the host drains what the browser sends and ends
  // quietly when the browser closes its side.
  char buffer[4096];
  while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
  }
  return 0;
}

} // namespace morvel
