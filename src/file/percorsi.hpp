#pragma once
// The rules that every file and place command applies to the paths it is
// given, and the failure texts they share.
//
// Pure functions over text except `luogo_presente`, which asks the file
// system. Any thread may call them.

#include "comando/testo_utf8.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace morvel {

// A failure of a file or place command. `testo()` is the exact text that the
// page's promise rejects with; unlike `what()`, it keeps a NUL that came in
// with a path.
class ErroreFile : public std::runtime_error {
public:
  explicit ErroreFile(const std::string &testo) : std::runtime_error(testo), testo_(testo) {}
  const std::string &testo() const { return testo_; }

private:
  std::string testo_;
};

// The one rejection that the page compares: the file does not exist.
inline constexpr const char *non_trovato = "__non_trovato__";

// Raises "La cartella deve essere un percorso assoluto." unless `percorso`
// starts at the root. The text is used as given, never normalised.
void cartella_assoluta(const std::string &percorso);

// One name inside a place: 1 or more of [A-Za-z0-9._-], never "." or "..".
// This is what keeps a place path from climbing out of its folder.
bool componente_valido(std::string_view nome);

// The full path of `percorso` (one name, or a folder name, "/" and a name)
// inside the place folder `cartella`. The place path is checked first
// ("Percorso non valido: {percorso}"), then the folder is checked for being
// absolute.
std::string percorso_nel_luogo(const std::string &cartella, const std::string &percorso);

// `cartella` and `nome` joined with one "/" (none added when `cartella`
// already ends with one).
std::string unisci(std::string_view cartella, std::string_view nome);

// The folder that holds `percorso`, ignoring trailing separators: "/a/b" and
// "/a/b/" give "/a", "/a" gives "/", a relative single name gives "". None for
// the root and for the empty text.
std::optional<std::string> cartella_madre(std::string_view percorso);

// True when the place folder exists, or else its parent does (a place whose
// folder is not made yet is still there to write into).
bool luogo_presente(const std::string &cartella);

// "{operazione} non riuscita ({percorso}): {errore}", with the C library's
// description of `codice` (an errno value).
std::string errore_operazione(std::string_view operazione, std::string_view percorso, int codice);

// The same text for a failure that is not a system error number.
std::string errore_operazione(std::string_view operazione, std::string_view percorso,
                              std::string_view errore);

// The C library's description of an errno value, as valid UTF-8.
std::string descrivi_errore(int codice);

// `percorso` itself when it is valid UTF-8, so that it can travel to the page
// and come back naming the same file. Otherwise raises "Percorso non
// utilizzabile: «{percorso}» non è testo UTF-8. …", quoting it with
// replacement characters: a name changed that way would name no file at all.
const std::string &per_la_pagina(const std::string &percorso);

// Every text above quotes its arguments through `cita`: at most a few hundred
// characters of each.

} // namespace morvel
