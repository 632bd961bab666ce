#pragma once
// Where the running program's file is, for what must start it again (a
// browser's native-messaging manifest).

#include <string>
#include <variant>

namespace morvel {

// The full path of the running executable, or the system's error text.
std::variant<std::string, std::string> percorso_eseguibile();

} // namespace morvel
