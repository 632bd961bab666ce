#pragma once
// What the command bodies and the exit control may ask of the running
// application. Implemented by the platform layer; every method is called on
// the main thread only.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace morvel {

// A native open or save dialog, as the page asks for it.
struct OpzioniDialogo {
  struct Filtro {
    std::string nome;
    std::vector<std::string> estensioni; // without the dot
  };
  std::string titolo;
  bool cartella = false; // open: choose a folder instead of a file
  bool multipla = false; // open: several files or folders
  // Save: the proposed name (or a full path); open: the folder to start in.
  std::optional<std::string> percorso_predefinito;
  std::vector<Filtro> filtri;
};

class Applicazione {
public:
  virtual ~Applicazione() = default;

  // Runs `lavoro` on the main thread from the event loop. The only method
  // callable from any thread. `lavoro` is dropped unrun when the loop has
  // ended.
  virtual void sul_filo_principale(std::function<void()> lavoro) = 0;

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

  // Shows a native file dialog owned by window "main" and returns at once; the
  // main loop keeps running while it shows. `fatto` receives, exactly once and
  // on the main thread, the chosen path (a list of paths for a multiple open)
  // or null when the user cancels.
  virtual void dialogo(const OpzioniDialogo &opzioni, bool salva,
                       std::function<void(nlohmann::json)> fatto) = 0;

  // Puts `testo` on the system clipboard (the one Ctrl+V pastes from). The
  // host keeps its copy only while it holds the clipboard and wipes it when
  // it lets go. A `segreto` copy is also offered with the hint that
  // clipboard-history managers read as "do not keep this". False when the
  // clipboard could not be taken.
  virtual bool scrivi_appunti(const std::string &testo, bool segreto) = 0;

  // Empties the system clipboard only when it still holds exactly `testo`,
  // whichever program holds it now. `fatto` receives, exactly once and on the
  // main thread, true when it was emptied and false when it held something
  // else or no text. No copy of `testo` is kept once `fatto` has run.
  virtual void svuota_appunti_se(std::string testo, std::function<void(bool)> fatto) = 0;

  // Puts a new web view, in a web process of its own, in window "main" in
  // place of the old one, which ends with its process, and loads the
  // interface there at `rotta` (a route "#/…", already checked). A page's
  // strings cannot be wiped: dropping its whole heap is how the secrets it
  // held after a lock go away. Returns at once; the swap runs from the main
  // loop.
  virtual void rinnova_pagina(const std::string &rotta) = 0;
};

} // namespace morvel
