#pragma once
// The browser bridge host: the mode a browser starts this program in. It
// reads the extension's framed messages, relays each as one JSON line over
// the local channel to the running application, and frames the answer back.

#include <functional>
#include <memory>

#include "piattaforma/tubo_ponte.hpp"

namespace morvel {

// Opens a new connection to the application, or nothing when none answers.
using ApriTubo = std::function<std::unique_ptr<ConnessioneTubo>()>;

// The host loop on the descriptors `ingresso` and `uscita`, one message at a
// time, until the input ends or fails, a message is too long, or the output
// fails. Returns the exit code: always 0.
int esegui_ospite_ponte(int ingresso, int uscita, const ApriTubo &apri);

// The host on standard input and output, over this user's channel. Opens no
// window and touches no GTK.
int esegui_ospite_nativo();

} // namespace morvel
