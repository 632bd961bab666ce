#pragma once
// Start of the desktop application.

namespace morvel {

// Builds the application (window "main" with the embedded interface, the
// command channel, exit control), runs its event loop and ends the process
// inside it. Never returns.
[[noreturn]] void avvia_app(int argc, char **argv);

} // namespace morvel
