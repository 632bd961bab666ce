#pragma once
// Which of the two modes this process runs in.

#include <string_view>
#include <vector>

namespace morvel {

enum class Modalita { applicazione, ponte_browser };

// Looks at every argument after the program path: one that begins with the
// 19 bytes "chrome-extension://" (byte-exact, case-sensitive) makes the
// process the browser bridge host. The program path itself is never tested.
Modalita scegli_modalita(int argc, const char *const *argv);

} // namespace morvel
