#pragma once
// File names on this system are bytes; the page only takes valid UTF-8 text.
// These helpers decide whether a name can travel as it is, turn one that
// cannot into text with replacement characters (for messages only: a name
// changed that way no longer names its file), and keep an argument quoted in
// a message to a readable length. Pure functions; any thread.

#include <string>
#include <string_view>

namespace morvel {

// True when `s` is well-formed UTF-8 (no overlong forms, no surrogates, no
// code point above U+10FFFF).
bool utf8_valido(std::string_view s);

// `s` with every ill-formed sequence replaced by U+FFFD, one per maximal
// invalid prefix, so that the result is always valid UTF-8.
std::string utf8_con_sostituzioni(std::string_view s);

// The most characters of one argument that a message quotes.
inline constexpr std::size_t citazione_massima = 300;

// `s` as a message quotes it: whole when it has at most `citazione_massima`
// characters, else its first `citazione_massima` characters and "…". A path
// of 200 MB sent by a page must not come back as a 200 MB rejection. Cuts
// only between characters, so valid UTF-8 stays valid.
std::string cita(std::string_view s);

// The refusal of a path that is not UTF-8 text, for any command that would
// have to hand it to the page: "Percorso non utilizzabile: «{percorso}» …",
// quoting it with replacement characters.
std::string testo_percorso_non_utf8(std::string_view percorso);

} // namespace morvel
