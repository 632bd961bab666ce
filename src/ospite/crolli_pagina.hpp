#pragma once
// What the host does when the page's web process dies (out of memory, or a
// crash): the page and everything it held are gone, and the window would
// stay blank for good. The host loads the interface again and tells the user
// why the screen started over; but a page that dies again and again as it
// loads is not reloaded for ever. Main thread only.

#include <chrono>
#include <deque>
#include <string>

namespace morvel {

enum class MotivoCrollo { memoria, errore };

struct DopoIlCrollo {
  bool ricarica;      // load the interface again
  std::string avviso; // the native message shown to the user
};

class CrolliPagina {
public:
  using Orologio = std::chrono::steady_clock;

  // At most this many reloads within `finestra`; the next death is left as it
  // is, with a message that asks the user to start morvel again.
  static constexpr int ricariche_massime = 3;
  static constexpr std::chrono::seconds finestra{60};

  // One death of the web process at `quando`. Also sets the can-exit flag:
  // the page that held it back is gone with its pending work, and the new
  // page sets it again as its own work requires.
  DopoIlCrollo crollo(MotivoCrollo motivo, Orologio::time_point quando);

private:
  std::deque<Orologio::time_point> ricariche_;
};

} // namespace morvel
