#pragma once
// Form texts of the sign-in: reading one field of a query or of a form body
// that the browser sent to the loopback server, and writing the bodies and
// queries that go to Google. Pure functions.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvel {

using CoppieModulo = std::vector<std::pair<std::string, std::string>>;

// The decoded value of the first usable field `nome` of `modulo` ("a=1&b=2"),
// or nothing. "+" reads as a space and "%XY" as the byte XY; a "%" with
// fewer than two characters after it stays as it is. A piece whose escapes
// are not hexadecimal or whose bytes are not UTF-8 is unusable, and the
// search goes on with the next piece of that name.
std::optional<std::string> campo_modulo(std::string_view modulo, std::string_view nome);

// An application/x-www-form-urlencoded body: each name and value with ASCII
// letters, digits and "*-._" as they are, a space as "+" and every other byte
// as "%XY"; pairs joined by "&" in the order given.
std::string codifica_modulo(const CoppieModulo &coppie);

// A query value for a URL: ASCII letters, digits and "-._~" as they are,
// every other byte (a space too) as "%XY" with upper-case hexadecimal digits.
std::string codifica_valore_query(std::string_view valore);

} // namespace morvel
