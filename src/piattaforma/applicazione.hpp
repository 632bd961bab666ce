#pragma once
// What the command bodies and the exit control may ask of the running
// application. Implemented by the platform layer; every method is called on
// the main thread only.

#include <nlohmann/json.hpp>
#include <string>

namespace morvel {

class Applicazione {
public:
  virtual ~Applicazione() = default;

  // Asks the event loop to end the process with `codice`. An exit requested
  // this way is never held.
  virtual void esci(int codice) = 0;

  // Sends an event to every listener of the page in window "main". Data is
  // passed as a value, never spliced into script text. Returns false when it
  // could not be sent (no window, page not ready).
  virtual bool emetti(const std::string &nome, const nlohmann::json &dati) = 0;

  // Shows window "main" and gives it the keyboard focus. False when the
  // window does not exist.
  virtual bool mostra_e_metti_a_fuoco() = 0;
};

} // namespace morvel
