#pragma once
// Text that arrives as bytes (file names on this system, a browser's request
// to the sign-in server) while the page only takes valid UTF-8. These helpers
// decide whether bytes can travel as text, and turn those that cannot into
// text with replacement characters.

#include <string>
#include <string_view>

namespace morvel {

// True when `s` is well-formed UTF-8 (no overlong forms, no surrogates, no
// code point above U+10FFFF).
bool utf8_valido(std::string_view s);

// `s` with every ill-formed sequence replaced by U+FFFD, one per maximal
// invalid prefix, so that the result is always valid UTF-8.
std::string utf8_con_sostituzioni(std::string_view s);

} // namespace morvel
