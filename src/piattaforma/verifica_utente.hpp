#pragma once
// The system's verification of the user at the keyboard, as the rest of the
// host sees it: is it offered, and does the user pass it now. The Linux build
// asks polkit to authenticate the session's own user for the action
// "app.morvel.verifica"; tests hand in their own.
//
// Every call may block (a D-Bus round trip, a dialog the user answers): call
// it from a blocking thread, never from the main loop.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace morvel {

// A failure of the system's verification service itself, with its own text.
struct ErroreVerifica : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class VerificaUtente {
public:
  virtual ~VerificaUtente() = default;

  // Whether a verification can be asked here; every failure counts as no.
  virtual bool disponibile() = 0;

  // Asks the user to prove who they are. True only when they did; a
  // dismissed, refused or impossible verification is false. `motivo` is
  // the sentence for the dialog, where the system can show one. Throws
  // ErroreVerifica when the service fails.
  virtual bool verifica(std::string_view motivo) = 0;

  // The kind of verification, as the page names it ("sistema").
  virtual std::string tipo() const = 0;
};

// The verification of this system, chosen by the build.
std::unique_ptr<VerificaUtente> apri_verifica_utente();

} // namespace morvel
