#pragma once
// Where a download of the page lands: the user's Downloads folder, under a
// name that no existing file has.

#include <optional>
#include <string>
#include <string_view>

namespace morvel {

// A safe file name from the name the page suggested: its last path segment,
// without control characters; "download" when nothing usable is left ("",
// ".", "..").
std::string nome_scaricamento(std::string_view suggerito);

// Creates a new empty file in `cartella` named `nome`, or "base (2).ext",
// "base (3).ext", ... when that name is taken, and answers its full path. The
// file is created exclusively, so a download never overwrites a file and two
// downloads never share a name. Nothing after 9999 attempts or on a system
// error.
std::optional<std::string> riserva_file_nuovo(const std::string &cartella, std::string_view nome);

} // namespace morvel
