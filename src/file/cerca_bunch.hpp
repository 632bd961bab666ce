#pragma once
// Searching a folder tree for Bunch files, bounded: a depth limit, a cap on
// the entries looked at, no descent into links, hidden folders or
// application packages, and at most 10 bytes read from each file (none from
// a shorter one). Any thread; a big folder's files are opened by up to three
// helper threads besides the caller, started at the first big folder and kept
// until the search answers, so it holds no more descriptors than the depth
// limit plus four.

#include "letture_file.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morvel {

// The most entries one search looks at before it answers what it has.
inline constexpr std::uint64_t cerca_bunch_voci_massime = 50'000;

// Full paths of the Bunch files under `cartella`: files that begin with the
// container signature, and files whose name ends ".morvel". Sorted, unless
// the entry cap cut the search short (then in the order found). A Bunch file
// whose path is not UTF-8 text is left out and named in `saltati`: by its
// own path, or, below a folder whose name is not text, by that folder's
// path once for all it holds. Raises "Cartella non valida: {cartella}"
// unless `cartella` is an absolute path of an existing folder.
Trovati cerca_bunch(const std::string &cartella, std::optional<std::uint32_t> profondita);

} // namespace morvel
