#pragma once
// The browser bridge host: the mode a browser starts this program in.

namespace morvel {

// Runs the native-messaging host loop on standard input and output and
// returns the process exit code. Opens no window and touches no GTK.
int esegui_ospite_nativo();

} // namespace morvel
